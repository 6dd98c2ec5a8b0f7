#include "TavrenANSI/parser/ANSIParser.h"

#include "parser/ANSIParserTable.h"

#include "TavrenANSI/UTF8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tavren {

using namespace parser;

namespace {

// A byte yields at most one action, so room for one per byte means no reallocation inside the loop.
// Growth stays geometric for callers that append many small chunks without clearing.
void reserveFor(std::vector<ANSIAction>& out, std::size_t bytes)
{
    if (out.capacity() - out.size() < bytes)
        out.reserve(std::max(out.size() + bytes, 2 * out.capacity()));
}

} // namespace

std::vector<ANSIAction> ANSIParser::feed(std::uint8_t byte)
{
    std::vector<ANSIAction> out;
    feed(std::span<const std::uint8_t>(&byte, 1), out);
    return out;
}

std::vector<ANSIAction> ANSIParser::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<ANSIAction> out;
    feed(bytes, out);
    return out;
}

std::vector<ANSIAction> ANSIParser::feed(std::string_view text)
{
    return feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ANSIParser::feed(std::span<const std::uint8_t> bytes, std::vector<ANSIAction>& out)
{
    reserveFor(out, bytes.size());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        if (fastPath_ && utf8Remaining_ == 0) {
            at = scanRun(bytes, at, out);
            if (at == size)
                break;
        }
        step(bytes[at++], out);
    }
}

void ANSIParser::reset()
{
    bool fastPath = fastPath_;
    *this = ANSIParser();
    fastPath_ = fastPath;
}

// ---- The reference path: one byte through the table

void ANSIParser::step(std::uint8_t byte, std::vector<ANSIAction>& out)
{
    // An unfinished character takes continuation bytes whatever else is going on; any other byte
    // drops it and is read afresh.
    if (utf8Remaining_ > 0) {
        if (utf8::isContinuation(byte)) {
            continueUtf8(byte, out);
            return;
        }
        utf8Remaining_ = 0;
    }

    const Transition& t = transition(state_, byte);
    state_ = t.next;
    switch (t.op) {
    case Op::none:
        break;
    case Op::print:
        out.emplace_back(ANSIAction::Print { byte });
        break;
    case Op::execute:
        out.emplace_back(ANSIAction::Execute { byte });
        break;
    case Op::utf8Lead:
        startUtf8(byte);
        break;
    case Op::escDispatch:
        dispatchEscape(byte, out);
        break;
    case Op::escIntermediateStart:
        intermediateCount_ = 0;
        collectIntermediate(byte);
        break;
    case Op::escIntermediateDispatch:
        dispatchEscapeWithIntermediates(byte, out);
        break;
    case Op::sequenceStart:
        clearSequence();
        break;
    case Op::oscStart:
        oscBuffer_.clear();
        oscOverflow_ = false;
        break;
    case Op::apcStart:
        startPayload(0);
        break;
    case Op::marker:
        privateMarker_ = byte;
        break;
    case Op::digit:
        addDigit(byte);
        break;
    case Op::separator:
        finishParameter(byte);
        break;
    case Op::intermediate:
        collectIntermediate(byte);
        break;
    case Op::finishIntermediate:
        finishParameter();
        collectIntermediate(byte);
        break;
    case Op::csiDispatch:
        finishParameter();
        dispatchCsi(byte, out);
        break;
    case Op::oscPut:
        appendOsc(&byte, 1);
        break;
    case Op::oscEnd:
        dispatchOsc(out);
        break;
    case Op::dcsFinal:
        if (intermediateCount_ > 0) {
            state_ = State::ignoredString;
        } else {
            finishParameter();
            startPayload(sixelInitialCapacity);
        }
        break;
    case Op::payloadPut:
        appendPayload(&byte, 1);
        break;
    case Op::sixelEnd:
        finishSixel(out);
        break;
    case Op::apcEnd:
        finishApc(out);
        break;
    case Op::payloadCancel:
        dropPayload();
        break;
    }
}

void ANSIParser::startUtf8(std::uint8_t lead)
{
    int continuations = utf8::continuations(lead);
    utf8Length_ = static_cast<std::uint8_t>(continuations + 1);
    utf8Remaining_ = static_cast<std::uint8_t>(continuations);
    utf8CodePoint_ = utf8::leadBits(lead, continuations);
}

void ANSIParser::continueUtf8(std::uint8_t byte, std::vector<ANSIAction>& out)
{
    utf8CodePoint_ = (utf8CodePoint_ << 6) | (byte & 0x3F);
    if (--utf8Remaining_ > 0)
        return;
    if (utf8::isShortestScalar(utf8CodePoint_, utf8Length_ - 1))
        out.emplace_back(ANSIAction::Print { utf8CodePoint_ });
}

