// The text decoders of the mbox reader: transfer encodings, charsets, encoded words, parameters and a
// rough HTML-to-text.  Their fall-backs differ from the MIME parser's on purpose; see each one.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"

#include "EncodedWordScanner.h"
#include "QuotedPrintable.h"
#include "TextScan.h"

namespace tavren {

using namespace mailtext;

namespace {

// Removes every "<tag…>…</tag>" element, matched lazily, as "<tag[^>]*>[\s\S]*?</tag>" does.
std::string removingElements(std::string_view html, std::string_view open, std::string_view close)
{
    // An opening tag that lacks its ">" or its closing tag ends the search, and the rest of the
    // text stays as it is. Giving up at the first such tag is enough: if nothing behind it closes
    // it, nothing closes a later one either. Both tags are matched in the case given.
    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0;
    std::size_t from = 0;
    for (;;) {
        std::size_t start = html.find(open, from);
        if (start == std::string_view::npos)
            break;
        std::size_t tagEnd = html.find('>', start + open.size());
        if (tagEnd == std::string_view::npos)
            break;
        std::size_t closing = html.find(close, tagEnd + 1);
        if (closing == std::string_view::npos)
            break;
        out.append(html.substr(copied, start - copied));
        // The next search starts behind the closing tag, so nothing inside a removed element can
        // open another.
        copied = from = closing + close.size();
    }
    out.append(html.substr(copied));
    return out;
}

// Every "<br…>" in any case becomes a line feed.
std::string replacingLineBreakTags(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0;
    for (;;) {
        std::size_t start = findIgnoringCase(html, "<br", copied);
        if (start == std::string_view::npos)
            break;
        std::size_t tagEnd = html.find('>', start + 3);
        // A "<br" with no ">" anywhere behind it stays as written.
        if (tagEnd == std::string_view::npos)
            break;
        out.append(html.substr(copied, start - copied));
        out.push_back('\n');
        copied = tagEnd + 1;
    }
    out.append(html.substr(copied));
    return out;
}

// Works from left to right without overlaps and does not look again at what it has put in. `find`
// must not be empty: an empty one would match at `copied` without moving it on, and the loop would
// not end.
std::string replacingAll(
    std::string_view text, std::string_view find, std::string_view with, bool ignoringCase)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (;;) {
        std::size_t at = ignoringCase ? findIgnoringCase(text, find, copied) : text.find(find, copied);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(copied, at - copied));
        out.append(with);
        copied = at + find.size();
    }
    out.append(text.substr(copied));
    return out;
}

// Every "<…>" with at least one character inside goes.
std::string removingTags(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        std::size_t open = html.find('<', at);
        if (open == std::string_view::npos)
            break;
        // The tag runs to the next ">" whatever lies between, so a bare "<" in front of a tag goes
        // with it: "1 < 2 <b>x" becomes "1 x".
        std::size_t close = html.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        // An empty pair is text. The "<" is appended here and the ">" is left for the next round,
        // where it counts as ordinary text, so "a<>b" comes out unchanged.
        if (close == open + 1) {
            out.append(html.substr(at, close - at));
            at = close;
            continue;
        }
        out.append(html.substr(at, open - at));
        at = close + 1;
    }
    out.append(html.substr(at));
    return out;
}

// Runs of three or more line feeds become two.
std::string collapsingBlankLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '\n') {
            out.push_back(text[at++]);
            continue;
        }
        std::size_t run = 0;
        while (at < text.size() && text[at] == '\n') {
            ++run;
            ++at;
        }
        // Runs of one or two stay as they are, four become two. Only adjacent line feeds count, so
        // a space on an otherwise blank line splits the run.
        out.append(run >= 3 ? 2 : run, '\n');
    }
    return out;
}

} // namespace

// `transferEncoding` is compared as it stands, so it must arrive trimmed and in lower case. With
// any value other than the two named, the text is returned unchanged and the charset has no
// effect.
std::string MboxParser::decodeTransfer(
    std::string_view text, std::string_view transferEncoding, std::optional<std::string_view> charsetName)
{
    TextEncoding textEncoding = encoding(charsetName);
    if (transferEncoding == "quoted-printable")
        return decodeQuotedPrintable(text, textEncoding);
    if (transferEncoding == "base64") {
        // Text that is not base64 is handed back undecoded, so a wrongly labelled body stays
        // readable.
        auto bytes = decodeBase64SkippingLineBreaks(text);
        if (!bytes)
            return std::string(text);
        // The declared charset goes first, then UTF-8 for mail with a wrong label, and Latin-1
        // last. UTF-8 must precede Latin-1, which would turn a two-byte letter into two
        // characters.
        if (auto decoded = CharsetConverter::decode(*bytes, textEncoding))
            return std::move(*decoded);
        if (CharsetConverter::isValidUTF8(*bytes))
            return std::move(*bytes);
        return CharsetConverter::decodeLatin1(*bytes);
    }
    return std::string(text);
}

std::string MboxParser::decodeQuotedPrintable(std::string_view text, const TextEncoding& encoding)
{
    std::string bytes = quotedPrintableBytes(text);
    if (auto decoded = CharsetConverter::decode(bytes, encoding))
        return std::move(*decoded);
    if (CharsetConverter::isValidUTF8(bytes))
        return bytes;
    // Unlike the base64 branch, which ends in Latin-1, this one keeps the readable UTF-8 and puts
    // replacement characters where bytes do not fit.
    return CharsetConverter::decodeUTF8Replacing(bytes);
}

