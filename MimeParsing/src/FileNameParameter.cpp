// File names as mail programs write them: RFC 2231 sections and charsets, RFC 2047 words in quoted names.

#include "FileNameParameter.h"

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MimeParser.h"

#include "TextScan.h"

#include <map>

namespace tavren::mailtext {

namespace {

// A name split over more sections than this is cut there, so that a hostile header stays cheap.
constexpr int maxSections = 1000;

// The attribute keeps its stars, as in "filename*0*", and the value its percent escapes;
// `parameterNamed` tells the forms apart.
struct Parameter {
    std::string attribute; // lowercased, trimmed
    std::string value; // unquoted
};

// A quoted string from just after its opening quote: backslash escapes undone, up to the closing quote
// or the end of the text.  `at` ends after the closing quote.
std::string quotedString(std::string_view text, std::size_t& at)
{
    std::string out;
    while (at < text.size()) {
        char c = text[at++];
        if (c == '"')
            break;
        // A backslash that ends the text has nothing to escape and stays in the value.
        if (c == '\\' && at < text.size())
            c = text[at++];
        out.push_back(c);
    }
    return out;
}

// The parameters of an unfolded field value, after its main value; semicolons inside quotes stay.
std::vector<Parameter> parameters(std::string_view value)
{
    std::vector<Parameter> out;
    std::size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        std::size_t equals = value.find_first_of("=;", at);
        if (equals == std::string_view::npos)
            break;
        // A piece without "=" is skipped: in "attachment; x; filename=a" the search stops at the
        // second semicolon, and the loop goes on from there.
        if (value[equals] == ';') {
            at = equals;
            continue;
        }
        Parameter parameter;
        parameter.attribute = lowercased(trimBlanks(value.substr(at, equals - at)));
        at = equals + 1;
        while (at < value.size() && isBlank(value[at]))
            ++at;
        if (at < value.size() && value[at] == '"') {
            ++at;
            parameter.value = quotedString(value, at);
            // Whatever stands between the closing quote and the next semicolon is dropped; without
            // another semicolon the loop ends.
            at = value.find(';', at);
        } else {
            std::size_t end = value.find(';', at);
            parameter.value
                = std::string(trimBlanks(value.substr(at, end == std::string_view::npos ? end : end - at)));
            at = end;
        }
        out.push_back(std::move(parameter));
    }
    return out;
}

// A "%" without two hex digits after it stays as written: "a%20b" gives "a b", while "100%.txt" is
// unchanged.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            if (auto byte = hexByte(text[i + 1], text[i + 2])) {
                out.push_back(static_cast<char>(*byte));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Decodes strictly first. Bytes that are not valid in the chosen encoding are read again as UTF-8
// with replacement characters, so that a wrong charset name still yields a file name.
std::string textOfBytes(std::string_view bytes, std::string_view charsetName)
{
    const TextEncoding encoding
        = MimeParser::encoding(charsetName.empty() ? std::optional<std::string_view>()
                                                   : std::optional<std::string_view>(charsetName));
    if (auto text = CharsetConverter::decode(bytes, encoding))
        return std::move(*text);
    return CharsetConverter::decodeUTF8Replacing(bytes);
}

// One numbered piece of a split name. Its value stays undecoded until the pieces are joined, since
// the charset stands in section 0.
struct Section {
    bool encoded = false;
    std::string value;
};

// "name*N" or "name*N*": the section number and whether it is percent-encoded; nothing for other names.
std::optional<std::pair<int, bool>> sectionOf(std::string_view attribute, std::string_view name)
{
    // The two extra characters are the star and at least one more, so `rest` has a last character
    // to look at below. A bare "filename*" is turned away here.
    if (attribute.size() < name.size() + 2 || attribute.substr(0, name.size()) != name
        || attribute[name.size()] != '*')
        return std::nullopt;
    std::string_view rest = attribute.substr(name.size() + 1);
    const bool encoded = rest.back() == '*';
    if (encoded)
        rest.remove_suffix(1);
    // Three digits at most keep the number at 999 or below, so it cannot overflow. "filename**"
    // has nothing left at this point.
    if (rest.empty() || rest.size() > 3)
        return std::nullopt;
    int number = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return std::make_pair(number, encoded);
}

// The extended value "charset'language'escaped" as text; a value without the two quotes is all escapes.
std::string extendedValue(std::string_view bytes, bool withCharset)
{
    std::string_view charsetName;
    if (withCharset) {
        std::size_t first = bytes.find('\'');
        std::size_t second = first == std::string_view::npos ? first : bytes.find('\'', first + 1);
        if (second != std::string_view::npos) {
            charsetName = bytes.substr(0, first);
            bytes = bytes.substr(second + 1);
        }
    }
    return textOfBytes(percentDecoded(bytes), charsetName);
}

// Prefers the extended form, then the joined sections, then the plain value, passing over one that
// comes out empty. Of a repeated form or section number the first counts. `name` must be
// lowercase, because the attributes are.
std::optional<std::string> parameterNamed(std::string_view fieldValue, std::string_view name)
{
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    std::map<int, Section> sections;
    const std::string star = std::string(name) + '*';
    for (Parameter& parameter : parameters(fieldValue)) {
        if (parameter.attribute == name) {
            if (!plain)
                plain = std::move(parameter.value);
        } else if (parameter.attribute == star) {
            if (!extended)
                extended = extendedValue(parameter.value, true);
        } else if (auto section = sectionOf(parameter.attribute, name);
                   section && section->first < maxSections) {
            sections.try_emplace(section->first, Section { section->second, std::move(parameter.value) });
        }
    }
    if (extended && !extended->empty())
        return extended;
    if (!sections.empty()) {
        // Sections are joined as bytes and read in the charset that the first encoded one names.
        std::string charsetName;
        std::string bytes;
        // The map runs by section number, so the sections may stand in the header in any order.
        for (auto& [number, section] : sections) {
            std::string_view value = section.value;
            if (section.encoded && number == 0) {
                std::size_t first = value.find('\'');
                std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
                if (second != std::string_view::npos) {
                    charsetName = std::string(value.substr(0, first));
                    value = value.substr(second + 1);
                }
            }
            // Joining before decoding keeps a character whole when it is split between sections:
            // "%C3" in one and "%A9" in the next make one UTF-8 letter. In a section not marked as
            // encoded, a percent sign is an ordinary character.
            bytes += section.encoded ? percentDecoded(value) : std::string(value);
        }
        std::string text = textOfBytes(bytes, charsetName);
        if (!text.empty())
            return text;
    }
    if (plain && !plain->empty())
        return MimeParser::decodeEncodedWords(*plain);
    return std::nullopt;
}

} // namespace

