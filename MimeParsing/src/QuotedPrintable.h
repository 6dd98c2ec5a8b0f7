#pragma once

#include <string>
#include <string_view>

namespace tavren::mailtext {

// Appends the bytes of one line with its "=XX" escapes undone; any other character, an "=" without two
// hexadecimal digits after it included, stands for itself.
void appendUnescapedLine(std::string& bytes, std::string_view line);

// The bytes of a quoted-printable body: soft line breaks (a line ending in "=") joined, one carriage return
// removed from the end of each joined line, escapes undone, lines separated by line feeds.
std::string quotedPrintableBytes(std::string_view body);

} // namespace tavren::mailtext
