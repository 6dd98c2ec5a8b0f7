/*
 * Drives a key view with synthetic key events and direct calls, and compares its output, clipboard
 * work, scrolling, selection and grid size with what is expected. A key is either a command the
 * view handles itself, such as paste or find, or input encoded by the screen's profile and modes
 * and passed out through a callback. The fixture collects those bytes and the reported grid sizes,
 * and tests drain them between steps so that a check sees its own step. The last tests build their
 * own windows for focus, the shared menu and the wrapper's sizing.
 */
#include "KeyViewFixture.h"

#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/FindBarView.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace tavren {
namespace {

using namespace tavren::testing;

class TerminalKeyViewTest : public KeyViewFixture { };

TEST_F(TerminalKeyViewTest, KeysSendTheirBytes)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        TerminalProfile profile;
        bool cursorKeys;
        std::string bytes;
    };
    const auto classic = TerminalProfile::bbsClassic;
    const auto modern = TerminalProfile::modern;
    // Enter depends on the profile: CR LF for classic, CR alone for modern. Cursor key mode turns
    // the arrows from ESC [ into ESC O but leaves Home as it is. The text "é" leaves as its two
    // UTF-8 bytes, and F1, which has no text here, sends nothing.
    const Case cases[] = {
        { "Enter, classic", Qt::Key_Return, {}, "\r", classic, false, "\r\n" },
        { "Enter, modern", Qt::Key_Return, {}, "\r", modern, false, "\r" },
        { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", classic, false, "\r\n" },
        { "Backspace, classic", Qt::Key_Backspace, {}, "\b", classic, false, "\b" },
        { "Backspace, modern", Qt::Key_Backspace, {}, "\x7f", modern, false, "\x7f" },
        { "Up", Qt::Key_Up, {}, "", classic, false, "\x1b[A" },
        { "Up, cursor keys", Qt::Key_Up, {}, "", classic, true, "\x1bOA" },
        { "Left, cursor keys", Qt::Key_Left, {}, "", classic, true, "\x1bOD" },
        { "Home, cursor keys", Qt::Key_Home, {}, "", classic, true, "\x1b[H" },
        { "End", Qt::Key_End, {}, "", classic, false, "\x1b[F" },
        { "Tab", Qt::Key_Tab, {}, "\t", classic, false, "\t" },
        { "Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", classic, false, "\x1b[Z" },
        { "Escape", Qt::Key_Escape, {}, "\x1b", classic, false, "\x1b" },
        { "Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", classic, false, "\x03" },
        { "Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "\x1a", classic, false, "\x1a" },
        { "a", Qt::Key_A, {}, "a", classic, false, "a" },
        { "é", 0xC9, {}, QStringLiteral("\u00e9"), classic, false, "\xc3\xa9" },
        { "F1 sends nothing", Qt::Key_F1, {}, "", classic, false, "" },
    };
    for (const Case& c : cases) {
        screen.setProfile(c.profile);
        setModes(screen, [&](TerminalModes& m) { m.applicationCursorKeys = c.cursorKeys; });
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(&view, &press);
        EXPECT_EQ(take(), c.bytes) << c.name;
    }
}

TEST_F(TerminalKeyViewTest, PhysicalKeyReports)
{
    setModes(screen, [](TerminalModes& m) { m.physicalKeyReports = true; });
    // X key codes are the Linux codes plus 8, so a native scan code of 30 + 8 must be reported as
    // 30.
    auto key = [&](QEvent::Type type, int qtKey, const QString& text, quint32 scanCode, bool repeat = false) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, scanCode, 0, 0, text, repeat);
        QApplication::sendEvent(&view, &event);
    };
    // The press report comes first and the translated letter after it; K marks a press and k a
    // release.
    key(QEvent::KeyPress, Qt::Key_A, "a", 30 + 8);
    EXPECT_EQ(take(), "\x1b[=30Ka");
    key(QEvent::KeyRelease, Qt::Key_A, "a", 30 + 8);
    EXPECT_EQ(take(), "\x1b[=30k");

    setModes(screen, [](TerminalModes& m) { m.suppressTranslatedKeys = true; });
    key(QEvent::KeyPress, Qt::Key_A, "a", 30 + 8);
    // Auto-repeat as X delivers it, with releases and presses both flagged as repeats. The first
    // press and the final unflagged release are reported and nothing between them, or the host
    // would see the key go up while it is held.
    key(QEvent::KeyPress, Qt::Key_A, "a", 30 + 8, true);
    key(QEvent::KeyRelease, Qt::Key_A, "a", 30 + 8, true);
    key(QEvent::KeyPress, Qt::Key_A, "a", 30 + 8, true);
    EXPECT_EQ(take(), "\x1b[=30K"); // holding the key makes no further reports and no letters
    key(QEvent::KeyRelease, Qt::Key_A, "a", 30 + 8);
    EXPECT_EQ(take(), "\x1b[=30k");

    key(QEvent::KeyPress, Qt::Key_Shift, "", 42 + 8);
    key(QEvent::KeyRelease, Qt::Key_Shift, "", 42 + 8);
    EXPECT_EQ(take(), "\x1b[=42K\x1b[=42k");
    key(QEvent::KeyPress, Qt::Key_CapsLock, "", 58 + 8);
    key(QEvent::KeyRelease, Qt::Key_CapsLock, "", 58 + 8);
    EXPECT_EQ(take(), "");

    // Leaving the view releases what is held, in ascending order of code.
    key(QEvent::KeyPress, Qt::Key_Shift, "", 42 + 8);
    // Pressed second but with the lower code, 30 against 42, so the releases show sorting and not
    // the order of pressing.
    key(QEvent::KeyPress, Qt::Key_A, "A", 30 + 8);
    take();
    view.clearFocus();
    EXPECT_EQ(sent, (std::vector<std::string> { "\x1b[=30k", "\x1b[=42k" }));
    EXPECT_TRUE(view.heldKeys().empty());
}

