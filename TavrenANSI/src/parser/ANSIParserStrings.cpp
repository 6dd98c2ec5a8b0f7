#include "TavrenANSI/parser/ANSIParser.h"

#include "parser/ANSIParserTable.h"

#include "TavrenANSI/UTF8.h"

#include <array>

namespace tavren {

using namespace parser;

// ---- OSC

// Past the cap the string is dropped whole, and the memory it took is given back at once.
void ANSIParser::appendOsc(const std::uint8_t* bytes, std::size_t count)
{
    if (oscOverflow_ || count == 0)
        return;
    if (count > maxOscBytes - oscBuffer_.size()) {
        oscOverflow_ = true;
        std::string().swap(oscBuffer_);
        return;
    }
    oscBuffer_.append(reinterpret_cast<const char*>(bytes), count);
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
    const std::string_view text = oscBuffer_;
    const bool usable = !oscOverflow_ && utf8::isValid(text);
    std::array<std::string_view, 4> pieces;
    if (usable && splitOsc(text, pieces) == 4 && pieces[0] == "777" && pieces[1] == "tavren")
        out.emplace_back(ANSIAction::TavrenCommand { std::string(pieces[2]), std::string(pieces[3]) });
    oscBuffer_.clear();
    oscOverflow_ = false;
}

// ---- Sixel and APC payloads

// An action owns only what it holds: the payload's reservation stays behind, or a chunk of tiny
// pictures would keep a reservation each.
void ANSIParser::finishSixel(std::vector<ANSIAction>& out)
{
    if (!payloadOverflow_) {
        payload_.shrink_to_fit();
        out.emplace_back(ANSIAction::Sixel { params_, std::move(payload_) });
    }
    dropPayload();
}

void ANSIParser::finishApc(std::vector<ANSIAction>& out)
{
    if (!payloadOverflow_) {
        payload_.shrink_to_fit();
        out.emplace_back(ANSIAction::Apc { std::move(payload_) });
    }
    dropPayload();
}

void ANSIParser::startPayload(std::size_t reserve)
{
    payload_.clear();
    payloadOverflow_ = false;
    if (reserve > 0)
        payload_.reserve(reserve);
}

// A payload of exactly the cap is kept; one byte more drops it whole.
void ANSIParser::appendPayload(const std::uint8_t* bytes, std::size_t count)
{
    if (payloadOverflow_ || count == 0)
        return;
    if (count > maxPayloadBytes - payload_.size()) {
        payloadOverflow_ = true;
        std::vector<std::uint8_t>().swap(payload_);
        return;
    }
    payload_.insert(payload_.end(), bytes, bytes + count);
}

void ANSIParser::dropPayload()
{
    std::vector<std::uint8_t>().swap(payload_);
    payloadOverflow_ = false;
}

} // namespace tavren
