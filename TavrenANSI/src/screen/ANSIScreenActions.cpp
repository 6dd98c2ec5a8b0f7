#include "TavrenANSI/screen/ANSIScreen.h"

#include "screen/CellWriting.h"
#include "screen/PackedAttributes.h"
#include "screen/SgrEffects.h"

#include "TavrenANSI/Saturate.h"
#include "TavrenANSI/screen/DisplayCellWidth.h"
#include "TavrenANSI/screen/HostResponse.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

namespace tavren {
namespace {

// Counts and positions arrive as 64-bit values from the host.  Every operation they feed is settled
// well before the largest int (a count that large already does all it can), so saturating is exact.
int saturate(std::int64_t value)
{
    return saturateCast<int>(value);
}

// A 1-based position as the 0-based one the screen operations take.
int zeroBased(std::int64_t oneBased)
{
    return saturate(std::max(oneBased, std::numeric_limits<std::int64_t>::min() + 1) - 1);
}

} // namespace

// The dispatch: each action kind goes to the one screen operation that carries it out.
struct ANSIScreen::ActionDispatch {
    ANSIScreen& s;

    void operator()(const ANSIAction::Print& a) const { s.writeCharacter(a.character); }
    void operator()(const ANSIAction::PrintRun& a) const
    {
        for (char32_t c : a.text())
            s.writeCharacter(c);
    }
    void operator()(const ANSIAction::Execute& a) const { s.executeControl(a.byte); }
    void operator()(const ANSIAction::DesignateCharset& a) const { s.designateCharset(a.slot, a.final); }
    void operator()(const ANSIAction::Sgr& a) const { s.applySGR(a.params, a.separators); }

    // Cursor
    void operator()(const ANSIAction::CursorPosition& a) const
    {
        s.setCursorPosition(zeroBased(a.row), zeroBased(a.col));
    }
    void operator()(const ANSIAction::CursorUp& a) const { s.moveCursorUp(saturate(a.count)); }
    void operator()(const ANSIAction::CursorDown& a) const { s.moveCursorDown(saturate(a.count)); }
    void operator()(const ANSIAction::CursorForward& a) const { s.moveCursorForward(saturate(a.count)); }
    void operator()(const ANSIAction::CursorBack& a) const { s.moveCursorBack(saturate(a.count)); }
    void operator()(const ANSIAction::CursorColumn& a) const { s.setCursorColumn(saturate(a.count)); }
    void operator()(const ANSIAction::CursorRow& a) const { s.setCursorRow(saturate(a.count)); }
    void operator()(const ANSIAction::CursorNextLine& a) const { s.cursorNextLine(saturate(a.count)); }
    void operator()(const ANSIAction::CursorPrevLine& a) const { s.cursorPrevLine(saturate(a.count)); }
    void operator()(const ANSIAction::SaveCursor&) const { s.saveCursor(); }
    void operator()(const ANSIAction::RestoreCursor&) const { s.restoreCursor(); }
    void operator()(const ANSIAction::ShowCursor& a) const { s.setCursorVisible(a.enabled); }
    void operator()(const ANSIAction::SetCursorStyle& a) const { s.setCursorStyle(saturate(a.code)); }

    // Erasing, editing, scrolling
    void operator()(const ANSIAction::EraseDisplay& a) const { s.eraseDisplay(saturate(a.code)); }
    void operator()(const ANSIAction::EraseLine& a) const { s.eraseLine(saturate(a.code)); }
    void operator()(const ANSIAction::EraseChars& a) const { s.eraseChars(saturate(a.count)); }
    void operator()(const ANSIAction::InsertChars& a) const { s.insertChars(saturate(a.count)); }
    void operator()(const ANSIAction::DeleteChars& a) const { s.deleteChars(saturate(a.count)); }
    void operator()(const ANSIAction::InsertLines& a) const { s.insertLines(saturate(a.count)); }
    void operator()(const ANSIAction::DeleteLines& a) const { s.deleteLines(saturate(a.count)); }
    void operator()(const ANSIAction::ScrollUp& a) const { s.scrollUp(saturate(a.count)); }
    void operator()(const ANSIAction::ScrollDown& a) const { s.scrollDown(saturate(a.count)); }
    void operator()(const ANSIAction::SetScrollRegion& a) const { s.setScrollRegionAndHome(a.top, a.bottom); }
    void operator()(const ANSIAction::RepeatLastChar& a) const { s.repeatLastChar(saturate(a.count)); }