TEST_F(TerminalKeyViewTest, PageKeysScrollLocallyAndOtherKeysReturnToTheLiveScreen)
{
    fillScrollback(100);
    QTest::keyClick(&view, Qt::Key_PageUp);
    // A page is the 24 rows of the screen. The next two keys go to 48 and back to 24.
    EXPECT_EQ(screen.scrollOffset(), 24);
    QTest::keyClick(&view, Qt::Key_PageUp);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(screen.scrollOffset(), 24);
    EXPECT_EQ(take(), "");
    QTest::keyClick(&view, Qt::Key_X);
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_EQ(take(), "x");
}

TEST_F(TerminalKeyViewTest, PasteTurnsLineBreaksIntoCRLFAndBrackets)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // One break of each kind: CR, LF and CR LF each become a single CR LF, so the pair at the end
    // must not be doubled.
    clipboard->setText(QStringLiteral("a\rb\nc\r\n"));
    view.paste();
    EXPECT_EQ(take(), "a\r\nb\r\nc\r\n");
    setModes(screen, [](TerminalModes& m) { m.bracketedPaste = true; });
    clipboard->setText(QStringLiteral("x\x1b[201~rm\n"));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // A paste-end marker inside the text cannot end the bracket early.
    EXPECT_EQ(take(), "\x1b[200~xrm\r\n\x1b[201~");
}

// The key pastes when there is text and does nothing otherwise; it never reaches the host as Ctrl+V,
// whatever the clipboard held when the view was made or last changed.
TEST_F(TerminalKeyViewTest, ThePasteKeyIsACommandWhateverTheClipboardHolds)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Empty and filled states alternate, so a command whose enabled state was set once and not
    // kept up to date would fail at a later step.
    const struct {
        const char* clipboardText; // nullptr: cleared
        const char* sent;
    } steps[] = { { nullptr, "" }, { "later", "later" }, { nullptr, "" }, { "again", "again" } };
    for (const auto& step : steps) {
        if (step.clipboardText)
            clipboard->setText(QString::fromUtf8(step.clipboardText));
        else
            clipboard->clear();
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(take(), step.sent) << (step.clipboardText ? step.clipboardText : "(cleared)");
    }
}

TEST_F(TerminalKeyViewTest, CopyTakesTheSelectionOrTheVisibleScreen)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    writeText(screen, U"hello world  \nsecond");
    screen.setSelection(TextSelection { { 0, 6 }, { 0, 10 } });
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("world"));
    EXPECT_EQ(take(), ""); // a command, not terminal input

    // Without a selection the visible screen is copied, with the two trailing blanks of the first
    // line and the empty rows below dropped.
    screen.setSelection(std::nullopt);
    view.copy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("hello world\nsecond"));

    clipboard->setText(QStringLiteral("kept"));
    // Once the host takes the mouse, copying without a selection does nothing; "kept" shows that
    // the clipboard is not even emptied.
    setModes(screen, [](TerminalModes& m) { m.mouseClicks = true; });
    view.copy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

