/*
 * Turns the final byte of a CSI sequence, with the marker, intermediates and parameters collected
 * before it, into at most one action appended to the caller's vector. The general path enters at
 * dispatchCsi once the last parameter is finished, and unmarked sequences go on to
 * dispatchPlainCsi. The short-sequence scan calls dispatchPlainCsi directly, passing two numbers
 * and leaving the parameter list unfilled.
 */
#include "TavrenANSI/parser/ANSIParser.h"

namespace tavren {

// Rules in order of precedence; a sequence that matches none yields nothing.
void ANSIParser::dispatchCsi(std::uint8_t final, std::vector<ANSIAction>& out)
{
    const std::int64_t n = params_.valueOr(0, 0);
    if (final == 'p' && intermediatesAre('!')) {
        out.emplace_back(ANSIAction::SoftReset {}); // DECSTR
        return;
    }
    // An intermediate after digits finishes the parameter, and the final byte then finishes
    // another: ESC [ 2 SP q arrives as 2 and 0. Only the first value may be read here.
    if (final == 'q' && intermediatesAre(' ')) {
        out.emplace_back(ANSIAction::SetCursorStyle { n }); // DECSCUSR
        return;
    }
    // Must precede the marker switch, whose '?' case returns without output for 'p'. ESC [ ? 25 $
    // p gives true and 25.
    if (final == 'p' && intermediatesAre('$')) {
        out.emplace_back(ANSIAction::RequestMode { privateMarker_ == '?', n }); // DECRQM
        return;
    }
    const bool setOrReset = final == 'h' || final == 'l';
    // Each marker case returns even when nothing matches, so a marked sequence never acts as its
    // plain namesake: ESC [ > 4 m yields no Sgr.
    switch (privateMarker_) {
    case '=':
        if (setOrReset)
            out.emplace_back(ANSIAction::CtermMode { params_, final == 'h' });
        return;
    case '>':
        if (final == 'c')
            out.emplace_back(ANSIAction::SecondaryDeviceAttributes {});
        return;
    case '<':
        if (final == 'c')
            out.emplace_back(ANSIAction::CtermDeviceAttributes {});
        return;
    case '?':
        if (setOrReset)
            out.emplace_back(ANSIAction::SetMode { true, params_, final == 'h' });
        return;
    default:
        if (setOrReset)
            out.emplace_back(ANSIAction::SetMode { false, params_, final == 'h' });
        else
            dispatchPlainCsi(final, params_.valueOr(0, 0), params_.valueOr(1, 0), out);
        return;
    }
}

// CSI without a marker: the final byte alone chooses.
void ANSIParser::dispatchPlainCsi(
    std::uint8_t final, std::int64_t n, std::int64_t m, std::vector<ANSIAction>& out)
{
    // An omitted parameter arrives as 0, so ESC [ A and ESC [ 0 A both move by 1.
    const std::int64_t count = n == 0 ? 1 : n;
    switch (final) {
    case 'A':
        out.emplace_back(ANSIAction::CursorUp { count });
        break;
    case 'B':
        out.emplace_back(ANSIAction::CursorDown { count });
        break;
    case 'C':
        out.emplace_back(ANSIAction::CursorForward { count });
        break;
    case 'D':
        out.emplace_back(ANSIAction::CursorBack { count });
        break;
    case 'H':
    case 'f':
        out.emplace_back(
            ANSIAction::CursorPosition { std::max<std::int64_t>(n, 1), std::max<std::int64_t>(m, 1) });
        break;
    case 'J':
        // The raw n goes out, not count, because 0 is an erase mode distinct from 1.
        out.emplace_back(ANSIAction::EraseDisplay { n });
        break;
    case 'K':
        out.emplace_back(ANSIAction::EraseLine { n });
        break;
    case 'S':
        out.emplace_back(ANSIAction::ScrollUp { count });
        break;
    case 'T':
        out.emplace_back(ANSIAction::ScrollDown { count });
        break;
    case 'm':
        // The one case that reads the member lists. The short scan builds its own Sgr and never
        // sends 'm' here; any other case reading params_ would see stale values on that path.
        out.emplace_back(ANSIAction::Sgr { params_, paramSeparators_ });
        break;
    case 'r':
        // The top is raised to at least 1, but the bottom stays 0 when omitted: ESC [ 5 r gives 5
        // and 0.
        out.emplace_back(ANSIAction::SetScrollRegion { std::max<std::int64_t>(n, 1), m });
        break;
    case 's':
        out.emplace_back(ANSIAction::SaveCursor {});
        break;
    case 'u':
        out.emplace_back(ANSIAction::RestoreCursor {});
        break;
    case '@':
        out.emplace_back(ANSIAction::InsertChars { count });
        break;
    case 'P':
        out.emplace_back(ANSIAction::DeleteChars { count });
        break;
    case 'L':
        out.emplace_back(ANSIAction::InsertLines { count });
        break;
    case 'M':
        out.emplace_back(ANSIAction::DeleteLines { count });
        break;
    case 'X':
        out.emplace_back(ANSIAction::EraseChars { count });
        break;
    case 'G':
    case '`':
        out.emplace_back(ANSIAction::CursorColumn { count });
        break;
    case 'd':
        out.emplace_back(ANSIAction::CursorRow { count });
        break;
    case 'E':
        out.emplace_back(ANSIAction::CursorNextLine { count });
        break;
    case 'F':
        out.emplace_back(ANSIAction::CursorPrevLine { count });
        break;
    case 'n':
        out.emplace_back(ANSIAction::DeviceStatusReport { n });
        break;
    case 'c':
        out.emplace_back(ANSIAction::PrimaryDeviceAttributes {});
        break;
    case 'b':
        out.emplace_back(ANSIAction::RepeatLastChar { count });
        break;
    case 'g':
        out.emplace_back(ANSIAction::TabClear { n });
        break;
    case 't':
        if (n == 14 || n == 16 || n == 18)
            out.emplace_back(ANSIAction::WindowReport { n });
        break;
    default:
        break;
    }
}

} // namespace tavren
