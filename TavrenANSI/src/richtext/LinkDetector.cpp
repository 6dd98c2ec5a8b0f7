#include "TavrenANSI/richtext/LinkDetector.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tavren {

namespace {

bool isSeparator(std::string_view text, std::size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c > ' ' && c < 0x7F && c != '<' && c != '>' && c != '"' && c != '`')
        return false; // the common case first: a printable character of a word
    if (c < 0x80)
        return true;
    // U+202F (the code chips' narrow no-break space) and U+00A0
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80
        && static_cast<unsigned char>(text[at + 2]) == 0xAF)
        return true;
    return c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0;
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isHostChar(char c)
{
    return isAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isKnownTopLevelDomain(std::string_view label)
{
    static constexpr std::array<std::string_view, 40> domains
        = { "com", "net", "org", "edu", "gov", "mil", "int", "info", "biz", "io", "dev", "app", "co", "me",
              "tv", "us", "uk", "ca", "au", "de", "fr", "nl", "se", "no", "fi", "dk", "es", "it", "pl", "ch",
              "at", "be", "jp", "nz", "ie", "eu", "xyz", "online", "site", "club" };
    return std::any_of(domains.begin(), domains.end(), [&](std::string_view domain) {
        return domain.size() == label.size()
            && std::equal(domain.begin(), domain.end(), label.begin(),
                [](char d, char l) { return d == lowerAscii(l); });
    });
}

// Which of "()[]{}" a character is, -1 for any other.
int bracketKind(char c)
{
    switch (c) {
    case '(':
        return 0;
    case ')':
        return 1;
    case '[':
        return 2;
    case ']':
        return 3;
    case '{':
        return 4;
    case '}':
        return 5;
    default:
        return -1;
    }
}

bool isTrailingPunctuation(char c)
{
    switch (c) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '\'':
    case '*':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

// Leaves out what a sentence puts after an address; a closing bracket stays when the address opened one.
// The brackets of the token are counted once and the counts follow the end back, so that a token of many
// closing brackets is not recounted for each of them.
std::size_t trimTrailing(std::string_view token, std::size_t& work)
{
    std::array<std::size_t, 6> counts {};
    for (const char c : token)
        if (const int kind = bracketKind(c); kind >= 0)
            ++counts[std::size_t(kind)];
    work += token.size();
    std::size_t end = token.size();
    while (end > 0) {
        ++work;
        const char c = token[end - 1];
        if (isTrailingPunctuation(c)) {
            --end;
            continue;
        }
        const int signedKind = bracketKind(c);
        if (signedKind < 0 || signedKind % 2 == 0)
            break;
        const std::size_t kind = std::size_t(signedKind);
        // Counts of the token without this closing bracket.
        const std::size_t opens = counts[kind - 1];
        const std::size_t closes = counts[kind] - 1;
        if (opens > closes)
            break;
        --counts[kind];
        --end;
    }
    return end;
}

// The host part of an address written without a scheme: labels of letters, digits and hyphens, the
// last a known top-level domain.
bool looksLikeHost(std::string_view host)
{
    if (host.empty() || host.front() == '.' || host.front() == '-'
        || host.find("..") != std::string_view::npos)
        return false;
    if (!std::all_of(host.begin(), host.end(), isHostChar))
        return false;
    const std::size_t dot = host.rfind('.');
    return dot != std::string_view::npos && isKnownTopLevelDomain(host.substr(dot + 1));
}

std::optional<std::string> urlOf(std::string_view token)
{
    const std::size_t sep = token.find("://");
    if (sep != std::string_view::npos && sep > 0) {
        std::size_t start = sep;
        while (start > 0 && (isAlpha(token[start - 1]) || token[start - 1] == '+' || token[start - 1] == '-'))
            --start;
        if (start != 0 || !isAlpha(token[0]) || sep + 3 >= token.size())
            return std::nullopt;
        return std::string(token);
    }
    const std::size_t at = token.find('@');
    if (at != std::string_view::npos && at > 0) {
        if (token.substr(0, 7) == "mailto:")
            return std::string(token);
        if (looksLikeHost(token.substr(at + 1)))
            return "mailto:" + std::string(token);
        return std::nullopt;
    }
    const std::size_t hostEnd = std::min(token.find_first_of("/:?#"), token.size());
    if (!looksLikeHost(token.substr(0, hostEnd)))
        return std::nullopt;
    return "http://" + std::string(token);
}

} // namespace

std::vector<DetectedLink> LinkDetector::detect(std::string_view text, std::size_t& work)
{
    std::vector<DetectedLink> links;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSeparator(text, at))
            ++at;
        std::size_t end = at;
        // Every address has a "." (a host) or a ":" (a scheme, "mailto:"); a word without either is
        // passed over at once.
        bool mayBeAddress = false;
        while (end < text.size() && !isSeparator(text, end)) {
            mayBeAddress = mayBeAddress || text[end] == '.' || text[end] == ':';
            ++end;
        }
        work += end - at;
        if (!mayBeAddress) {
            at = end;
            continue;
        }
        std::size_t begin = at;
        while (begin < end && std::strchr("([{'*_~", text[begin]) != nullptr)
            ++begin;
        const std::string_view token = text.substr(begin, end - begin);
        const std::size_t kept = trimTrailing(token, work);
        // Telling an address from a word takes a few passes over it.
        work += 4 * kept;
        if (kept > 0)
            if (std::optional<std::string> url = urlOf(token.substr(0, kept)))
                links.push_back({ begin, begin + kept, std::move(*url) });
        at = end;
    }
    return links;
}

} // namespace tavren