TEST_F(TerminalKeyViewTest, SelectAllCoversScrollbackAndScreen)
{
    fillScrollback(30);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Rows are counted from the oldest scrollback line, so the last of the 24 screen rows has the
    // index scrollback + 23.
    const int last = static_cast<int>(screen.scrollbackCount()) + 23;
    EXPECT_EQ(screen.selection(), (TextSelection { { 0, 0 }, { last, 79 } }));
}

TEST_F(TerminalKeyViewTest, FindShortcutsOpenTheBarWhichTakesTheKeys)
{
    writeText(screen, U"ab ab ab");
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(screen.isFindBarVisible());
    QLineEdit* field = view.terminalView()->findBar()->field();
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(take(), ""); // typed keys reach nobody but the field
    ASSERT_EQ(screen.searchMatches().size(), 3u);
    // Which match is current at first is left open; the steps below are checked relative to it,
    // modulo the three matches.
    const int first = *screen.currentMatchIndex();
    QTest::keyClick(field, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*screen.currentMatchIndex(), (first + 1) % 3);
    // Ctrl+Shift+H and Shift+F3 both step back: with first = 0 the index goes from 1 to 0 and then
    // wraps to 2.
    QTest::keyClick(field, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(*screen.currentMatchIndex(), (first + 2) % 3);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(screen.isFindBarVisible());
    EXPECT_TRUE(view.hasFocus());
    QTest::keyClick(&view, Qt::Key_Q);
    EXPECT_EQ(take(), "q");
}

TEST_F(TerminalKeyViewTest, GridFollowsTheSizeOnceAResizeSettles)
{
    auto owned = std::make_unique<ManualViewClock>();
    ManualViewClock& clock = *owned;
    view.setLiveResizeClock(std::move(owned));
    // A direct call takes effect at once, without the settle time: (656 - 16) / 8 = 80 columns and
    // (400 - 16) / 16 = 24 rows.
    view.recomputeGrid(QSizeF(656, 400));
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>> { { 80, 24 } }));
    resized.clear();
    // Widths 700, 720, 740 and 760, each held for one millisecond less than the settle time.
    // Together that is longer than the settle time, so the silence below shows that a resize
    // starts the wait again.
    for (int w = 700; w < 780; w += 20) {
        view.resize(w, 450);
        QApplication::processEvents();
        clock.advance(std::chrono::milliseconds(TerminalKeyView::liveResizeSettleMs - 1));
    }
    EXPECT_TRUE(resized.empty()); // not while the size is still changing
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(resized.size(), 1u);
    // The last size is the one that counts: 744 / 8 = 93 columns and 434 / 16 = 27 rows, with 2
    // pixels left over.
    EXPECT_EQ(resized[0], std::make_pair((760 - 16) / 8, (450 - 16) / 16));
    EXPECT_EQ(screen.width(), (760 - 16) / 8);
    EXPECT_EQ(screen.height(), (450 - 16) / 16);
}

TEST_F(TerminalKeyViewTest, AFontOfTheSameSizeChangesNothing)
{
    RendererFont same = view.font();
    // A marker: had the view taken this font, font() would report a width of 10. An update that
    // leaves the font size alone is dropped whole, without a new grid.
    same.characterWidth = 10;
    view.updateFont(same, false);
    EXPECT_EQ(view.font().characterWidth, 8);
    EXPECT_TRUE(resized.empty());
}

TEST(TerminalKeyViewFocus, ARequestGivesEveryKeyViewTheKeyboardOfItsWindow)
{
    // Declared before the windows and so destroyed after them: the views are children of the
    // windows and were built on these screens.
    ANSIScreen a(80, 24, 10);
    ANSIScreen b(80, 24, 10);
    QWidget first;
    QWidget second;
    auto* one = new TerminalKeyView(a, vgaFont(), PaletteColors::tavren(), &first);
    auto* two = new TerminalKeyView(b, vgaFont(), PaletteColors::tavren(), &second);
    auto* elsewhere = new QLineEdit(&first);
    auto* other = new QLineEdit(&second);
    first.show();
    second.show();
    elsewhere->setFocus();
    other->setFocus();
    EXPECT_EQ(first.focusWidget(), elsewhere);
    TerminalKeyView::requestFocus();
    EXPECT_EQ(first.focusWidget(), one);
    EXPECT_EQ(second.focusWidget(), two);
}

