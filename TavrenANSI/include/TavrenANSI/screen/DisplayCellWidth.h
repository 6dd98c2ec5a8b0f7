#pragma once

namespace tavren {

// How many cells a character takes on the screen: 2 for emoji presentation and the wide East Asian
// blocks, else 1.
int displayCellWidth(char32_t character);

} // namespace tavren
