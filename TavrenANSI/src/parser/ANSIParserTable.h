#pragma once

// The parser's state machine as data: for each state and each byte, what to do and where to go.

#include "TavrenANSI/parser/ANSIParser.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace tavren::parser {

using State = ANSIParser::State;

enum class Op : std::uint8_t {
    none, // consumed without output
    print, // the byte as a character: ASCII, or Latin-1 for bytes the UTF-8 rules leave over
    execute, // a C0 control
    utf8Lead, // the first byte of a multi-byte character
    escDispatch, // an ESC final with an action of its own
    escIntermediateStart, // the first intermediate after ESC
    escIntermediateDispatch, // the final byte after ESC and its intermediates
    sequenceStart, // ESC [ or ESC P: forget the previous sequence's parameters
    oscStart, // ESC ]
    apcStart, // ESC _
    marker, // < = > ? right after CSI
    digit, // a digit of the current parameter
    separator, // ':' or ';' ends the current parameter
    intermediate, // 0x20-0x2F
    finishIntermediate, // an intermediate after parameters: the pending parameter ends first
    csiDispatch, // a final byte ends the CSI
    oscPut, // one byte of OSC text
    oscEnd, // BEL or ESC ends the OSC
    dcsFinal, // 'q' in a DCS header: a sixel payload follows (without intermediates)
    payloadPut, // one byte of sixel or APC payload
    sixelEnd, // ESC or 0x9C ends a sixel payload
    apcEnd, // ESC or 0x9C ends an APC payload
    payloadCancel, // CAN or SUB drops the payload
};

struct Transition {
    Op op = Op::none;
    State next = State::ground;
};

using Row = std::array<Transition, 256>;
using Table = std::array<Row, ANSIParser::stateCount>;

inline constexpr std::uint8_t BEL = 0x07;
inline constexpr std::uint8_t CAN = 0x18;
inline constexpr std::uint8_t SUB = 0x1A;
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t ST8 = 0x9C;

constexpr Row& rowOf(Table& table, State state)
{
    return table[static_cast<std::size_t>(state)];
}

constexpr void setRange(Row& row, unsigned first, unsigned last, Op op, State next)
{
    for (unsigned byte = first; byte <= last; ++byte)
        row[byte] = { op, next };
}

constexpr void setBytes(Row& row, std::initializer_list<unsigned> bytes, Op op, State next)
{
    for (unsigned byte : bytes)
        row[byte] = { op, next };
}

constexpr void buildGround(Row& row)
{
    setRange(row, 0x00, 0x1F, Op::execute, State::ground);
    row[ESC] = { Op::none, State::escape };
    setRange(row, 0x20, 0x7F, Op::print, State::ground);
    setRange(row, 0x80, 0xBF, Op::print, State::ground);
    setRange(row, 0xC0, 0xF7, Op::utf8Lead, State::ground);
    setRange(row, 0xF8, 0xFF, Op::print, State::ground);
}

constexpr void buildEscape(Row& row)
{
    setRange(row, 0x00, 0xFF, Op::none, State::ground);
    setBytes(row, { '7', '8', '=', '>', 'D', 'M', 'H', 'c' }, Op::escDispatch, State::ground);
    row['['] = { Op::sequenceStart, State::csiEntry };
    row[']'] = { Op::oscStart, State::oscString };
    row['P'] = { Op::sequenceStart, State::dcsParam };
    row['_'] = { Op::apcStart, State::apcString };
    setBytes(row, { 'X', '^' }, Op::none, State::ignoredString);
    // Character-set designations and the other escapes with intermediates (ESC % G, ESC SP F, ESC # 8)
    // run through their final byte.
    setRange(row, 0x20, 0x2F, Op::escIntermediateStart, State::charsetDesignator);
}

