/*
 * Carries out the host's requests to set, reset and query terminal modes, and clears input modes
 * for a new connection. A flag changes by copying modes_, editing the copy and passing it to
 * setModes; modes that do more than hold a flag, such as origin mode or the alternate screen, also
 * call the method that does the rest. Setting and querying use separate switches over the mode
 * numbers, so a number handled in one may be unknown to the other.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/screen/HostResponse.h"

#include <algorithm>
#include <limits>

namespace tavren {

// The parameters are applied in order, each starting from the modes_ the one before left. Outside
// the private set only 4, insert mode, has an effect.
void ANSIScreen::setMode(bool isPrivate, const ANSIParams& params, bool enabled)
{
    for (std::int64_t mode : params) {
        if (isPrivate) {
            setPrivateMode(mode, enabled);
        } else if (mode == 4) {
            TerminalModes modes = modes_;
            modes.insertMode = enabled;
            setModes(modes);
        }
    }
}

// Every flag change goes through setModes, so observers see each one.
void ANSIScreen::setPrivateMode(std::int64_t mode, bool enabled)
{
    TerminalModes m = modes_;
    switch (mode) {
    case 1:
        m.applicationCursorKeys = enabled;
        break;
    case 6:
        m.originMode = enabled;
        setModes(m);
        // This comes before the homing below, because setCursorPosition consults originMode_: with
        // scrollTop_ at 4, position 0 means row 4 in origin mode and row 0 otherwise.
        setOriginMode(enabled);
        // Shell programs set the mode and then count on the cursor at the region's top, as on a VT100.
        if (profile_ == TerminalProfile::modern)
            setCursorPosition(0, 0);
        return;
    case 7:
        m.autowrap = enabled;
        break;
    // 9 and 1000 share one flag, so resetting either clears it for both; a query knows only 1000.
    case 9:
    case 1000:
        m.mouseClicks = enabled;
        break;
    case 12:
        m.cursorBlink = enabled;
        break;
    case 25:
        m.cursorVisible = enabled;
        setModes(m);
        setCursorVisible(enabled);
        return;
    case 47:
    case 1047:
        setAlternateScreenMode(enabled);
        return;
    case 1048:
        if (enabled)
            saveCursor();
        else
            restoreCursor();
        return;
    case 1049:
        setAlternateScreenWithCursor(enabled);
        return;
    // Either number sets both flags and clears both: after 1000 on, 1002 on and 1002 off,
    // mouseClicks is false too.
    case 1002:
    case 1003:
        m.mouseClicks = enabled;
        m.mouseDrags = enabled;
        break;
    case 1006:
        m.sgrMouse = enabled;
        break;
    case 1016:
        m.sgrPixels = enabled;
        break;
    case 2004:
        m.bracketedPaste = enabled;
        break;
    case 8800:
        m.sixelDoubleDensity = enabled;
        break;
    case 8801:
        m.fitScreen = enabled;
        setModes(m);
        if (!enabled)
            setBackdrop(std::nullopt);
        return;
    case 8803:
        m.wideScreen = enabled;
        break;
    // Without supportsNativePictures_ the flag stays false and no reply is sent. When it goes on
    // and the native cell size is known, the host gets that size at once, in the form windowReport
    // uses for code 16.
    case 8804:
        m.nativePictures = enabled && supportsNativePictures_;
        setModes(m);
        if (m.nativePictures && nativeCellPixels_)
            queueHostResponse(
                HostResponse::windowReport(6, nativeCellPixels_->height, nativeCellPixels_->width));
        return;
    default:
        return; // 8802 among them: it can only be queried
    }
    setModes(m);
}

// The cursor is neither saved nor restored.  Leaving needs a saved primary buffer, which
// exitAlternateScreen() checks itself.
void ANSIScreen::setAlternateScreenMode(bool enabled)
{
    if (enabled) {
        enterAlternateScreen();
        if (!modes_.usingAlternateScreen) {
            TerminalModes m = modes_;
            m.usingAlternateScreen = true;
            setModes(m);
        }
    } else if (modes_.usingAlternateScreen) {
        exitAlternateScreen();
    }
}

// 1049 restores the saved cursor even when there was no alternate screen to leave.
void ANSIScreen::setAlternateScreenWithCursor(bool enabled)
{
    if (enabled) {
        // The order matters because the saved cursor belongs to the buffer: entering stores it
        // with the primary buffer and loads the alternate one's. Saving after the switch would
        // leave the primary's position unsaved.
        saveCursor();
        setAlternateScreenMode(true);
    } else {
        // Leaving brings back the primary buffer's saved cursor, which restoreCursor then applies;
        // the other way round it would apply the alternate buffer's.
        setAlternateScreenMode(false);
        restoreCursor();
    }
}

void ANSIScreen::setCursorStyle(int code)
{
    setCursorStyle(cursorStyleFromDECSCUSR(code));
}

// CTerm key reports can only be switched on where the embedding view can send them.
void ANSIScreen::setCtermMode(const ANSIParams& params, bool enabled)
{
    for (std::int64_t mode : params) {
        // Copied anew for each parameter, so that a second one keeps what the first changed.
        TerminalModes m = modes_;
        if (mode == 1)
            m.physicalKeyReports = enabled && supportsKeyReports_;
        else if (mode == 2)
            m.suppressTranslatedKeys = enabled;
        else
            continue;
        setModes(m);
    }
}

// The value for a mode report: 1 is set, 2 is reset, 0 is not recognized.
int ANSIScreen::modeValue(bool isPrivate, std::int64_t mode) const
{
    if (!isPrivate)
        return mode == 4 ? (modes_.insertMode ? 1 : 2) : 0;
    return privateModeValue(mode);
}

int ANSIScreen::privateModeValue(std::int64_t mode) const
{
    auto flag = [](bool on) { return on ? 1 : 2; };
    switch (mode) {
    case 1:
        return flag(modes_.applicationCursorKeys);
    case 6:
        return flag(modes_.originMode);
    case 7:
        return flag(modes_.autowrap);
    case 12:
        return flag(modes_.cursorBlink);
    case 25:
        return flag(modes_.cursorVisible);
    case 1000:
        return flag(modes_.mouseClicks);
    case 1002:
    case 1003:
        return flag(modes_.mouseDrags);
    case 1006:
        return flag(modes_.sgrMouse);
    case 1016:
        return flag(modes_.sgrPixels);
    case 2004:
        return flag(modes_.bracketedPaste);
    case 8800:
        return flag(modes_.sixelDoubleDensity);
    case 8801:
        return flag(modes_.fitScreen);
    // Never 2, since the host cannot switch this one. For 8803 and 8804 below, 0 means that the
    // screen lacks the ability, whatever the flag holds.
    case 8802:
        return opensClubChat_ ? 1 : 0;
    case 8803:
        return fitsWideScreen_ ? flag(modes_.wideScreen) : 0;
    case 8804:
        return supportsNativePictures_ ? flag(modes_.nativePictures) : 0;
    default:
        return 0; // 9, 47, 1047, 1048 and 1049 among them
    }
}

// The previous board's input modes must not leak into the next one; the contents, the replies and the
// output modes stay.
void ANSIScreen::resetInputModesForNewConnection()
{
    if (modes_.usingAlternateScreen)
        exitAlternateScreen();
    auto turnOff = [this](bool TerminalModes::*flag) {
        TerminalModes m = modes_;
        m.*flag = false;
        setModes(m);
    };
    // fitScreen is turned off before the backdrop is removed, the same order as when the host
    // resets 8801.
    bool TerminalModes::*const beforeBackdrop[] = {
        &TerminalModes::physicalKeyReports,
        &TerminalModes::suppressTranslatedKeys,
        &TerminalModes::applicationCursorKeys,
        &TerminalModes::applicationKeypad,
        &TerminalModes::bracketedPaste,
        &TerminalModes::sixelDoubleDensity,
        &TerminalModes::fitScreen,
    };
    for (auto flag : beforeBackdrop)
        turnOff(flag);
    setBackdrop(std::nullopt);
    bool TerminalModes::*const afterBackdrop[] = {
        &TerminalModes::wideScreen,
        &TerminalModes::nativePictures,
        &TerminalModes::mouseClicks,
        &TerminalModes::mouseDrags,
        &TerminalModes::sgrMouse,
        &TerminalModes::sgrPixels,
    };
    for (auto flag : afterBackdrop)
        turnOff(flag);
    setCursorVisible(true);
}

} // namespace tavren
