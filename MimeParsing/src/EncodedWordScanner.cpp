/*
 * Finds encoded words by plain scanning: `findEncodedWord` tries each "=?" from left to right, and
 * `matchAt` decides whether a whole word begins there. The views in a match point into the scanned
 * text, which must outlive them, and the word's text is still undecoded.
 */
#include "EncodedWordScanner.h"

#include "TextScan.h"

namespace tavren::mailtext {
namespace {

std::optional<EncodedWordMatch> matchAt(
    std::string_view text, std::size_t start, bool charsetStopsAtWhitespace)
{
    std::size_t at = start + 2;
    const std::size_t charsetBegin = at;
    while (at < text.size() && text[at] != '?') {
        if (charsetStopsAtWhitespace && whitespaceLengthAt(text, at) > 0)
            return std::nullopt;
        ++at;
    }
    if (at == charsetBegin || at >= text.size())
        return std::nullopt;
    EncodedWordMatch match;
    match.begin = start;
    match.charset = text.substr(charsetBegin, at - charsetBegin);
    ++at; // the "?"
    if (at + 1 >= text.size())
        return std::nullopt;
    char letter = text[at];
    if (letter != 'B' && letter != 'b' && letter != 'Q' && letter != 'q')
        return std::nullopt;
    match.letter = letter;
    if (text[at + 1] != '?')
        return std::nullopt;
    at += 2;
    // The first "?" after the letter's own must close the word. In "=?utf-8?Q?a?=" the text begins
    // at 10, this "?" is at 11 and `end` becomes 13.
    std::size_t question = text.find('?', at);
    if (question == std::string_view::npos || question + 1 >= text.size() || text[question + 1] != '=')
        return std::nullopt;
    match.text = text.substr(at, question - at);
    match.end = question + 2;
    return match;
}

} // namespace

std::optional<EncodedWordMatch> findEncodedWord(
    std::string_view text, std::size_t from, bool charsetStopsAtWhitespace)
{
    while (from < text.size()) {
        std::size_t start = text.find("=?", from);
        if (start == std::string_view::npos)
            return std::nullopt;
        if (auto match = matchAt(text, start, charsetStopsAtWhitespace))
            return match;
        // A word can begin inside a failed candidate, so the search moves on by one character:
        // "=?=?utf-8?Q?a?=" fails at 0 and matches at 2.
        from = start + 1;
    }
    return std::nullopt;
}

} // namespace tavren::mailtext