// After ESC and an intermediate: more intermediates, then the final byte; any other byte is consumed
// and ends the sequence.
constexpr void buildEscapeIntermediate(Row& row)
{
    setRange(row, 0x00, 0xFF, Op::none, State::ground);
    setRange(row, 0x20, 0x2F, Op::intermediate, State::charsetDesignator);
    setRange(row, 0x30, 0x7E, Op::escIntermediateDispatch, State::ground);
}

constexpr void buildCsi(Row& entry, Row& param, Row& intermediate)
{
    // Anything a rule below does not name drops the sequence.
    setRange(entry, 0x00, 0xFF, Op::none, State::ground);
    setRange(param, 0x00, 0xFF, Op::none, State::ground);
    setRange(intermediate, 0x00, 0xFF, Op::none, State::ground);

    setRange(entry, '<', '?', Op::marker, State::csiParam);
    setRange(entry, '0', '9', Op::digit, State::csiParam);
    setRange(entry, ':', ';', Op::separator, State::csiParam);
    setRange(entry, 0x20, 0x2F, Op::intermediate, State::csiIntermediate);
    setRange(entry, 0x40, 0x7E, Op::csiDispatch, State::ground);

    setRange(param, '0', '9', Op::digit, State::csiParam);
    setRange(param, ':', ';', Op::separator, State::csiParam);
    setRange(param, 0x20, 0x2F, Op::finishIntermediate, State::csiIntermediate);
    setRange(param, 0x40, 0x7E, Op::csiDispatch, State::ground);

    setRange(intermediate, 0x20, 0x2F, Op::intermediate, State::csiIntermediate);
    setRange(intermediate, 0x40, 0x7E, Op::csiDispatch, State::ground);
}

constexpr void buildOsc(Row& row)
{
    setRange(row, 0x00, 0xFF, Op::oscPut, State::oscString);
    row[ESC] = { Op::oscEnd, State::escape };
    row[BEL] = { Op::oscEnd, State::ground };
}

constexpr void buildDcsParam(Row& row)
{
    setRange(row, 0x00, 0xFF, Op::none, State::ignoredString);
    setRange(row, '0', '9', Op::digit, State::dcsParam);
    setRange(row, ':', ';', Op::separator, State::dcsParam);
    setRange(row, 0x20, 0x2F, Op::intermediate, State::dcsParam);
    setBytes(row, { CAN, SUB }, Op::none, State::ground);
    row[ESC] = { Op::none, State::escape };
    row['q'] = { Op::dcsFinal, State::sixelData };
}

constexpr void buildPayload(Row& row, State self, Op end)
{
    setRange(row, 0x00, 0xFF, Op::payloadPut, self);
    setBytes(row, { CAN, SUB }, Op::payloadCancel, State::ground);
    row[ESC] = { end, State::escape };
    row[ST8] = { end, State::ground };
}

constexpr void buildIgnored(Row& row)
{
    setRange(row, 0x00, 0xFF, Op::none, State::ignoredString);
    setBytes(row, { CAN, SUB, ST8 }, Op::none, State::ground);
    row[ESC] = { Op::none, State::escape };
}

constexpr Table buildTable()
{
    Table table {};
    buildGround(rowOf(table, State::ground));
    buildEscape(rowOf(table, State::escape));
    buildEscapeIntermediate(rowOf(table, State::charsetDesignator));
    buildCsi(
        rowOf(table, State::csiEntry), rowOf(table, State::csiParam), rowOf(table, State::csiIntermediate));
    buildOsc(rowOf(table, State::oscString));
    buildDcsParam(rowOf(table, State::dcsParam));
    buildPayload(rowOf(table, State::sixelData), State::sixelData, Op::sixelEnd);
    buildPayload(rowOf(table, State::apcString), State::apcString, Op::apcEnd);
    buildIgnored(rowOf(table, State::ignoredString));
    return table;
}

inline constexpr Table table = buildTable();

constexpr const Transition& transition(State state, std::uint8_t byte)
{
    return table[static_cast<std::size_t>(state)][byte];
}

} // namespace tavren::parser
