/*
 * Lowers names one code point at a time, using the C.UTF-8 locale when the system has it and plain
 * ASCII rules when it does not.
 */
#include "zmodem/ZmodemText.h"

#include "TavrenANSI/UTF8.h"

#include <cstdint>
#include <locale>

namespace tavren::ZmodemText {
namespace {

const std::ctype<wchar_t>* unicodeCType()
{
    static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
        try {
            // Static because the facet pointer is valid only while a locale holding that facet
            // exists.
            static const std::locale unicode("C.UTF-8");
            return &std::use_facet<std::ctype<wchar_t>>(unicode);
        } catch (const std::exception&) {
            return nullptr; // no such locale: only ASCII letters are lowered
        }
    }();
    return facet;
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
        size_t length = utf8::decode(text.subspan(at), cp);
        if (length == 0) {
            // Copying one undecodable byte and stepping past it keeps the loop moving and lets
            // decoding resume at the next byte.
            out.push_back(name[at++]);
            continue;
        }
        if (ctype)
            cp = static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(cp)));
        else if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        utf8::append(out, cp);
        at += length;
    }
    return out;
}

bool isValidUTF8(std::span<const unsigned char> bytes)
{
    return utf8::isValid(bytes);
}

} // namespace tavren::ZmodemText