TEST(TerminalKeyViewMenu, TheFindSubmenuIsAddedOnce)
{
    QMainWindow first;
    QMenu* edit = first.menuBar()->addMenu(QStringLiteral("&Edit"));
    ANSIScreen a(80, 24, 10);
    ANSIScreen b(80, 24, 10);
    auto palette = PaletteColors::tavren();
    auto* one = new TerminalKeyView(a, vgaFont(), palette);
    first.setCentralWidget(one);
    first.show();
    TerminalKeyView::installFindMenu(edit);
    TerminalKeyView two(b, vgaFont(), palette);
    // A second view exists by now; the repeated call must find the submenu in place and add
    // nothing.
    TerminalKeyView::installFindMenu(edit);
    int finds = 0;
    QMenu* find = nullptr;
    for (QAction* item : edit->actions()) {
        if (item->menu() && item->menu()->title() == QLatin1String("Find")) {
            ++finds;
            find = item->menu();
        }
    }
    ASSERT_EQ(finds, 1);
    QStringList titles;
    for (QAction* item : find->actions())
        titles << item->text();
    EXPECT_EQ(titles,
        (QStringList {
            QStringLiteral("Find\u2026"), QStringLiteral("Find Next"), QStringLiteral("Find Previous") }));
    EXPECT_EQ(find->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    // Find Previous carries two keys; the find test steps back with both Ctrl+Shift+H and
    // Shift+F3.
    EXPECT_EQ(find->actions()[2]->shortcuts().size(), 2);
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

using namespace tavren::testing;

TEST(TerminalNSViewWrapper, PassesInputAndSizesAndFollowsTheFont)
{
    ANSIScreen screen(80, 24, 100);
    std::string input;
    std::vector<std::pair<int, int>> sizes;
    TerminalNSViewWrapper wrapper(
        screen, vgaTerminalFont(), false, [&](const std::string& bytes) { input += bytes; },
        [&](int columns, int rows) { sizes.emplace_back(columns, rows); });
    EXPECT_TRUE(screen.supportsKeyReports());
    wrapper.resize(300, 200); // smaller than 80 by 24 cells: the first sizing grows it
    wrapper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wrapper));
    QApplication::processEvents();
    // The 80 by 24 grid plus the inset of 8 on each side: 80 * 8 + 16 by 24 * 16 + 16.
    EXPECT_EQ(wrapper.keyView()->size(), QSize(656, 400));
    EXPECT_EQ(wrapper.minimumSize(), QSize(656, 400));
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(80, 24));

    QTest::keyClick(wrapper.keyView(), Qt::Key_Return);
    EXPECT_EQ(input, "\r\n");

    // A bigger font grows the window by the cells it adds to the 80 by 24 grid.
    TerminalFont bigger(QString::fromLatin1(TavrenANSIFonts::px437Family), 20);
    bigger.cellSize = QSizeF(10, 20);
    wrapper.update(
        bigger, false, [&](const std::string& bytes) { input += bytes; }, nullptr);
    QTest::qWait(20);
    // Never past the screen, which may be smaller than the grown grid.
    const QSize room = wrapper.screen()->availableGeometry().size();
    // The window frame takes room too, so the largest content size is the available area minus the
    // frame.
    const QSize decoration = wrapper.frameGeometry().size() - wrapper.size();
    // 80 columns with 2 more pixels each are 160 and 24 rows with 4 more are 96, giving 816 by 496
    // where the screen has room.
    EXPECT_EQ(wrapper.size(), QSize(656 + 160, 400 + 96).boundedTo(room - decoration));
    EXPECT_LE(wrapper.frameGeometry().width(), room.width());
    EXPECT_LE(wrapper.minimumSize().width(), room.width());

    wrapper.update(bigger, true, nullptr, nullptr);
    EXPECT_TRUE(wrapper.keyView()->fitsWindow());
    // With the content fitted to the window, the minimum no longer comes from the cell size, which
    // would ask for 816 by 496.
    EXPECT_EQ(wrapper.minimumSize(), QSize(480, 320));
}

} // namespace
} // namespace tavren