    // Modes and replies
    void operator()(const ANSIAction::SetMode& a) const { s.setMode(a.isPrivate, a.params, a.enabled); }
    void operator()(const ANSIAction::RequestMode& a) const { s.requestMode(a.isPrivate, a.mode); }
    void operator()(const ANSIAction::CtermMode& a) const { s.setCtermMode(a.params, a.enabled); }
    void operator()(const ANSIAction::ApplicationKeypad& a) const
    {
        TerminalModes modes = s.modes_;
        modes.applicationKeypad = a.enabled;
        s.setModes(modes);
    }
    void operator()(const ANSIAction::DeviceStatusReport& a) const { s.deviceStatusReport(a.code); }
    void operator()(const ANSIAction::WindowReport& a) const { s.windowReport(a.code); }
    void operator()(const ANSIAction::PrimaryDeviceAttributes&) const
    {
        s.queueHostResponse(HostResponse::primaryDeviceAttributes());
    }
    void operator()(const ANSIAction::SecondaryDeviceAttributes&) const
    {
        s.queueHostResponse(HostResponse::secondaryDeviceAttributes());
    }
    void operator()(const ANSIAction::CtermDeviceAttributes&) const
    {
        s.queueHostResponse(HostResponse::ctermDeviceAttributes(s.supportsKeyReports_));
    }

    // Pictures and resets
    void operator()(const ANSIAction::Sixel& a) const { s.handleSixel(a.params, a.data); }
    void operator()(const ANSIAction::SoftReset&) const { s.softReset(); }
    void operator()(const ANSIAction::FullReset&) const { s.fullReset(); }

    // Board commands and APC payloads are the terminal session's; tab stops are fixed.
    void operator()(const ANSIAction::TavrenCommand&) const { }
    void operator()(const ANSIAction::Apc&) const { }
    void operator()(const ANSIAction::TabClear&) const { }
    void operator()(const ANSIAction::SetTabStop&) const { }
};

namespace {

// The position of a payload type among the action kinds, for a switch on the kind.
template <typename T, typename Variant> struct KindIndex;
template <typename T, typename... Kinds> struct KindIndex<T, std::variant<Kinds...>> {
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = { std::is_same_v<T, Kinds>... };
        std::size_t index = 0;
        while (!matches[index])
            ++index;
        return index;
    }();
};
template <typename T> constexpr std::size_t kindIndex = KindIndex<T, ANSIAction::Value>::value;

// True when every character is below U+0300, where each one takes a single cell; an OR over the text
// rather than a test per character.  Characters whose OR reaches U+0300 are left to the exact test.
bool allBelowCombining(std::u32string_view text)
{
    char32_t any = 0;
    for (char32_t c : text)
        any |= c;
    return any < 0x300;
}

} // namespace

// Where setCursorPosition(zeroBased(row), zeroBased(col)) puts the cursor, with the host's 64-bit values
// clamped once, to the rows of the grid or (in origin mode) of the region and to the columns.
inline void ANSIScreen::placeCursor(std::int64_t row, std::int64_t col)
{
    wrapPending_ = false;
    const int top = originMode_ ? scrollTop_ : 0;
    const int rows = originMode_ ? scrollBottom_ - scrollTop_ + 1 : height_;
    cursorRow_ = top + static_cast<int>(std::clamp<std::int64_t>(row, 1, rows)) - 1;
    cursorCol_ = static_cast<int>(std::clamp<std::int64_t>(col, 1, width_)) - 1;
}

namespace {

// The actions from `i` on begin with four colour changes, cursor positions or printed characters, a
// printed one among the first two: a run long enough to repay setting up writeCells.
bool leadsCellRun(const std::vector<ANSIAction>& actions, std::size_t i)
{
    constexpr std::size_t shortest = 4;
    if (actions.size() - i < shortest)
        return false;
    auto inRun = [](std::size_t kind) {
        return kind
            == kindIndex<ANSIAction::
                    Print> || kind == kindIndex<ANSIAction::Sgr> || kind == kindIndex<ANSIAction::CursorPosition>;
    };
    for (std::size_t k = i; k < i + shortest; ++k) {
        if (!inRun(actions[k].value().index()))
            return false;
    }
    return actions[i].is<ANSIAction::Print>() || actions[i + 1].is<ANSIAction::Print>();
}

} // namespace

