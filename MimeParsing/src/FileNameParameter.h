#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavren::mailtext {

// The file name of a part, read the standard ways: the Content-Disposition "filename" parameter, else the
// Content-Type "name" parameter; each in RFC 2231 form (charset, language, percent escapes, numbered
// sections in any order) before the plain form, and a plain value unquoted with its RFC 2047 words
// decoded.  The header block has bare line feeds.  Nothing when neither field names the file.
std::optional<std::string> standardFileName(std::string_view headerBlock);

// A name as a board may copy it out of a header: an RFC 2231 extended value ("charset'language'escapes")
// or a text with RFC 2047 words, decoded; any other name unchanged.
std::string decodedFileName(std::string_view name);

// Does the lowercased header block name a file in any of those forms?
bool namesAFile(std::string_view lowerHeaderBlock);

} // namespace tavren::mailtext