// ---- The fast path: runs the table would decide one byte at a time without looking back

std::size_t ANSIParser::scanRun(
    std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out)
{
    const std::size_t size = bytes.size();
    const std::uint8_t* data = bytes.data();
    for (;;) {
        switch (state_) {
        case State::ground:
            for (;;) {
                // One character and the next sequence: a cell between cursor moves or colour changes.
                if (at + 1 < size && data[at + 1] == ESC && data[at] >= 0x20 && data[at] < 0x80)
                    out.emplace_back(ANSIAction::Print { data[at++] });
                else
                    at = scanGroundRun(bytes, at, out);
                // ESC [ starts a CSI whatever came before, so the two need no trip through the table.
                if (at + 1 >= size || data[at] != ESC || data[at + 1] != '[')
                    return at;
                const std::size_t end = scanShortCsi(bytes, at + 2, out);
                if (end == at + 2)
                    break;
                at = end;
            }
            clearSequence();
            state_ = State::csiEntry;
            at += 2;
            continue;
        case State::csiEntry:
        case State::csiParam: {
            std::size_t next = scanCsiRun(bytes, at, out);
            if (state_ != State::ground || next == at)
                return next;
            at = next;
            continue;
        }
        case State::oscString:
            return scanOscRun(bytes, at);
        case State::sixelData:
        case State::apcString:
            return scanPayloadRun(bytes, at);
        case State::ignoredString:
            return scanIgnoredRun(bytes, at);
        default:
            return at;
        }
    }
}

// Parameters and the final byte of the common CSI forms; intermediates, controls and anything
// malformed are left to the reference path.
std::size_t ANSIParser::scanCsiRun(
    std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out)
{
    const std::size_t size = bytes.size();
    const std::uint8_t* data = bytes.data();
    // Below this a digit cannot overflow, so the common parameter needs no saturation check.
    constexpr std::int64_t safeBeforeDigit = (std::numeric_limits<std::int64_t>::max() - 9) / 10;
    // The parameter being read and the state stay in registers; the members are written where the
    // loop leaves them, before anything that reads them.
    std::int64_t param = currentParam_;
    bool entry = state_ == State::csiEntry;
    while (at < size) {
        std::uint8_t byte = data[at];
        if (byte >= '0' && byte <= '9') {
            if (param < safeBeforeDigit) {
                param = param * 10 + (byte - '0');
            } else {
                currentParam_ = param;
                addDigit(byte);
                param = currentParam_;
            }
        } else if (byte == ';' || byte == ':') {
            currentParam_ = param;
            finishParameter(byte);
            param = 0;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            currentParam_ = param;
            state_ = State::ground;
            finishParameter();
            dispatchCsi(byte, out);
            return at + 1;
        } else if (byte >= '<' && byte <= '?' && entry) {
            privateMarker_ = byte;
        } else {
            break;
        }
        entry = false;
        ++at;
    }
    currentParam_ = param;
    if (!entry)
        state_ = State::csiParam;
    return at;
}

namespace {

// The digits of one parameter from `p`, which has six bytes to read: their value goes to `value` and the
// byte after them is returned.  A parameter of six digits or more, or one past 65535, returns one of its
// digits instead, which no caller takes for a separator or a final byte.  Each digit is tested where it
// stands, so a short number costs no loop.
inline const std::uint8_t* readShortNumber(const std::uint8_t* p, std::uint32_t& value)
{
    // Bytes below '0' wrap to large numbers, so one comparison tells a digit.
    std::uint32_t digit = std::uint32_t(p[0]) - '0';
    if (digit > 9) {
        value = 0;
        return p;
    }
    std::uint32_t number = digit;
    for (int k = 1; k < 5; ++k) {
        digit = std::uint32_t(p[k]) - '0';
        if (digit > 9) {
            value = number;
            return p + k;
        }
        number = number * 10 + digit;
    }
    value = number;
    return number > 0xFFFF ? p + 4 : p + 5;
}

} // namespace