// The action is a printed character that writeLoneCharacter has written.
inline bool ANSIScreen::writesLoneCharacter(const ANSIAction& action)
{
    const auto* print = std::get_if<ANSIAction::Print>(&action.value());
    return print != nullptr && writeLoneCharacter(print->character);
}

// Colour changes, cursor positions and lone printed characters, for as long as they come one after another
// (most of a full-screen redraw or of cursor-addressed output): the attributes and the cursor stay in
// locals, a colour change goes through SgrEffects, a character is two stores, and each row written is made
// writable, marked damaged and told what changed once for the whole stretch (openWrittenRow).  Returns the
// index of the first action left, which the general loop then takes: any other kind, a character that
// would not go straight into the next cell as writeLoneCharacter puts it, or one in a row with zero-width
// marks.  None of the three kinds changes the selection, the character sets or a row but through this
// writer, so what canWriteStraight asks is asked once, but for the pending wrap and the cursor row.
std::size_t ANSIScreen::writeCells(const std::vector<ANSIAction>& actions, std::size_t first)
{
    if (selection_ || translatesText())
        return first;
    if (writtenRows_.size() != static_cast<std::size_t>(height_)) {
        writtenRows_.assign(static_cast<std::size_t>(height_), WrittenRow {});
        openedRows_.reserve(static_cast<std::size_t>(height_));
    }
    const SgrEffects& effects = SgrEffects::table();
    const bool everyCharacterNarrow = profile_ == TerminalProfile::bbsClassic;
    const int top = originMode_ ? scrollTop_ : 0;
    const int rows = originMode_ ? scrollBottom_ - scrollTop_ + 1 : height_;
    const int width = width_;
    WrittenRow* const written = writtenRows_.data();
    PackedAttributes attributes = PackedAttributes::of(currentAttributes_);
    int row = cursorRow_;
    int col = cursorCol_;
    bool placed = false; // a cursor position came, which ends a pending wrap
    bool straight = !wrapPending_ && cursorRowInGrid();
    char32_t lastChar = lastPrintedChar_;
    int lastRow = lastCellRow_;
    int lastCol = lastCellCol_;
    const std::size_t count = actions.size();
    std::size_t i = first;
    for (; i < count; ++i) {
        const ANSIAction::Value& value = actions[i].value();
        const std::size_t kind = value.index();
        if (kind == kindIndex<ANSIAction::Print>) {
            const char32_t c = std::get_if<ANSIAction::Print>(&value)->character;
            if (!straight || col + 1 >= width || (!everyCharacterNarrow && !isSingleCell(c)))
                break;
            WrittenRow& target = written[row];
            if (target.cells == nullptr && !openWrittenRow(row))
                break;
            writeTextCell(target.cells + col, c, attributes);
            target.from = std::min(target.from, col);
            target.to = std::max(target.to, col + 1);
            lastChar = c;
            lastRow = row;
            lastCol = col;
            ++col;
        } else if (kind == kindIndex<ANSIAction::CursorPosition>) {
            // As placeCursor.
            const auto* position = std::get_if<ANSIAction::CursorPosition>(&value);
            row = top + static_cast<int>(std::clamp<std::int64_t>(position->row, 1, rows)) - 1;
            col = static_cast<int>(std::clamp<std::int64_t>(position->col, 1, width)) - 1;
            placed = true;
            straight = cursorRowInGridAt(row);
        } else if (kind == kindIndex<ANSIAction::Sgr>) {
            const auto* sgr = std::get_if<ANSIAction::Sgr>(&value);
            const std::uint16_t* values = sgr->params.narrowValues();
            if (values == nullptr || sgr->separators.hasColons()
                || !effects.apply(attributes, values, sgr->params.size())) {
                attributes.storeTo(currentAttributes_);
                applySGR(sgr->params, sgr->separators);
                attributes = PackedAttributes::of(currentAttributes_);
            }
        } else {
            break;
        }
    }
    closeWrittenRows();
    attributes.storeTo(currentAttributes_);
    cursorRow_ = row;
    cursorCol_ = col;
    if (placed)
        wrapPending_ = false;
    lastPrintedChar_ = lastChar;
    lastCellRow_ = lastRow;
    lastCellCol_ = lastCol;
    return i;
}

// A row with zero-width marks is not opened: finishedWriting would drop the marks of every column between
// the first and the last written, not only of the written ones.
bool ANSIScreen::openWrittenRow(int row)
{
    ScreenRow& screenRow = rows_[ringIndex(row)];
    if (screenRow.hasMarks())
        return false;
    damage_->mark(row);
    WrittenRow& written = writtenRows_[static_cast<std::size_t>(row)];
    written.cells = screenRow.cellsForWriting();
    written.from = width_;
    written.to = 0;
    openedRows_.push_back(row);
    return true;
}

