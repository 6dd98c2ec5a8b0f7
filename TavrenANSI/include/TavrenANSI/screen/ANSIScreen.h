#pragma once

#include "TavrenANSI/parser/ANSIAction.h"
#include "TavrenANSI/screen/CellGrid.h"
#include "TavrenANSI/screen/CursorStyle.h"
#include "TavrenANSI/screen/RowDamage.h"
#include "TavrenANSI/screen/RowRing.h"
#include "TavrenANSI/screen/ScreenBuffer.h"
#include "TavrenANSI/screen/ScreenCell.h"
#include "TavrenANSI/screen/ScreenRow.h"
#include "TavrenANSI/screen/ScreenSelection.h"
#include "TavrenANSI/screen/ScreenSnapshot.h"
#include "TavrenANSI/screen/TerminalModes.h"
#include "TavrenANSI/screen/TerminalProfile.h"
#include "TavrenANSI/screen/TextAttributes.h"
#include "TavrenANSI/sixel/SixelPicture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavren {

// The state of one terminal: the grid, the cursor, the scroll region, the scrollback, the alternate
// buffer, the modes, the stored pictures, the user's selection and search, and the replies waiting for
// the host.  Used on one thread.  Coordinates are 0-based; scroll margins are inclusive.
//
// Observers subscribe to changes of the published fields.  Outside a batch every assignment of a
// published field is announced at once; inside a batch (batch()) the assignments are collected and the
// batch's end makes one announcement that names them all.  The grid and the cursor change silently:
// the batch's announcement is what tells a view to redraw, and damage() tells it which rows changed
// since the previous announcement.
//
// The operations are grouped by family in ANSIScreen*.cpp; other families extend the class the same way.
class ANSIScreen {
    struct Notifier;

public:
    using CellPosition = tavren::CellPosition;
    using TextSelection = tavren::TextSelection;
    using SearchMatch = tavren::SearchMatch;
    using Snapshot = ScreenSnapshot;
    using Rows = RowRing::View;

    struct Backdrop {
        std::uint32_t top = 0;
        std::uint32_t bottom = 0;
        bool operator==(const Backdrop&) const = default;
    };

    struct CellPixels {
        int width = 0;
        int height = 0;
        bool operator==(const CellPixels&) const = default;
    };

    // The published fields, as bits of Change::fields; `contents` stands for the silent ones (grid,
    // cursor, scrollback) and is set by every batch.
    enum class Field : std::uint32_t {
        width = 1u << 0,
        height = 1u << 1,
        cursorVisible = 1u << 2,
        cursorStyle = 1u << 3,
        originMode = 1u << 4,
        scrollOffset = 1u << 5,
        hasNewOutputBelow = 1u << 6,
        modes = 1u << 7,
        backdrop = 1u << 8,
        profile = 1u << 9,
        selection = 1u << 10,
        isFindBarVisible = 1u << 11,
        searchQuery = 1u << 12,
        searchMatches = 1u << 13,
        currentMatchIndex = 1u << 14,
        pendingHostResponses = 1u << 15,
        contents = 1u << 16,
    };

    struct Change {
        std::uint32_t fields = 0;
        bool contains(Field field) const { return (fields & static_cast<std::uint32_t>(field)) != 0; }
    };

    using Observer = std::function<void(const Change&)>;
    // Runs the given work later on the screen's thread (the owner's event loop).
    using DeferredScheduler = std::function<void(std::function<void()>)>;

    // Ends its subscription when destroyed or reset; may outlive the screen.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();
        void reset();