// A whole CSI of plain decimal parameters (at most the inline count, each at most 65535, ';' or ':' between
// them) and no marker or intermediate.  SGR is built straight into its action; a final that reads only
// the first two parameters (cursor moves, erases, scrolls) is dispatched without building the parameter
// list, when there are at most two and no colons.  Returns `at` for anything else, or a sequence the chunk
// cuts off, which the general path then reads.  At most `longest` bytes are read here, so no byte is read
// more than twice.
std::size_t ANSIParser::scanShortCsi(
    std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out)
{
    constexpr std::size_t longest = 128;
    constexpr std::size_t most = 16; // ANSIParams keeps this many narrow values inline
    const std::uint8_t* const data = bytes.data();
    const std::size_t stop = std::min(bytes.size(), at + longest);
    if (stop - at < 6)
        return at;
    // Each parameter is read with the six bytes that hold its digits and the byte after them.
    const std::uint8_t* const last = data + stop - 6;
    std::array<std::uint16_t, most> values {};
    std::size_t count = 0;
    std::uint32_t colons = 0;
    const std::uint8_t* p = data + at;
    std::uint8_t after;
    for (;;) {
        if (count == most || p > last)
            return at;
        std::uint32_t value;
        p = readShortNumber(p, value);
        values[count++] = static_cast<std::uint16_t>(value);
        after = *p++;
        if (after == ';')
            continue;
        if (after != ':')
            break;
        colons |= 1u << (count - 1);
    }
    const std::size_t next = static_cast<std::size_t>(p - data);
    if (after == 'm') {
        out.emplace_back(ANSIAction::Sgr { ANSIParams(values, count), ANSISeparators(colons, count - 1) });
        return next;
    }
    if (count > 2 || colons != 0 || after < 0x40 || after > 0x7E || after == 'h' || after == 'l')
        return at;
    const std::int64_t n = values[0];
    const std::int64_t m = values[1];
    if (after == 'H')
        out.emplace_back(
            ANSIAction::CursorPosition { std::max<std::int64_t>(n, 1), std::max<std::int64_t>(m, 1) });
    else
        dispatchPlainCsi(after, n, m, out);
    return next;
}

namespace {

// Printed ASCII (0x20 ... 0x7F, as the table has it) from `at` on: how many bytes in a row, eight at a
// time while they last.
std::size_t printableAsciiSpan(const std::uint8_t* data, std::size_t at, std::size_t size)
{
    constexpr std::uint64_t high = 0x8080808080808080ull;
    constexpr std::uint64_t bits56 = 0x6060606060606060ull;
    constexpr std::uint64_t bit5 = 0x2020202020202020ull;
    std::size_t end = at;
    while (end + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + end, sizeof word);
        // A byte below 0x20 has neither bit 5 nor bit 6; one from 0x80 has bit 7.
        const std::uint64_t some56 = word & bits56;
        if ((word & high) != 0 || ((some56 | (some56 >> 1)) & bit5) != bit5)
            break;
        end += 8;
    }
    while (end < size && data[end] >= 0x20 && data[end] < 0x80)
        ++end;
    return end - at;
}

} // namespace

// Printed characters are gathered into runs of up to PrintRun::capacity; a lone one stays a `Print`.
// A run is filled where it lies, the last action of `out`: nothing else is added to `out` while it grows.
std::size_t ANSIParser::scanGroundRun(
    std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out)
{
    constexpr std::size_t capacity = ANSIAction::PrintRun::capacity;
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    ANSIAction::PrintRun* run = nullptr;
    char32_t lone = 0;
    bool haveLone = false;
    auto startRun = [&] {
        run = std::get_if<ANSIAction::PrintRun>(&out.emplace_back(ANSIAction::PrintRun {}).value());
        if (haveLone)
            run->push(lone);
        haveLone = false;
    };
    auto put = [&](char32_t c) {
        if (run == nullptr && !haveLone) {
            lone = c;
            haveLone = true;
            return;
        }
        if (run == nullptr)
            startRun();
        run->push(c);
        if (run->full())
            run = nullptr;
    };
    // A stretch of ASCII goes into runs a run's room at a time (ASCII leaves `belowCombining` true).
    auto putAscii = [&](const std::uint8_t* text, std::size_t count) {
        while (count > 0) {
            if (run == nullptr) {
                if (count == 1 && !haveLone) {
                    put(*text);
                    return;
                }
                startRun();
            }
            const std::size_t take = std::min<std::size_t>(count, capacity - run->size);
            char32_t* into = run->characters.data() + run->size;
            for (std::size_t k = 0; k < take; ++k)
                into[k] = text[k];
            run->size = static_cast<std::uint8_t>(run->size + take);
            if (run->full())
                run = nullptr;
            text += take;
            count -= take;
        }
    };
    auto flush = [&] {
        if (haveLone)
            out.emplace_back(ANSIAction::Print { lone });
        haveLone = false;
        run = nullptr;
    };
    while (at < size) {
        std::uint8_t byte = data[at];
        if (byte >= 0x20 && byte < 0x80) {
            // A character alone (a cell between cursor moves or colour changes) is common enough to
            // skip the stretch.
            if (at + 1 == size || data[at + 1] < 0x20 || data[at + 1] >= 0x80) {
                put(byte);
                ++at;
                continue;
            }
            const std::size_t count = printableAsciiSpan(data, at, size);
            putAscii(data + at, count);
            at += count;
        } else if (byte >= 0xC2) {
            // Three bytes (box drawing, blocks and most symbols) without the general decoder's loop: two
            // continuations, not overlong, not a surrogate.
            if (byte >= 0xE0 && byte <= 0xEF && at + 2 < size) {
                const std::uint8_t second = data[at + 1];
                const std::uint8_t third = data[at + 2];
                const char32_t codePoint
                    = (char32_t(byte & 0x0F) << 12) | (char32_t(second & 0x3F) << 6) | char32_t(third & 0x3F);
                if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && codePoint >= 0x800
                    && (codePoint < 0xD800 || codePoint > 0xDFFF)) {
                    put(codePoint);
                    at += 3;
                    continue;
                }
            }
            // Only complete, valid characters; everything else is the reference path's to judge.
            char32_t codePoint = 0;
            std::size_t length = utf8::decode(bytes.subspan(at), codePoint);
            if (length == 0)
                break;
            put(codePoint);
            at += length;
        } else if (byte < 0x20 && byte != ESC) {
            flush();
            out.emplace_back(ANSIAction::Execute { byte });
            ++at;
        } else {
            break;
        }
    }
    flush();
    return at;
}

