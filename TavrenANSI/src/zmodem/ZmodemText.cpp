#include "zmodem/ZmodemText.h"

#include <cstdint>
#include <locale>

namespace tavren::ZmodemText {
namespace {

const std::ctype<wchar_t>* unicodeCType()
{
    static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
        try {
            static const std::locale utf8("C.UTF-8");
            return &std::use_facet<std::ctype<wchar_t>>(utf8);
        } catch (const std::exception&) {
            return nullptr; // no such locale: only ASCII letters are lowered
        }
    }();
    return facet;
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when the bytes there are not one.
size_t decodeUTF8(std::span<const unsigned char> text, size_t at, char32_t& codePoint)
{
    uint8_t lead = text[at];
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((text[at + i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (text[at + i] & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return length;
}

void appendUTF8(char32_t cp, std::string& out)
{
    auto put = [&](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | cp >> 6);
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | cp >> 12);
        put(0x80 | (cp >> 6 & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | cp >> 18);
        put(0x80 | (cp >> 12 & 0x3F));
        put(0x80 | (cp >> 6 & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string lowerCased(const std::string& name)
{
    const std::ctype<wchar_t>* ctype = unicodeCType();
    std::span<const unsigned char> text(reinterpret_cast<const unsigned char*>(name.data()), name.size());
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        size_t length = decodeUTF8(text, at, cp);
        if (length == 0) {
            out.push_back(name[at++]);
            continue;
        }
        if (ctype)
            cp = static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(cp)));
        else if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        appendUTF8(cp, out);
        at += length;
    }
    return out;
}

bool isValidUTF8(std::span<const unsigned char> bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        char32_t cp = 0;
        size_t length = decodeUTF8(bytes, at, cp);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace tavren::ZmodemText
