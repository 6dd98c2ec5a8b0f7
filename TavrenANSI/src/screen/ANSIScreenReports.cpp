/*
 * Answers the host's queries about modes, status and sizes by queueing replies, which
 * drainHostResponses hands over in one go. Unknown status and window codes get no reply, while an
 * unknown mode is answered with value 0.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/screen/HostResponse.h"

namespace tavren {

void ANSIScreen::requestMode(bool isPrivate, std::int64_t mode)
{
    queueHostResponse(HostResponse::modeReport(isPrivate, mode, modeValue(isPrivate, mode)));
}

// The cursor position is absolute, whatever origin mode says.
void ANSIScreen::deviceStatusReport(std::int64_t code)
{
    if (code == 5)
        queueHostResponse(HostResponse::deviceStatusOK());
    else if (code == 6)
        queueHostResponse(HostResponse::cursorPositionReport(cursorRow_ + 1LL, cursorCol_ + 1LL));
}

// Sizes are given height first.
void ANSIScreen::windowReport(std::int64_t code)
{
    const CellPixels cell = cellPixelSize();
    // Widened so that the pixel products below are not computed in int; 25 rows of 16 pixels give
    // 400.
    const long long rows = height_;
    const long long cols = width_;
    switch (code) {
    case 14:
        queueHostResponse(HostResponse::windowReport(4, rows * cell.height, cols * cell.width));
        break;
    case 16:
        queueHostResponse(HostResponse::windowReport(6, cell.height, cell.width));
        break;
    case 18:
        queueHostResponse(HostResponse::windowReport(8, rows, cols));
        break;
    default:
        break;
    }
}

std::vector<std::string> ANSIScreen::drainHostResponses()
{
    std::vector<std::string> replies = std::move(pendingHostResponses_);
    // A moved-from vector has unspecified contents, so it is cleared before observers hear of the
    // change.
    pendingHostResponses_.clear();
    publish(Field::pendingHostResponses);
    return replies;
}

} // namespace tavren