std::size_t ANSIParser::scanOscRun(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != BEL && bytes[end] != ESC)
        ++end;
    appendOsc(bytes.data() + at, end - at);
    return end;
}

std::size_t ANSIParser::scanPayloadRun(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::size_t end = at;
    while (end < bytes.size()) {
        std::uint8_t byte = bytes[end];
        if (byte == CAN || byte == SUB || byte == ESC || byte == ST8)
            break;
        ++end;
    }
    appendPayload(bytes.data() + at, end - at);
    return end;
}

std::size_t ANSIParser::scanIgnoredRun(std::span<const std::uint8_t> bytes, std::size_t at) const
{
    while (at < bytes.size()) {
        std::uint8_t byte = bytes[at];
        if (byte == CAN || byte == SUB || byte == ESC || byte == ST8)
            break;
        ++at;
    }
    return at;
}

// ---- Parameters

void ANSIParser::clearSequence() noexcept
{
    params_.clear();
    paramSeparators_.clear();
    currentParam_ = 0;
    firstIntermediate_ = 0;
    intermediateCount_ = 0;
    privateMarker_ = 0;
}

void ANSIParser::addDigit(std::uint8_t digit) noexcept
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = digit - '0';
    if (currentParam_ > (largest - value) / 10)
        currentParam_ = largest;
    else
        currentParam_ = currentParam_ * 10 + value;
}

// A separator is kept only while the parameter after it can be, so that separator i always stands
// between parameters i and i+1.
void ANSIParser::finishParameter(std::uint8_t separator)
{
    if (params_.push(currentParam_) && separator != 0 && !params_.full())
        paramSeparators_.push(separator);
    currentParam_ = 0;
}

void ANSIParser::collectIntermediate(std::uint8_t byte) noexcept
{
    if (intermediateCount_ == 0)
        firstIntermediate_ = byte;
    if (intermediateCount_ < std::numeric_limits<std::uint8_t>::max())
        ++intermediateCount_;
}

bool ANSIParser::intermediatesAre(std::uint8_t byte) const noexcept
{
    return intermediateCount_ == 1 && firstIntermediate_ == byte;
}

// ---- ESC finals

// Only the four designations mean something; ESC % G, ESC # 8 and the like are consumed whole.
void ANSIParser::dispatchEscapeWithIntermediates(std::uint8_t final, std::vector<ANSIAction>& out)
{
    if (intermediateCount_ != 1)
        return;
    constexpr std::string_view designators = "()*+";
    std::size_t slot = designators.find(static_cast<char>(firstIntermediate_));
    if (slot != std::string_view::npos)
        out.emplace_back(ANSIAction::DesignateCharset { static_cast<std::uint8_t>(slot), final });
}

void ANSIParser::dispatchEscape(std::uint8_t final, std::vector<ANSIAction>& out)
{
    switch (final) {
    case '7':
        out.emplace_back(ANSIAction::SaveCursor {});
        break;
    case '8':
        out.emplace_back(ANSIAction::RestoreCursor {});
        break;
    case '=':
        out.emplace_back(ANSIAction::ApplicationKeypad { true });
        break;
    case '>':
        out.emplace_back(ANSIAction::ApplicationKeypad { false });
        break;
    case 'D':
        out.emplace_back(ANSIAction::ScrollUp { 1 });
        break;
    case 'M':
        out.emplace_back(ANSIAction::ScrollDown { 1 });
        break;
    case 'H':
        out.emplace_back(ANSIAction::SetTabStop {});
        break;
    case 'c':
        out.emplace_back(ANSIAction::FullReset {});
        break;
    default:
        break;
    }
}

} // namespace tavren