    private:
        friend class ANSIScreen;
        Subscription(std::weak_ptr<Notifier> notifier, std::uint64_t id);
        std::weak_ptr<Notifier> notifier_;
        std::uint64_t id_ = 0;
    };

    // Collects announcements until it is destroyed; batches nest, and the outermost one announces.
    class [[nodiscard]] Batch {
    public:
        explicit Batch(ANSIScreen& screen);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ANSIScreen& screen_;
    };

    ANSIScreen(int width, int height, int maxScrollback, TerminalProfile profile = defaultTerminalProfile);
    ~ANSIScreen();
    ANSIScreen(const ANSIScreen&) = delete;
    ANSIScreen& operator=(const ANSIScreen&) = delete;

    // --- Observation -------------------------------------------------------------------------------
    [[nodiscard]] Subscription subscribe(Observer observer);
    Batch batch() { return Batch(*this); }
    // Announces `contents` now; used where a coming change must be announced outside a batch.
    void announceChange();
    void setDeferredScheduler(DeferredScheduler scheduler);
    // Asks the owner to announce one more change later; the work does nothing once the screen is gone.
    // Without a scheduler there is no later, and nothing happens.
    void requestDeferredAnnouncement();
    const RowDamage& damage() const;

    // --- Fields --------------------------------------------------------------------------------------
    int width() const { return width_; }
    int height() const { return height_; }
    // The live grid, top row first: `height` rows of `width` cells.  Views and row references stay valid
    // until the screen next changes; copy a ScreenRow (cheap, shared) to keep it longer.
    Rows cells() const { return rows_.view(scrollbackCount(), static_cast<std::size_t>(height_)); }
    const ScreenRow& row(int screenRow) const
    {
        return rows_[scrollbackCount() + static_cast<std::size_t>(screenRow)];
    }
    int cursorRow() const { return cursorRow_; }
    int cursorCol() const { return cursorCol_; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible);
    CursorStyle cursorStyle() const { return cursorStyle_; }
    void setCursorStyle(CursorStyle style);
    bool originMode() const { return originMode_; }
    void setOriginMode(bool on);
    const TextAttributes& currentAttributes() const { return currentAttributes_; }
    void setCurrentAttributes(const TextAttributes& attributes) { currentAttributes_ = attributes; }
    // Rows that scrolled off the top, oldest first, each as wide as it was when it left.
    Rows scrollback() const { return rows_.view(0, scrollbackCount()); }
    std::size_t scrollbackCount() const { return rows_.size() - static_cast<std::size_t>(height_); }
    int maxScrollback() const { return maxScrollback_; }
    void setMaxScrollback(int rows) { maxScrollback_ = rows; }
    int scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(int offset);
    bool hasNewOutputBelow() const { return hasNewOutputBelow_; }
    void setHasNewOutputBelow(bool on);
    int savedCursorRow() const { return savedCursorRow_; }
    int savedCursorCol() const { return savedCursorCol_; }
    const TextAttributes& savedAttributes() const { return savedAttributes_; }
    const TerminalModes& modes() const { return modes_; }
    void setModes(const TerminalModes& modes);
    const std::optional<Backdrop>& backdrop() const { return backdrop_; }
    void setBackdrop(std::optional<Backdrop> backdrop);
    TerminalProfile profile() const { return profile_; }
    void setProfile(TerminalProfile profile);
    const std::optional<ScreenBuffer>& inactiveBuffer() const { return inactiveBuffer_; }
    int scrollTop() const { return scrollTop_; }
    int scrollBottom() const { return scrollBottom_; }
    bool wrapPending() const { return wrapPending_; }
    char32_t lastPrintedChar() const { return lastPrintedChar_; }
    const std::unordered_map<std::uint32_t, std::shared_ptr<const SixelPicture>>& sixelImages() const
    {
        return sixelImages_;
    }
    std::uint32_t nextSixelID() const { return nextSixelID_; }
    const std::vector<std::uint32_t>& sixelRegisters() const { return sixelRegisters_; }
    bool scrollbackMayHoldImages() const { return scrollbackMayHoldImages_; }
    int resizePushedRows() const { return resizePushedRows_; }
    bool supportsKeyReports() const { return supportsKeyReports_; }
    void setSupportsKeyReports(bool on) { supportsKeyReports_ = on; }
    bool opensClubChat() const { return opensClubChat_; }
    void setOpensClubChat(bool on) { opensClubChat_ = on; }
    bool fitsWideScreen() const { return fitsWideScreen_; }
    void setFitsWideScreen(bool on) { fitsWideScreen_ = on; }
    bool supportsNativePictures() const { return supportsNativePictures_; }
    void setSupportsNativePictures(bool on) { supportsNativePictures_ = on; }
    const std::optional<CellPixels>& nativeCellPixels() const { return nativeCellPixels_; }
    // A new size while native pictures are on tells the host the cell size (ESC [ 6 ; h ; w t).
    void setNativeCellPixels(std::optional<CellPixels> pixels);
    const std::optional<TextSelection>& selection() const { return selection_; }
    void setSelection(std::optional<TextSelection> selection);
    bool isFindBarVisible() const { return isFindBarVisible_; }
    void setFindBarVisible(bool visible);
    const std::string& searchQuery() const { return searchQuery_; }
    void setSearchQuery(std::string query);
    const std::vector<SearchMatch>& searchMatches() const { return searchMatches_; }
    const std::optional<int>& currentMatchIndex() const { return currentMatchIndex_; }
    const std::vector<std::string>& pendingHostResponses() const { return pendingHostResponses_; }

    // The size of one cell in pixels as told to the host.
    CellPixels cellPixelSize() const;

    // --- Cursor (ANSIScreenCursor.cpp) ----------------------------------------------------------------
    // Counts of 0 or less move nothing; large counts saturate.
    void clampCursor();
    void backspace();
    void tab();
    void carriageReturn();
    void lineFeed();
    void bell() { }
    void setCursorPosition(int row, int col); // 0-based; relative to the region in origin mode
    void moveCursorUp(int count);
    void moveCursorDown(int count);
    void moveCursorForward(int count);
    void moveCursorBack(int count);
    void setCursorColumn(int column); // 1-based
    void setCursorRow(int row); // 1-based, never relative to the region
    void cursorNextLine(int count);
    void cursorPrevLine(int count);
    void saveCursor();
    void restoreCursor();

    // --- Writing (ANSIScreenWriting.cpp) --------------------------------------------------------------
    // Under `modern` the character is first read in the shifted-in character set (DEC line drawing
    // turns `q` into U+2500), and a zero-width one joins the cell written last instead of taking a cell.
    void writeCharacter(char32_t c);
    void repeatLastChar(int count);
    // ESC ( F and its kin: the set named by `final` goes into G0 ... G3; SO and SI shift G1 and G0 in.
    // Only `modern` reads text through them ('0' DEC line drawing; anything else is ASCII).
    void designateCharset(int slot, std::uint8_t final);
    void shiftCharset(bool shiftOut);

    // --- Erasing and editing (ANSIScreenErasing.cpp, ANSIScreenEditing.cpp) ---------------------------
    void eraseDisplay(int mode);
    void eraseLine(int mode);
    void eraseChars(int count);
    void insertChars(int count);
    void deleteChars(int count);
    void insertLines(int count);
    void deleteLines(int count);

    // --- Scrolling (ANSIScreenScrolling.cpp) -----------------------------------------------------------
    void scrollUp();
    void scrollDown();
    // `count` single steps, with the result of the slow form, in time bounded by the screen's size.
    void scrollUp(int count);
    void scrollDown(int count);
    void setScrollRegion(int top, int bottom); // 1-based
    void resetScrollRegion();

    // The count forms of scrolling and repeating skip work whose outcome is already known; off, they
    // take every single step.  Tests compare the two.
    void setShortcutsEnabled(bool enabled) { shortcutsEnabled_ = enabled; }
    // Rows going into the scrollback keep only the cells written (ScreenRow::keepWrittenCells), which
    // reads the same; off, they stay whole.  Tests compare the two.
    void setScrollbackRowsCut(bool cut) { scrollbackRowsCut_ = cut; }

    // --- Applying actions and SGR (ANSIScreenActions.cpp, ANSIScreenSGR.cpp) ---------------------------
    // Applies the actions in order, puts the cursor back inside the grid and makes one announcement.
    // A batch that stored a picture asks for one more announcement later (requestDeferredAnnouncement).
    void processActions(const std::vector<ANSIAction>& actions);
    void processAction(const ANSIAction& action);
    // Changes the current attributes by one SGR sequence.
    void applySGR(const ANSIParams& params, const ANSISeparators& separators);
    // A run of printed characters is written into its row in one step, with the result of one
    // writeCharacter per character, and so is a cursor position with the character written there; off,
    // every character takes that step and every position setCursorPosition.  Tests compare the two.
    void setPrintRunsEnabled(bool enabled) { printRunsEnabled_ = enabled; }
    // The characters of a run, in order, with the result of one writeCharacter each.  `belowCombining`
    // promises that every character is below U+0300 (as a parser's run can tell), sparing the check.
    void writeCharacters(std::u32string_view text, bool belowCombining = false);

    // --- Modes and host replies (ANSIScreenModes.cpp, ANSIScreenReports.cpp) ---------------------------
    // Sets or resets each mode of the list in order; unknown modes are ignored.
    void setMode(bool isPrivate, const ANSIParams& params, bool enabled);
    // The DECRQM value of a mode: 1 set, 2 reset, 0 not recognised.
    int modeValue(bool isPrivate, std::int64_t mode) const;
    void setCursorStyle(int code); // DECSCUSR code
    // The CTerm key-report modes (CSI = ... h/l).
    void setCtermMode(const ANSIParams& params, bool enabled);
    // Queries whose answers are queued for the host.
    void requestMode(bool isPrivate, std::int64_t mode);
    void deviceStatusReport(std::int64_t code);
    void windowReport(std::int64_t code);
    // The queued replies, in order; the queue is left empty.
    std::vector<std::string> drainHostResponses();
    // A new connection starts with the input modes of a fresh terminal and the cursor shown.
    void resetInputModesForNewConnection();

    // --- Sixel pictures (ANSIScreenSixel.cpp) ----------------------------------------------------------
    // A stored picture with the pixel size of its cells.
    struct StoredSixelPicture {
        std::shared_ptr<const SixelPicture> picture;
        int cellWidth = 0;
        int cellHeight = 0;
    };

    // Most pixels that the stored pictures may hold together: 256 MiB of RGBA.
    static constexpr std::size_t defaultSixelPixelBudget = std::size_t(64) * 1024 * 1024;
    // More stored pictures than this make the screen drop the ones no cell shows.
    static constexpr std::size_t sixelPruneCount = 32;

    // Decodes one sixel picture, stores it and marks the cells it covers from the cursor on.
    void handleSixel(const ANSIParams& params, std::span<const std::uint8_t> data);
    // Drops the pictures that no cell of the grid, the saved buffer or the scrollback shows.
    void pruneSixelImages();
    // None for an unknown or dropped picture.
    std::optional<StoredSixelPicture> sixelPicture(std::uint32_t id) const;
    // Past the budget the oldest pictures are dropped; their cells then show nothing.
    std::size_t sixelPixelBudget() const { return sixelPixelBudget_; }
    void setSixelPixelBudget(std::size_t pixels);
    std::size_t sixelStoredPixels() const { return sixelStoredPixels_; }

    // --- Buffers, resize and reset (ANSIScreenBuffers.cpp) ---------------------------------------------
    // The current grid, cursors, attributes, region and pending wrap; the rows are shared, not copied.
    ScreenBuffer saveBuffer() const;
    // Makes a saved buffer current, fitted to the current size; the saved cursor is taken as it is.
    void restoreBuffer(const ScreenBuffer& buffer);
    // Rows cut or padded with blanks to `width`, then cut or padded with blank rows to `height`.
    static std::vector<ScreenRow> fittedRows(std::vector<ScreenRow> rows, int width, int height);
    // Entering while in the alternate screen, or leaving without a saved primary buffer, does nothing.
    void enterAlternateScreen();
    void exitAlternateScreen();
    // Rows are never re-wrapped.  A height shrink pushes the rows above the cursor into the scrollback
    // as far as needed, and a later growth pulls back those that no real scroll has buried since.
    void resize(int newWidth, int newHeight);
    void softReset(); // DECSTR
    void fullReset(); // RIS
    // Clears the grid and the user-side state; keeps the scrollback, the modes and the buffer state.
    void reset();
    Snapshot snapshot() const;

    // --- Scrollback view, selection and search (ANSIScreenView.cpp, ANSIScreenSearch.cpp) --------------
    // Buffer rows: the scrollback's rows, oldest first, then the live grid's.
    bool isScrolledBack() const { return scrollOffset_ > 0; }
    void userScrollUp(int lines);
    void userScrollDown(int lines);
    void scrollToBottom();
    // The rows the view shows: the live grid, or a window of scrollback and grid (fewer than `height`
    // rows when the scrollback runs out).  Scrollback rows keep their own widths.
    Rows displayRows() const;
    int displayRowToBufferRow(int displayRow) const;
    std::optional<int> bufferRowToDisplayRow(int bufferRow) const;
    int totalBufferRows() const;
    // Null outside the buffer; valid until the screen next changes.
    const ScreenRow* bufferRow(int index) const;
    // UTF-8, lines joined with LF, trailing spaces and trailing empty lines left out.
    std::string selectedText() const;
    // Selects the word, or the run of blanks, around a position; a word ends only at blanks and NULs.
    void selectWord(CellPosition position);
    void clearSelection();
    void showFindBar();
    // Case-insensitive through lowercasing, canonically equivalent forms match; columns and lengths of
    // the matches are counted in cells.
    void performSearch();
    void hideFindBar();
    void scrollToCurrentMatch();
    void nextMatch();
    void previousMatch();
    CellGrid snapshotGrid() const;
    // Resizes to the grid's size first when it differs, then homes the cursor.
    void load(const CellGrid& grid);