// Content-Type is also asked when a Content-Disposition field is there but gives no name.
std::optional<std::string> standardFileName(std::string_view headerBlock)
{
    if (auto disposition = MimeParser::headerValue("content-disposition", headerBlock))
        if (auto name = parameterNamed(*disposition, "filename"))
            return name;
    if (auto type = MimeParser::headerValue("content-type", headerBlock))
        if (auto name = parameterNamed(*type, "name"))
            return name;
    return std::nullopt;
}

std::string decodedFileName(std::string_view name)
{
    const std::size_t first = name.find('\'');
    const std::size_t second = first == std::string_view::npos ? first : name.find('\'', first + 1);
    // Ordinary names can hold two apostrophes as well, so the part before the first must be a
    // registered charset name. "utf-8''a%20b.txt" becomes "a b.txt", while "Rock 'n' Roll.mp3"
    // fails on the space after "Rock" and is just searched for encoded words.
    if (first != std::string_view::npos && first > 0 && second != std::string_view::npos) {
        std::string_view charsetName = name.substr(0, first);
        const bool charsetLike = charsetName.find_first_not_of(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:")
            == std::string_view::npos;
        if (charsetLike && CharsetConverter::ianaEncoding(charsetName))
            return extendedValue(name, true);
    }
    return MimeParser::decodeEncodedWords(name);
}

// A cheap substring test on a block that the caller has already lowercased. "name=" also matches
// the end of "filename=", and "name*" covers the extended and sectioned forms. A match can come
// from any field, so it does not promise that `standardFileName` finds a name.
bool namesAFile(std::string_view lowerHeaderBlock)
{
    return contains(lowerHeaderBlock, "name=") || contains(lowerHeaderBlock, "name*");
}

} // namespace tavren::mailtext
