#include "TavrenANSI/parser/ANSIParser.h"

#include "parser/ANSIParserTable.h"

#include <array>

namespace tavren {

using namespace parser;

// ---- OSC

// Past the cap the string is dropped whole, and the memory it took is given back at once.
void ANSIParser::appendOsc(const std::uint8_t* bytes, std::size_t count)
{
    if (m_oscOverflow || count == 0)
        return;
    if (count > maxOscBytes - m_oscBuffer.size()) {
        m_oscOverflow = true;
        std::string().swap(m_oscBuffer);
        return;
    }
    m_oscBuffer.append(reinterpret_cast<const char*>(bytes), count);
}

namespace {

// At most four non-empty pieces at ';'; an empty piece does not use up one of the three splits, and
// the last piece is the rest of the text, semicolons included.
std::size_t splitOsc(std::string_view text, std::array<std::string_view, 4>& pieces)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < 3) {
        std::size_t semicolon = text.find(';', start);
        if (semicolon == std::string_view::npos)
            break;
        if (semicolon > start)
            pieces[count++] = text.substr(start, semicolon - start);
        start = semicolon + 1;
    }
    if (start < text.size())
        pieces[count++] = text.substr(start);
    return count;
}

} // namespace

// OSC 777 ; tavren ; command ; payload is a board command; every other OSC string is ignored.
void ANSIParser::dispatchOsc(std::vector<ANSIAction>& out)
{
    const std::string_view text = m_oscBuffer;
    const bool usable
        = !m_oscOverflow && isValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::array<std::string_view, 4> pieces;
    if (usable && splitOsc(text, pieces) == 4 && pieces[0] == "777" && pieces[1] == "tavren")
        out.emplace_back(ANSIAction::TavrenCommand { std::string(pieces[2]), std::string(pieces[3]) });
    m_oscBuffer.clear();
    m_oscOverflow = false;
}

// ---- Sixel and APC payloads

void ANSIParser::finishSixel(std::vector<ANSIAction>& out)
{
    if (!m_payloadOverflow)
        out.emplace_back(ANSIAction::Sixel { m_params, std::move(m_payload) });
    dropPayload();
}

void ANSIParser::finishApc(std::vector<ANSIAction>& out)
{
    if (!m_payloadOverflow)
        out.emplace_back(ANSIAction::Apc { std::move(m_payload) });
    dropPayload();
}

void ANSIParser::startPayload(std::size_t reserve)
{
    m_payload.clear();
    m_payloadOverflow = false;
    if (reserve > 0)
        m_payload.reserve(reserve);
}

// A payload of exactly the cap is kept; one byte more drops it whole.
void ANSIParser::appendPayload(const std::uint8_t* bytes, std::size_t count)
{
    if (m_payloadOverflow || count == 0)
        return;
    if (count > maxPayloadBytes - m_payload.size()) {
        m_payloadOverflow = true;
        std::vector<std::uint8_t>().swap(m_payload);
        return;
    }
    m_payload.insert(m_payload.end(), bytes, bytes + count);
}

void ANSIParser::dropPayload()
{
    std::vector<std::uint8_t>().swap(m_payload);
    m_payloadOverflow = false;
}

} // namespace tavren
