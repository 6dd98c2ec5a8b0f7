#pragma once

#include "TavrenANSI/screen/ScreenRow.h"

#include <vector>

namespace tavren {

// A copy of the live grid and the cursor (ANSIScreen::Snapshot).  Its rows share their cells with the
// screen until either side changes them.
struct ScreenSnapshot {
    std::vector<ScreenRow> cells;
    int cursorRow = 0;
    int cursorCol = 0;
    bool cursorVisible = true;
    int width = 0;
    int height = 0;
};

} // namespace tavren
