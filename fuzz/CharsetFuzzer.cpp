// Bytes in a character set a message names: every decoder yields UTF-8 or refuses, the short ways past
// ICU decide what ICU alone decides, and the UTF-8 checks agree with the project's codec.
#include "FuzzSupport.h"

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include "TavrenANSI/UTF8.h"

#include <optional>
#include <string>
#include <vector>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr const char* names[] = { "utf-8", "iso-8859-1", "iso-8859-2", "us-ascii", "windows-1250",
        "windows-1251", "windows-1252", "koi8-r", "shift_jis", "euc-jp", "iso-2022-jp", "utf-16", "utf-7",
        "gb18030", "big5", "x-unknown" };
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view name = names[data[0] % std::size(names)];

    const bool valid = CharsetConverter::isValidUTF8(bytes);
    FUZZ_CHECK(valid == utf8::isValid(bytes));
    const std::string replaced = CharsetConverter::decodeUTF8Replacing(bytes);
    FUZZ_CHECK(utf8::isValid(replaced));
    FUZZ_CHECK(!valid || replaced == bytes);
    FUZZ_CHECK(utf8::isValid(CharsetConverter::decodeLatin1(bytes)));

    std::optional<TextEncoding> encoding = CharsetConverter::ianaEncoding(name);
    std::optional<std::string> decoded;
    if (encoding) {
        decoded = CharsetConverter::decode(bytes, *encoding);
        if (decoded)
            FUZZ_CHECK(utf8::isValid(*decoded));
    }
    // The input as a charset name, as a header writes one.
    if (std::optional<TextEncoding> named = CharsetConverter::ianaEncoding(bytes.substr(0, 64)))
        if (std::optional<std::string> text = CharsetConverter::decode(bytes, *named))
            FUZZ_CHECK(utf8::isValid(*text));

    CharsetConverter::setFastPathsEnabled(false);
    const bool validByICU = CharsetConverter::isValidUTF8(bytes);
    const std::string replacedByICU = CharsetConverter::decodeUTF8Replacing(bytes);
    const std::optional<std::string> decodedByICU
        = encoding ? CharsetConverter::decode(bytes, *encoding) : std::nullopt;
    CharsetConverter::setFastPathsEnabled(true);
    FUZZ_CHECK(validByICU == valid);
    FUZZ_CHECK(replacedByICU == replaced);
    FUZZ_CHECK(decodedByICU == decoded);

    // Header values and bodies are text by the time they are decoded further.
    FUZZ_CHECK(utf8::isValid(MimeParser::decodeEncodedWords(replaced)));
    FUZZ_CHECK(utf8::isValid(MboxParser::decodeEncodedWords(replaced)));
    FUZZ_CHECK(utf8::isValid(MimeParser::decodeQuotedPrintable(replaced, MimeParser::encoding(name))));
    FUZZ_CHECK(utf8::isValid(MboxParser::decodeQuotedPrintable(replaced, MboxParser::encoding(name))));
    return 0;
}
