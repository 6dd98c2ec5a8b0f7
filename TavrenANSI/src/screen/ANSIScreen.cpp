/*
 * Builds the screen grid and holds the setters for the state around it, along with the helpers
 * that mark rows damaged or blank them. A plain setter stores its value first and then publishes
 * the matching field, so whoever reacts to the field finds the new value in place. Damaged rows
 * are recorded separately, in the notifier's damage object, which damage_ also points to.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/sixel/SixelDecoder.h"
#include "screen/ANSIScreenNotifier.h"

#include <algorithm>

namespace tavren {

// A grid has at least one row and one column, so the cursor always has a cell to stand on.
ANSIScreen::ANSIScreen(int width, int height, int maxScrollback, TerminalProfile profile)
    : width_(std::max(width, 1))
    , height_(std::max(height, 1))
    , maxScrollback_(maxScrollback)
    , scrollBottom_(height_ - 1)
    , sixelRegisters_(SixelDecoder::defaultRegisters())
    , notifier_(std::make_shared<Notifier>())
    , damage_(&notifier_->damage)
{
    // Uses the clamped sizes, so a request for 0 by 0 still yields one row of one blank cell.
    for (int r = 0; r < height_; ++r)
        rows_.pushBack(ScreenRow(width_, ScreenCell::blank()));
    setProfile(profile);
    // After the profile's announcement, which nobody can hear yet: the first real one covers every row.
    notifier_->damage.resize(height_);
}

ANSIScreen::~ANSIScreen() = default;

void ANSIScreen::setCursorVisible(bool visible)
{
    cursorVisible_ = visible;
    publish(Field::cursorVisible);
}

void ANSIScreen::setCursorStyle(CursorStyle style)
{
    cursorStyle_ = style;
    publish(Field::cursorStyle);
}

void ANSIScreen::setOriginMode(bool on)
{
    originMode_ = on;
    publish(Field::originMode);
}

void ANSIScreen::setScrollOffset(int offset)
{
    scrollOffset_ = offset;
    publish(Field::scrollOffset);
}

void ANSIScreen::setHasNewOutputBelow(bool on)
{
    hasNewOutputBelow_ = on;
    publish(Field::hasNewOutputBelow);
}

void ANSIScreen::setModes(const TerminalModes& modes)
{
    modes_ = modes;
    publish(Field::modes);
}

void ANSIScreen::setBackdrop(std::optional<Backdrop> backdrop)
{
    backdrop_ = backdrop;
    publish(Field::backdrop);
}

void ANSIScreen::setProfile(TerminalProfile profile)
{
    profile_ = profile;
    publish(Field::profile);
}

void ANSIScreen::setSelection(std::optional<TextSelection> selection)
{
    selection_ = selection;
    publish(Field::selection);
}

void ANSIScreen::setFindBarVisible(bool visible)
{
    isFindBarVisible_ = visible;
    publish(Field::isFindBarVisible);
}

void ANSIScreen::setSearchQuery(std::string query)
{
    searchQuery_ = std::move(query);
    publish(Field::searchQuery);
}

// A reply is queued only when the size really changed, is present and native pictures are on, so
// repeating the same size stays silent and clearing it sends nothing. Height goes before width: 10
// wide by 20 high is reported as 6;20;10.
void ANSIScreen::setNativeCellPixels(std::optional<CellPixels> pixels)
{
    bool changed = pixels != nativeCellPixels_;
    nativeCellPixels_ = pixels;
    if (changed && pixels && modes_.nativePictures)
        queueHostResponse(
            "\x1b[6;" + std::to_string(pixels->height) + ";" + std::to_string(pixels->width) + "t");
}

// Replies are appended at the back, so they stay in the order they were queued.
void ANSIScreen::queueHostResponse(std::string reply)
{
    pendingHostResponses_.push_back(std::move(reply));
    publish(Field::pendingHostResponses);
}

// A known native size wins over double density. With native pictures on but no size known yet, the
// fixed sizes still apply.
ANSIScreen::CellPixels ANSIScreen::cellPixelSize() const
{
    if (modes_.nativePictures && nativeCellPixels_)
        return *nativeCellPixels_;
    if (modes_.sixelDoubleDensity)
        return CellPixels { 16, 32 };
    return CellPixels { 8, 16 };
}

void ANSIScreen::markDamaged(int firstRow, int lastRow)
{
    // A range that covers the whole grid, such as 0 to 23 of 24 rows, is recorded as everything in
    // one step instead of as a range.
    if (firstRow <= 0 && lastRow >= height_ - 1)
        notifier_->damage.markAll();
    else
        notifier_->damage.markRange(firstRow, lastRow);
}

void ANSIScreen::blankRow(int screenRow)
{
    mutableRow(screenRow).assignBlank(width_, blankCell());
}

void ANSIScreen::blankRows(int firstRow, int lastRow)
{
    // Clamping both ends lets callers pass ranges that overrun the grid: -3 to 2 blanks rows 0 to
    // 2, and a range whose first row is past its last blanks nothing.
    for (int r = std::max(firstRow, 0); r <= std::min(lastRow, height_ - 1); ++r)
        blankRow(r);
}

} // namespace tavren