private:
    // Lets tests set the fields that only later operations (search) write.
    friend struct ANSIScreenTestAccess;

    // Observation
    void publish(Field field);
    void beginBatch();
    void endBatch();

    // Grid access for the operations: the mutable row also records the damage.
    std::size_t ringIndex(int screenRow) const
    {
        return scrollbackCount() + static_cast<std::size_t>(screenRow);
    }
    ScreenRow& mutableRow(int screenRow)
    {
        damage_->mark(screenRow);
        return rows_[ringIndex(screenRow)];
    }
    void markDamaged(int firstRow, int lastRow);
    bool cursorRowInGrid() const { return cursorRowInGridAt(cursorRow_); }
    bool cursorRowInGridAt(int row) const { return row >= 0 && row < height_; }
    ScreenCell blankCell() const { return ScreenCell { U' ', currentAttributes_, 0 }; }
    void blankRow(int screenRow);
    void blankRows(int firstRow, int lastRow);

    // Writing
    void clearSelectionIfContains(int row, int col);
    long long writeUntilRepeating(char32_t c, long long count);
    char32_t translateCharset(char32_t c) const;
    // The DEC line-drawing set is in use (modern profile only): printed characters go through its table.
    bool translatesText() const
    {
        return profile_ == TerminalProfile::modern && charsets_[shiftedOut_ ? 1 : 0] == '0';
    }
    void joinToPreviousCell(char32_t mark);
    // Where the next character may go straight into the row (see writePrintRun).
    bool canWriteStraight() const;
    std::size_t writeStraight(std::u32string_view text, bool belowCombining);

    // Erasing
    void eraseToEndOfLine();
    void eraseToStartOfLine();

    // Scrolling
    void scrollRegionUpOnce();
    void scrollPrimaryRegionUp(int top, int bottom);
    void rotateScreenRows(int firstRow, int lastRow, int count, bool down);
    ScreenRow takeBlankRow(ScreenRow recycled);
    void followDroppedScrollbackRows(long long count);
    void shiftSearchMatches(long long count);
    long long scrollStepsUntilRowsSettle() const;

    // Host replies
    void queueHostResponse(std::string reply);

    // Fields.
    int width_;
    int height_;
    RowRing rows_; // scrollback, then the `height_` rows of the grid
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    bool cursorVisible_ = true;
    CursorStyle cursorStyle_ = CursorStyle::blinkingBlock;
    bool originMode_ = false;
    TextAttributes currentAttributes_ = TextAttributes::defaults();
    int maxScrollback_;
    int scrollOffset_ = 0;
    bool hasNewOutputBelow_ = false;
    int savedCursorRow_ = 0;
    int savedCursorCol_ = 0;
    TextAttributes savedAttributes_ = TextAttributes::defaults();
    TerminalModes modes_;
    std::optional<Backdrop> backdrop_;
    TerminalProfile profile_ = defaultTerminalProfile;
    std::optional<ScreenBuffer> inactiveBuffer_;
    int scrollTop_ = 0;
    int scrollBottom_;
    bool wrapPending_ = false;
    char32_t lastPrintedChar_ = U' ';
    std::array<std::uint8_t, 4> charsets_ { 'B', 'B', 'B', 'B' }; // G0 ... G3 by their final bytes
    bool shiftedOut_ = false; // SO: G1 is in use
    // DECSC keeps the character sets with the cursor: a program that saves, draws a line-drawing box and
    // restores expects its text set back.
    std::array<std::uint8_t, 4> savedCharsets_ { 'B', 'B', 'B', 'B' };
    bool savedShiftedOut_ = false;
    int lastCellRow_ = -1; // the cell written last, which a zero-width character joins
    int lastCellCol_ = -1;
    std::unordered_map<std::uint32_t, std::shared_ptr<const SixelPicture>> sixelImages_;
    std::uint32_t nextSixelID_ = 1;
    std::vector<std::uint32_t> sixelRegisters_;
    bool scrollbackMayHoldImages_ = false;
    int resizePushedRows_ = 0;
    bool supportsKeyReports_ = false;
    bool opensClubChat_ = false;
    bool fitsWideScreen_ = false;
    bool supportsNativePictures_ = false;
    std::optional<CellPixels> nativeCellPixels_;
    std::optional<TextSelection> selection_;
    bool isFindBarVisible_ = false;
    std::string searchQuery_;
    std::vector<SearchMatch> searchMatches_;
    std::optional<int> currentMatchIndex_;
    std::vector<std::string> pendingHostResponses_;

    // Observation state.
    std::shared_ptr<Notifier> notifier_;
    RowDamage* damage_; // the notifier's, reached without a second indirection by every writer
    DeferredScheduler deferredScheduler_;
    int batchDepth_ = 0;
    std::uint32_t batchFields_ = 0;
    long long scrollSteps_ = 0; // single scroll-up steps so far; lets repeated writes see their period
    bool shortcutsEnabled_ = true;
    bool scrollbackRowsCut_ = true;

    // Private state of the families above, each in its own group.
    // (actions and SGR)
    struct ActionDispatch; // one handler per action kind, in ANSIScreenActions.cpp
    bool printRunsEnabled_ = true;
    std::size_t writeCells(const std::vector<ANSIAction>& actions, std::size_t first);
    // The rows writeCells writes into, by screen row: their cells once made writable, and the columns
    // written, [from, to).  Empty (no cells) outside writeCells; `openedRows_` lists those that are not.
    struct WrittenRow {
        ScreenCell* cells = nullptr;
        int from = 0;
        int to = 0;
    };
    std::vector<WrittenRow> writtenRows_;
    std::vector<int> openedRows_;
    bool openWrittenRow(int row);
    void closeWrittenRows();
    bool writeLoneCharacter(char32_t c);
    bool writesLoneCharacter(const ANSIAction& action);
    void placeCursor(std::int64_t row, std::int64_t col);
    std::size_t writePrintRun(const std::vector<ANSIAction>& actions, std::size_t first);
    void executeControl(std::uint8_t byte);
    void formFeed();
    void setScrollRegionAndHome(std::int64_t top, std::int64_t bottom);

    // (modes and host replies)
    void setPrivateMode(std::int64_t mode, bool enabled);
    void setAlternateScreenMode(bool enabled);
    void setAlternateScreenWithCursor(bool enabled);
    int privateModeValue(std::int64_t mode) const;

    // (sixel pictures)
    void placeSixelPixels(int pixelWidth, int pixelHeight, const std::vector<std::uint32_t>& pixels);
    std::vector<std::uint32_t> compositeUnderPicture(
        int firstRow, int firstCol, int cols, int rows, CellPixels cell) const;
    void copyTile(const CellImage& tile, std::vector<std::uint32_t>& buffer, int bufferWidth, int x0, int y0,
        CellPixels cell) const;
    std::uint32_t takeSixelID();
    void storeSixelPicture(std::uint32_t id, std::shared_ptr<const SixelPicture> picture);
    void eraseSixelPicture(std::uint32_t id);
    void keepSixelPixelBudget();
    void collectSixelIDs(const ScreenRow& row, std::vector<std::uint32_t>& ids) const;
    // Ids in the order they were stored, from `sixelOrderHead_` on; ids already erased are skipped.
    std::vector<std::uint32_t> sixelOrder_;
    std::size_t sixelOrderHead_ = 0;
    std::size_t sixelStoredPixels_ = 0;
    std::size_t sixelPixelBudget_ = defaultSixelPixelBudget;
    // Raised to twice the pictures a clean-up kept, so that a store full of shown pictures is not
    // rescanned for every new one.
    std::size_t sixelPruneAbove_ = sixelPruneCount;

    // (buffers, resize and reset)
    void replaceGridRows(std::vector<ScreenRow> rows);
    void shrinkHeight(int newWidth, int newHeight);
    void growHeight(int newWidth, int newHeight);
    void fitGridRows(int newWidth);
    void trimScrollbackToCap();

    // (scrollback view, selection and search)
    std::vector<SearchMatch> findMatches(const std::string& query) const;
    void selectMatchNearestToView();
};

} // namespace tavren
