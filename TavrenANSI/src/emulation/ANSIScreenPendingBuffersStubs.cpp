#include "TavrenANSI/ANSIScreen.h"

namespace tavren {

// Temporary: the picture clean-up arrives with the sixel family and replaces this.
void ANSIScreen::pruneSixelImages() { }

} // namespace tavren