void ANSIScreen::closeWrittenRows()
{
    for (int row : openedRows_) {
        WrittenRow& written = writtenRows_[static_cast<std::size_t>(row)];
        rows_[ringIndex(row)].finishedWriting(written.from, written.to);
        written.cells = nullptr;
    }
    openedRows_.clear();
}

void ANSIScreen::processActions(const std::vector<ANSIAction>& actions)
{
    const std::uint32_t sixelIDBefore = nextSixelID_;
    {
        Batch announcement(*this);
        const std::size_t count = actions.size();
        // Text, cursor positions and colours make up most streams: they skip the general dispatch.
        for (std::size_t i = 0; i < count;) {
            const ANSIAction::Value& value = actions[i].value();
            switch (value.index()) {
            case kindIndex<ANSIAction::PrintRun>:
                if (printRunsEnabled_) {
                    const auto* run = std::get_if<ANSIAction::PrintRun>(&value);
                    writeCharacters(run->text(), run->belowCombining);
                    ++i;
                    continue;
                }
                break;
            case kindIndex<ANSIAction::Print>:
                if (!printRunsEnabled_)
                    break;
                if (!leadsCellRun(actions, i)) {
                    // One cell alone costs less without setting up the run.
                } else if (const std::size_t next = writeCells(actions, i); next != i) {
                    i = next;
                    continue;
                }
                if (writeLoneCharacter(std::get_if<ANSIAction::Print>(&value)->character)) {
                    ++i;
                    continue;
                }
                if (const std::size_t next = writePrintRun(actions, i); next != i) {
                    i = next;
                    continue;
                }
                break;
            case kindIndex<ANSIAction::CursorPosition>: {
                const auto* position = std::get_if<ANSIAction::CursorPosition>(&value);
                if (!printRunsEnabled_) {
                    setCursorPosition(zeroBased(position->row), zeroBased(position->col));
                    ++i;
                    continue;
                }
                if (leadsCellRun(actions, i)) {
                    if (const std::size_t next = writeCells(actions, i); next != i) {
                        i = next;
                        continue;
                    }
                }
                placeCursor(position->row, position->col);
                ++i;
                // A cursor-addressing program most often writes one cell where it moved to.
                if (i < count && writesLoneCharacter(actions[i]))
                    ++i;
                continue;
            }
            case kindIndex<ANSIAction::Sgr>: {
                if (printRunsEnabled_ && leadsCellRun(actions, i)) {
                    if (const std::size_t next = writeCells(actions, i); next != i) {
                        i = next;
                        continue;
                    }
                }
                const auto* sgr = std::get_if<ANSIAction::Sgr>(&value);
                applySGR(sgr->params, sgr->separators);
                ++i;
                // Colour changes as often come one per cell.
                if (printRunsEnabled_ && i < count && writesLoneCharacter(actions[i]))
                    ++i;
                continue;
            }
            default:
                break;
            }
            processAction(actions[i++]);
        }
        clampCursor();
    }
    // A stored picture is drawn from an image the view builds on its own time; a second redraw on a later
    // turn picks it up.
    if (nextSixelID_ != sixelIDBefore)
        requestDeferredAnnouncement();
}

// A pending wrap, a selection, a cursor outside the grid or a character set that changes text leave
// every character to writeCharacter.
bool ANSIScreen::canWriteStraight() const
{
    return !wrapPending_ && !selection_ && cursorRowInGrid() && !translatesText();
}

// Writes the printed characters from `first` on straight into the cursor row for as long as each one
// would land in the next cell without wrapping first, and returns the index of the first action left.
// A character that is not single-cell under `modern` ends the run; the ordinary path takes it from there.
std::size_t ANSIScreen::writePrintRun(const std::vector<ANSIAction>& actions, std::size_t first)
{
    const std::size_t count = actions.size();
    std::size_t i = first;
    if (!canWriteStraight())
        return i;
    const bool everyCharacterNarrow = profile_ == TerminalProfile::bbsClassic;
    const int firstCol = cursorCol_;
    ScreenCell* cells = nullptr;
    while (i < count) {
        const auto* print = actions[i].get<ANSIAction::Print>();
        if (print == nullptr)
            break;
        const char32_t c = print->character;
        if (!everyCharacterNarrow && !isSingleCell(c))
            break;
        if (cells == nullptr)
            cells = mutableRow(cursorRow_).cellsForWriting();
        cells[cursorCol_] = ScreenCell { c, currentAttributes_, 0 };
        lastPrintedChar_ = c;
        ++i;
        if (++cursorCol_ >= width_) {
            wrapPending_ = true;
            cursorCol_ = width_ - 1;
            break;
        }
    }
    if (cells != nullptr) {
        int end = wrapPending_ ? width_ : cursorCol_;
        rows_[ringIndex(cursorRow_)].finishedWriting(firstCol, end);
        lastCellRow_ = cursorRow_;
        lastCellCol_ = end - 1;
    }
    return i;
}

