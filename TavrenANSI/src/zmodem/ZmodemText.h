#pragma once

#include <span>
#include <string>

namespace tavren::ZmodemText {

// Lower case by the Unicode mapping, for the name offered in ZFILE; bytes that are not UTF-8 pass
// unchanged.
std::string lowerCased(const std::string& name);

bool isValidUTF8(std::span<const unsigned char> bytes);

} // namespace tavren::ZmodemText