TextEncoding MboxParser::encoding(std::optional<std::string_view> charsetName)
{
    if (!charsetName)
        return TextEncoding::utf8();
    // Names are compared trimmed and in lower case, so " Latin1 " is found too. The list comes
    // before the IANA lookup and overrides it; a name that neither knows is read as UTF-8, so a
    // caller cannot tell it from a missing one.
    std::string name = lowercased(trimBlanks(*charsetName));
    if (name == "utf-8" || name == "utf8")
        return TextEncoding::utf8();
    // ISO 8859-15 is read as ISO 8859-1 on purpose: the board stores what this reader has always made.
    if (name == "iso-8859-1" || name == "iso_8859-1" || name == "latin1" || name == "iso-8859-15"
        || name == "latin9")
        return TextEncoding::latin1();
    if (name == "iso-8859-2" || name == "iso_8859-2" || name == "latin2")
        return TextEncoding::latin2();
    if (name == "windows-1252" || name == "cp1252")
        return TextEncoding::windows1252();
    if (name == "windows-1251" || name == "cp1251")
        return TextEncoding::windows1251();
    if (name == "windows-1250" || name == "cp1250")
        return TextEncoding::windows1250();
    if (name == "us-ascii" || name == "ascii")
        return TextEncoding::ascii();
    return CharsetConverter::ianaEncoding(name).value_or(TextEncoding::utf8());
}

// Copies the text between matches exactly, including the blanks between two encoded words, which
// the MIME parser drops. A word that fails at any step, be it charset, base64 or decoding, is put
// back whole with its delimiters.
std::string MboxParser::decodeEncodedWords(std::string_view text)
{
    auto match = findEncodedWord(text, 0, false);
    if (!match)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    while (match) {
        result.append(text.substr(copied, match->begin - copied));
        std::optional<std::string> decoded;
        // The IANA names only, and no UTF-8 default: a word in a set nobody knows stays as written.
        if (auto textEncoding = CharsetConverter::ianaEncoding(match->charset)) {
            std::optional<std::string> bytes;
            if (match->letter == 'B' || match->letter == 'b') {
                bytes = decodeBase64Strict(match->text);
            } else {
                // Underscores become spaces before the escapes are undone. The other way round an
                // escaped underscore would be lost: "a_b=5Fc" has to give "a b_c".
                std::string spaced(match->text);
                for (char& c : spaced)
                    if (c == '_')
                        c = ' ';
                bytes = decodeQEncodedBytes(spaced);
            }
            if (bytes)
                decoded = CharsetConverter::decode(*bytes, *textEncoding);
        }
        if (decoded)
            result.append(*decoded);
        else
            result.append(text.substr(match->begin, match->end - match->begin));
        copied = match->end;
        match = findEncodedWord(text, copied, false);
    }
    result.append(text.substr(copied));
    return result;
}

// Expects underscores already turned into spaces, as `decodeEncodedWords` does. The result is raw
// bytes, still to be read in the word's charset.
std::string MboxParser::decodeQEncodedBytes(std::string_view payload)
{
    std::string bytes;
    bytes.reserve(payload.size());
    appendUnescapedLine(bytes, payload);
    return bytes;
}

std::optional<std::string> MboxParser::boundary(std::string_view text)
{
    std::size_t key = findIgnoringCase(text, "boundary=");
    if (key == std::string_view::npos)
        return std::nullopt;
    // 9 is the length of "boundary=". The value ends with its line, and a quoted one may hold a
    // semicolon: "a;b" in quotes gives a;b, without quotes just a. If the closing quote is
    // missing, the rest of the line is taken.
    std::string_view rest = trimBlanks(text.substr(key + 9));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    if (!rest.empty() && rest.front() == '"') {
        std::string_view inside = rest.substr(1);
        rest = inside.substr(0, inside.find('"'));
    } else {
        rest = rest.substr(0, rest.find(';'));
    }
    // An empty value comes back as an empty string; nullopt means that the key was not found.
    return std::string(trimBlanks(rest));
}

std::optional<std::string> MboxParser::charset(std::string_view text)
{
    std::size_t key = findIgnoringCase(text, "charset=");
    if (key == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = trimBlanks(text.substr(key + 8));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    if (rest.size() > 1 && rest.front() == '"') {
        std::size_t closing = rest.find('"', 1);
        if (closing != std::string_view::npos)
            rest = rest.substr(1, closing - 1);
    }
    // This cut applies to quoted values as well, so unlike in `boundary` a semicolon inside the
    // quotes ends the name.
    rest = rest.substr(0, rest.find(';'));
    return std::string(trimBlanks(rest));
}

std::string MboxParser::htmlToText(std::string_view html)
{
    // Style and script elements go first with their content; `removingTags` alone would leave
    // their code in the text. Breaks and closing tags become line feeds next, while they can still
    // be recognised.
    std::string text = removingElements(html, "<style", "</style>");
    text = removingElements(text, "<script", "</script>");
    text = replacingLineBreakTags(text);
    text = replacingAll(text, "</p>", "\n", true);
    text = replacingAll(text, "</div>", "\n", true);
    text = removingTags(text);
    // Entities are decoded after the tags are gone. Earlier, an escaped "<" would become a real
    // one and `removingTags` would take the text behind it for a tag.
    text = replacingAll(text, "&amp;", "&", false);
    text = replacingAll(text, "&lt;", "<", false);
    text = replacingAll(text, "&gt;", ">", false);
    text = replacingAll(text, "&quot;", "\"", false);
    text = replacingAll(text, "&#39;", "'", false);
    text = replacingAll(text, "&nbsp;", " ", false);
    // Collapsing waits until all line feeds are in place, since nested closing tags can produce
    // long runs of them.
    text = collapsingBlankLines(text);
    return std::string(trimWhitespaceAndNewlines(text));
}

} // namespace tavren
