// The decoding layer of the MIME parser: header blocks, encoded words, charsets, transfer encodings and
// the readers of single fields and parameters.  None of them fails; each falls back to a defined text.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MimeParser.h"

#include "EncodedWordScanner.h"
#include "FileNameParameter.h"
#include "QuotedPrintable.h"
#include "TextScan.h"

#include <utility>

namespace tavren {

using namespace mailtext;

namespace {

// Bytes read in the encoding, else as UTF-8; nothing when neither takes them.
std::optional<std::string> textInEncodingOrUTF8(std::string_view bytes, const TextEncoding& encoding)
{
    // The UTF-8 retry is skipped when the encoding was UTF-8 already, as it has just failed.
    // Returning nothing leaves the last resort to the caller: the undecoded text for encoded words
    // and base64 bodies, replacement characters for quoted-printable.
    if (auto text = CharsetConverter::decode(bytes, encoding))
        return text;
    if (!encoding.isUTF8() && CharsetConverter::isValidUTF8(bytes))
        return std::string(bytes);
    return std::nullopt;
}

// Calls `handle(line)` for each line of the block, split at line feeds.
template <typename Handle> void forEachLine(std::string_view block, Handle&& handle)
{
    // `handle` returns false to stop early; its answer for the last line is ignored. A block that
    // ends in a line feed yields one more, empty line: "a\nb\n" gives "a", "b" and "". An empty
    // block gives a single empty line.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = block.find('\n', start);
        if (end == std::string_view::npos) {
            handle(block.substr(start));
            return;
        }
        if (!handle(block.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

// The rest of a line after "name:", when the trimmed line begins with it.
std::optional<std::string_view> valueAfterName(std::string_view line, std::string_view lowercaseName)
{
    std::string_view trimmed = trimBlanks(line);
    // The length test comes first because it guards the index behind it. The colon must follow the
    // name directly, so "Subject : x" does not match "subject". The result is an untrimmed view
    // into `line` and lives no longer than that text.
    if (trimmed.size() <= lowercaseName.size() || trimmed[lowercaseName.size()] != ':'
        || !startsWithIgnoringCase(trimmed, lowercaseName))
        return std::nullopt;
    return trimmed.substr(lowercaseName.size() + 1);
}

} // namespace

// Collects the raw fields first and decodes them afterwards, so that an encoded word is looked for
// in the whole unfolded value and not line by line. Names are stored in lower case, which lookups
// have to match.
std::map<std::string, std::string> MimeParser::parseHeaders(std::string_view headerText)
{
    std::vector<std::pair<std::string, std::string>> fields;
    forEachLine(headerText, [&](std::string_view rawLine) {
        std::string_view line = droppingTrailingCR(rawLine);
        // The first empty line ends the header block; what follows is not read.
        if (line.empty())
            return false;
        // A folded line joins the field before it with a single space: "Subject: a" followed by "
        // b" gives "a b". One that comes before any field is dropped, as is an unindented line
        // without a colon.
        if (isBlank(line.front())) {
            if (!fields.empty()) {
                fields.back().second += ' ';
                fields.back().second += trimBlanks(line);
            }
            return true;
        }
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            fields.emplace_back(
                lowercased(line.substr(0, colon)), std::string(trimBlanks(line.substr(colon + 1))));
        return true;
    });
    std::map<std::string, std::string> headers;
    // When a name occurs more than once, the last field wins, because each assignment replaces the
    // earlier value.
    for (auto& [name, value] : fields)
        headers[std::move(name)] = decodeEncodedWords(value);
    return headers;
}

std::string MimeParser::decodeEncodedWords(std::string_view value)
{
    auto match = findEncodedWord(value, 0, true);
    if (!match)
        return std::string(value);
    std::string result;
    result.reserve(value.size());
    std::size_t copied = 0;
    bool hadMatch = false;
    while (match) {
        std::string_view between = value.substr(copied, match->begin - copied);
        // White space between two encoded words belongs to neither and goes.
        if (!hadMatch || !trimWhitespaceAndNewlines(between).empty())
            result.append(between);
        result
            += decodeEncodedWord(match->text, asciiLower(match->letter) == 'b' ? 'B' : 'Q', match->charset);
        copied = match->end;
        hadMatch = true;
        match = findEncodedWord(value, copied, true);
    }
    // The tail behind the last word is appended as it is, blanks included.
    result.append(value.substr(copied));
    return result;
}

// When the payload cannot be decoded it is returned without its delimiters, whereas the mbox
// reader puts back the whole word. An unknown charset is no failure here, since `encoding` falls
// back to UTF-8.
std::string MimeParser::decodeEncodedWord(std::string_view encoded, char letter, std::string_view charsetName)
{
    TextEncoding textEncoding = encoding(charsetName);
    if (letter == 'B' || letter == 'b') {
        auto bytes = decodeBase64Strict(encoded);
        if (!bytes)
            return std::string(encoded);
        return textInEncodingOrUTF8(*bytes, textEncoding).value_or(std::string(encoded));
    }
    // As in the mbox reader, underscores are replaced before the escapes, so that "=5F" still
    // yields an underscore.
    std::string spaced(encoded);
    for (char& c : spaced)
        if (c == '_')
            c = ' ';
    std::string bytes;
    bytes.reserve(spaced.size());
    appendUnescapedLine(bytes, spaced);
    return textInEncodingOrUTF8(bytes, textEncoding).value_or(std::string(encoded));
}

TextEncoding MimeParser::encoding(std::optional<std::string_view> charsetName)
{
    if (!charsetName)
        return TextEncoding::utf8();
    // This list is shorter than that of the mbox reader. Other names, ISO 8859-15 among them, go
    // to the IANA lookup and are not folded into Latin-1 here.
    std::string name = lowercased(trimBlanks(*charsetName));
    if (name == "utf-8" || name == "utf8")
        return TextEncoding::utf8();
    if (name == "iso-8859-1" || name == "latin1")
        return TextEncoding::latin1();
    if (name == "windows-1252" || name == "cp1252")
        return TextEncoding::windows1252();
    if (name == "windows-1251" || name == "cp1251")
        return TextEncoding::windows1251();
    if (name == "us-ascii" || name == "ascii")
        return TextEncoding::ascii();
    return CharsetConverter::ianaEncoding(name).value_or(TextEncoding::utf8());
}

// Expects `transferEncoding` in lower case; `parse` lowers it and `parseMultipart` passes fixed
// literals. Other encodings return the body as it is, which by then is UTF-8 because `parse` has
// converted the whole message.
std::string MimeParser::decodeBody(
    std::string_view body, std::string_view transferEncoding, std::optional<std::string_view> charsetName)
{
    if (transferEncoding == "quoted-printable")
        return decodeQuotedPrintable(body, encoding(charsetName));
    if (transferEncoding == "base64") {
        auto bytes = decodeBase64SkippingLineBreaks(body);
        if (!bytes)
            return std::string(body);
        // If the bytes fit neither the charset nor UTF-8, the base64 text itself is shown; there
        // is no Latin-1 step as in the mbox reader.
        return textInEncodingOrUTF8(*bytes, encoding(charsetName)).value_or(std::string(body));
    }
    return std::string(body);
}

std::string MimeParser::decodeQuotedPrintable(std::string_view body, const TextEncoding& encoding)
{
    std::string bytes = quotedPrintableBytes(body);
    if (auto text = textInEncodingOrUTF8(bytes, encoding))
        return std::move(*text);
    return CharsetConverter::decodeUTF8Replacing(bytes);
}

std::optional<std::string> MimeParser::boundary(std::string_view text)
{
    std::size_t key = findIgnoringCase(text, "boundary=");
    if (key == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = trimBlanks(text.substr(key + 9));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    std::string_view value;
    // Quotes protect a semicolon inside the value, and a missing closing quote lets it run to the
    // end of the line. An empty value is still returned as a string, so callers get nullopt only
    // when the key is absent.
    if (!rest.empty() && rest.front() == '"') {
        std::string_view inside = rest.substr(1);
        value = inside.substr(0, inside.find('"'));
    } else {
        value = rest.substr(0, rest.find(';'));
    }
    return std::string(trimBlanks(value));
}

std::optional<std::string> MimeParser::charset(std::string_view headerBlock)
{
    std::size_t key = findIgnoringCase(headerBlock, "charset=");
    if (key == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = trimBlanks(headerBlock.substr(key + 8));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    if (rest.size() > 1 && rest.front() == '"') {
        // Quotes are removed only as a pair; with the closing one missing, the opening one stays
        // in the name. The semicolon cut below works on quoted values too.
        std::size_t closing = rest.find('"', 1);
        if (closing != std::string_view::npos)
            rest = rest.substr(1, closing - 1);
    }
    rest = rest.substr(0, rest.find(';'));
    return std::string(trimBlanks(rest));
}

// Returns the first matching field, unfolded and with its parameters, where `parseHeaders` keeps
// the last. "Content-Type: multipart/mixed;" and an indented "boundary=x" give "multipart/mixed;
// boundary=x". Empty lines do not end the search.
std::optional<std::string> MimeParser::headerValue(
    std::string_view lowercaseName, std::string_view headerBlock)
{
    std::vector<std::string> entries;
    forEachLine(headerBlock, [&](std::string_view rawLine) {
        std::string_view line = droppingTrailingCR(rawLine);
        if (!line.empty() && isBlank(line.front())) {
            if (!entries.empty()) {
                entries.back() += ' ';
                entries.back() += trimBlanks(line);
            }
        } else {
            entries.emplace_back(line);
        }
        return true;
    });
    for (const std::string& entry : entries)
        if (auto value = valueAfterName(entry, lowercaseName))
            return std::string(trimBlanks(*value));
    return std::nullopt;
}

// Looks at single lines without unfolding and returns only the main value in lower case:
// "Content-Type: Image/PNG; name=a" gives "image/png". For the parameters, or a value on a folded
// line, `headerValue` is needed.
std::optional<std::string> MimeParser::partHeader(
    std::string_view lowercaseName, std::string_view headerBlock)
{
    std::optional<std::string> found;
    forEachLine(headerBlock, [&](std::string_view line) {
        if (auto value = valueAfterName(line, lowercaseName)) {
            std::string_view main = trimBlanks(*value);
            found = lowercased(trimBlanks(main.substr(0, main.find(';'))));
            return false;
        }
        return true;
    });
    return found;
}

std::optional<std::string> MimeParser::contentID(std::string_view headerBlock)
{
    std::optional<std::string> found;
    forEachLine(headerBlock, [&](std::string_view line) {
        if (auto value = valueAfterName(line, "content-id")) {
            std::string_view id = trimBlanks(*value);
            // The length test keeps `front` and `back` off an empty value. One pair of brackets
            // goes: "<pic@x>" gives "pic@x".
            if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
                id = id.substr(1, id.size() - 2);
            found = std::string(id);
            return false;
        }
        return true;
    });
    // An empty id counts as none, so that `imagePart` does not use it as the name of an inline
    // picture.
    if (found && found->empty())
        return std::nullopt;
    return found;
}

std::optional<std::string> MimeParser::filename(std::string_view headerBlock)
{
    if (auto name = standardFileName(headerBlock))
        return name;
    // A name outside the two fields, or in a field too broken to read, is still looked for as written.
    for (std::string_view key : { std::string_view("filename="), std::string_view("name=") }) {
        std::size_t at = findIgnoringCase(headerBlock, key);
        if (at == std::string_view::npos)
            continue;
        // The name stops at a semicolon even inside quotes. "filename=" is tried first because
        // "name=" is also found inside it; if the first key yields an empty name, the second gets
        // its turn.
        std::string_view rest = headerBlock.substr(at + key.size());
        std::string_view name = trimBlanks(rest.substr(0, rest.find_first_of("\n\r;")));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        else if (name == "\"")
            name = {};
        if (!name.empty())
            return std::string(name);
    }
    return std::nullopt;
}

std::string MimeParser::decodedFileName(std::string_view name)
{
    // The qualifier is needed: without it the call would find this method itself and recurse
    // without end. The same holds for `htmlAttributeEscaped` below.
    return mailtext::decodedFileName(name);
}

std::string MimeParser::htmlAttributeEscaped(std::string_view value)
{
    return mailtext::htmlAttributeEscaped(value);
}

bool MimeParser::isPlainMediaType(std::string_view mimeType)
{
    // RFC 2045 token characters on both sides of exactly one slash.
    auto isTokenChar = [](char c) {
        // Plain ranges keep the test independent of the locale and reject bytes outside ASCII.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("!#$%&'*+-.^_`{|}~").find(c) != std::string_view::npos;
    };
    std::size_t slash = mimeType.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == mimeType.size())
        return false;
    // A second slash fails here because it is no token character, so "a/b/c" is refused. So is
    // "text/html; charset=x", for its semicolon and blank; "image/png" passes.
    for (std::size_t i = 0; i < mimeType.size(); ++i)
        if (i != slash && !isTokenChar(mimeType[i]))
            return false;
    return true;
}

} // namespace tavren
