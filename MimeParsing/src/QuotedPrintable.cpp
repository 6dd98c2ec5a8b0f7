/*
 * Turns a quoted-printable body back into bytes. quotedPrintableBytes walks the body line by line,
 * glues soft-broken lines together and hands each result to appendUnescapedLine, which writes into
 * the same output string. Joining must come before unescaping, so that an escape cut by a soft
 * break, as in "=4=" followed by "1", is whole again when it is read.
 */
#include "QuotedPrintable.h"

#include "TextScan.h"

#include <cstring>

namespace tavren::mailtext {

void appendUnescapedLine(std::string& bytes, std::string_view line)
{
    // An empty view may have no data at all, which memchr must not be given.
    if (line.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const void* found = std::memchr(line.data() + start, '=', line.size() - start);
        if (!found)
            break;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
        bytes.append(line.substr(start, at - start));
        // Both digits must exist: "=41" has at 0 and size 3 and passes, while "=4" stays as text.
        if (at + 2 < line.size()) {
            if (auto byte = hexByte(line[at + 1], line[at + 2])) {
                bytes.push_back(static_cast<char>(*byte));
                start = at + 3;
                continue;
            }
        }
        // Only the "=" is consumed, so the next character is scanned again: "==41" gives "=A".
        bytes.push_back('=');
        start = at + 1;
    }
    bytes.append(line.substr(start));
}

std::string quotedPrintableBytes(std::string_view body)
{
    std::string bytes;
    bytes.reserve(body.size());
    std::string joined;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = body.find('\n', start);
        bool isLast = end == std::string_view::npos;
        std::string_view line = body.substr(start, isLast ? std::string_view::npos : end - start);
        std::string_view whole = line;
        // A soft line break joins the next line; the test comes before any carriage return goes.
        if (!isLast && !line.empty() && line.back() == '=') {
            joined.assign(line);
            // Without a next line there is nothing to join, so a "=" at the very end of the body
            // stays as text.
            while (!isLast && !joined.empty() && joined.back() == '=') {
                joined.pop_back();
                start = end + 1;
                end = body.find('\n', start);
                isLast = end == std::string_view::npos;
                joined.append(body.substr(start, isLast ? std::string_view::npos : end - start));
            }
            whole = joined;
        }
        appendUnescapedLine(bytes, droppingTrailingCR(whole));
        if (isLast)
            break;
        bytes.push_back('\n');
        start = end + 1;
    }
    return bytes;
}

} // namespace tavren::mailtext
