#include "TavrenANSI/screen/ScreenBuffer.h"

#include <algorithm>

namespace tavren {

// The rows start out sharing one blank row; each gets cells of its own when it is first written.
ScreenBuffer::ScreenBuffer(int width, int height)
    : cells(static_cast<std::size_t>(std::max(height, 0)), ScreenRow(width, ScreenCell::blank()))
    , scrollBottom(height - 1)
{
}

} // namespace tavren