// One printed character (a cell between cursor moves or colour changes, most often), when it lands in
// the next cell without wrapping: written as writePrintRun would, without its loop.
bool ANSIScreen::writeLoneCharacter(char32_t c)
{
    const int col = cursorCol_;
    if (col + 1 >= width_ || !canWriteStraight()
        || (profile_ != TerminalProfile::bbsClassic && !isSingleCell(c)))
        return false;
    ScreenRow& row = mutableRow(cursorRow_);
    writeTextCells(row.cellsForWriting() + col, &c, 1, currentAttributes_);
    row.finishedWriting(col, col + 1);
    lastPrintedChar_ = c;
    lastCellRow_ = cursorRow_;
    lastCellCol_ = col;
    cursorCol_ = col + 1;
    return true;
}

void ANSIScreen::writeCharacters(std::u32string_view text, bool belowCombining)
{
    std::size_t done = 0;
    while (done < text.size()) {
        done += writeStraight(text.substr(done), belowCombining);
        if (done < text.size())
            writeCharacter(text[done++]);
    }
}

// The characters of the text that go straight into the cursor row, as in writePrintRun; returns how
// many were written.
std::size_t ANSIScreen::writeStraight(std::u32string_view text, bool belowCombining)
{
    if (!canWriteStraight())
        return 0;
    const bool everyCharacterNarrow = profile_ == TerminalProfile::bbsClassic;
    const int firstCol = cursorCol_;
    std::size_t room = static_cast<std::size_t>(width_ - cursorCol_);
    const std::size_t limit = std::min(text.size(), room);
    std::size_t n = limit;
    if (!everyCharacterNarrow && !belowCombining && !allBelowCombining(text.substr(0, limit))) {
        n = 0;
        while (n < limit && isSingleCell(text[n]))
            ++n;
    }
    if (n == 0)
        return 0;
    ScreenRow& row = mutableRow(cursorRow_);
    ScreenCell* cells = row.cellsForWriting() + cursorCol_;
    writeTextCells(cells, text.data(), n, currentAttributes_);
    row.finishedWriting(firstCol, firstCol + static_cast<int>(n));
    lastPrintedChar_ = text[n - 1];
    lastCellRow_ = cursorRow_;
    lastCellCol_ = firstCol + static_cast<int>(n) - 1;
    cursorCol_ += static_cast<int>(n);
    if (cursorCol_ >= width_) {
        wrapPending_ = true;
        cursorCol_ = width_ - 1;
    }
    return n;
}

void ANSIScreen::processAction(const ANSIAction& action)
{
    std::visit(ActionDispatch { *this }, action.value());
}

void ANSIScreen::executeControl(std::uint8_t byte)
{
    switch (byte) {
    case 0x08:
        backspace();
        break;
    case 0x09:
        tab();
        break;
    case 0x0A:
    case 0x0B:
        lineFeed();
        break;
    case 0x0C:
        formFeed();
        break;
    case 0x0D:
        carriageReturn();
        break;
    case 0x0E:
    case 0x0F:
        shiftCharset(byte == 0x0E);
        break;
    default:
        break; // BEL, NUL and the rest do nothing
    }
}

// Boards clear the screen with FF; elsewhere it is a line feed.
void ANSIScreen::formFeed()
{
    if (profile_ == TerminalProfile::bbsClassic) {
        eraseDisplay(2);
        setCursorPosition(0, 0);
    } else {
        lineFeed();
    }
}

// DECSTBM homes the cursor even when the region is refused.
void ANSIScreen::setScrollRegionAndHome(std::int64_t top, std::int64_t bottom)
{
    setScrollRegion(saturate(top), bottom == 0 ? height_ : saturate(bottom));
    setCursorPosition(0, 0);
}

} // namespace tavren
