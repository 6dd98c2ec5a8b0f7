#include "TavrenANSI/ANSIScreen.h"

// Temporary stand-ins for operations that other families provide; removed when they arrive.  They keep
// only the mode flag that the mode setter and its tests look at.

namespace tavren {

void ANSIScreen::handleSixel(const ANSIParams&, std::span<const std::uint8_t>) { }

void ANSIScreen::enterAlternateScreen()
{
    if (modes_.usingAlternateScreen)
        return;
    TerminalModes m = modes_;
    m.usingAlternateScreen = true;
    setModes(m);
}

void ANSIScreen::exitAlternateScreen()
{
    TerminalModes m = modes_;
    m.usingAlternateScreen = false;
    setModes(m);
}

void ANSIScreen::softReset() { }

void ANSIScreen::fullReset() { }

} // namespace tavren
