/*
 * Gives checked access to a header's four data bytes; an index outside 0..3 ends the process.
 */
#include "TavrenANSI/zmodem/ZmodemHeader.h"

#include <cstdio>
#include <cstdlib>

namespace tavren {

uint8_t ZmodemHeader::operator[](int index) const
{
    if (index < 0 || index > 3) {
        std::fputs("Header index out of range\n", stderr);
        std::abort();
    }
    return data[static_cast<size_t>(index)];
}

} // namespace tavren
