// The view on a Linux desktop: a mouse selection is the PRIMARY selection, the middle button pastes it, and
// the right-click menu offers the clipboard commands with their keys.
#include "KeyViewFixture.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace tavren {
namespace {

using namespace tavren::testing;

// Events are built by hand and sent straight to the view, so a gesture needs its full run of
// press, move and release. Bytes meant for the host are collected and drained with take().
class TerminalKeyViewClipboardTest : public KeyViewFixture {
protected:
    // The middle of a cell: an inset of 8, cells of 8 by 16, then half a cell. at(0, 6) is (8 + 48
    // + 4, 8 + 0 + 8) = (60, 16).
    static QPointF at(int row, int col) { return QPointF(8 + 8 * col + 4, 8 + 16 * row + 8); }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button)
    {
        // Qt gives the buttons held after the event: a release carries none here, while a move
        // names no button of its own but still carries the one held down.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, point, view.mapToGlobal(point),
            type == QEvent::MouseMove ? Qt::NoButton : button, held, {});
        QApplication::sendEvent(&view, &event);
    }
    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    void middleClick(QPointF point)
    {
        mouse(QEvent::MouseButtonPress, point, Qt::MiddleButton);
        mouse(QEvent::MouseButtonRelease, point, Qt::MiddleButton);
    }
    static QAction* item(QMenu& menu, const QString& title)
    {
        // text() returns a copy, so taking out the mnemonic marker leaves the action as it was:
        // "&Copy" is found as "Copy".
        for (QAction* each : menu.actions()) {
            if (each->text().remove(u'&') == title)
                return each;
        }
        // ASSERT macros need a function that returns void, hence the non-fatal failure and a null
        // result.
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }
};

TEST_F(TerminalKeyViewClipboardTest, AMouseSelectionIsPastedByTheMiddleButtonLikeAnyPaste)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("clipboard text"));
    writeText(screen, U"hello world");
    // Both end cells belong to the selection: columns 6 to 10 of "hello world" are the five
    // letters of "world".
    drag(at(0, 6), at(0, 10));
    EXPECT_EQ(screen.selectedText(), "world");
    // Some platforms have no PRIMARY selection to query. The middle button must paste there all
    // the same, so just this check is conditional.
    if (clipboard->supportsSelection()) {
        EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("world"));
    }
    EXPECT_EQ(clipboard->text(), QStringLiteral("clipboard text")) << "the clipboard itself is left alone";

    middleClick(at(5, 5));
    EXPECT_EQ(take(), "world");
    setModes(screen, [](TerminalModes& m) { m.bracketedPaste = true; });
    middleClick(at(5, 5));
    EXPECT_EQ(take(), "\x1b[200~world\x1b[201~");

    // A click without a drag selects nothing and leaves the last selection in place.
    mouse(QEvent::MouseButtonPress, at(2, 2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(2, 2), Qt::LeftButton);
    middleClick(at(5, 5));
    EXPECT_EQ(take(), "\x1b[200~world\x1b[201~");
}

TEST_F(TerminalKeyViewClipboardTest, TheContextMenuShowsTheKeysAndDisablesWhatCannotApply)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("pasted"));
    // Nothing is selected, yet Copy must be enabled below: without a selection it takes the
    // visible screen, as long as the host does not take the mouse.
    writeText(screen, U"hello");
    {
        std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
        const struct {
            const char* title;
            const char* key;
        } expected[] = { { "Copy", "Ctrl+Shift+C" }, { "Paste", "Ctrl+Shift+V" },
            { "Select All", "Ctrl+Shift+A" }, { "Find\u2026", "Ctrl+Shift+F" } };
        for (const auto& each : expected) {
            QAction* action = item(*menu, QString::fromUtf8(each.title));
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(each.key))) << each.title;
            EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut) << "shown, never taken from the view";
            EXPECT_TRUE(action->isEnabled()) << each.title;
        }
        item(*menu, "Paste")->trigger();
        EXPECT_EQ(take(), "pasted");
        item(*menu, "Find\u2026")->trigger();
        EXPECT_TRUE(screen.isFindBarVisible());
    }

    // A host that takes the mouse and no selection leave nothing to copy; an empty clipboard nothing to
    // paste.
    setModes(screen, [](TerminalModes& m) { m.mouseClicks = true; });
    clipboard->clear();
    std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
    EXPECT_FALSE(item(*menu, "Copy")->isEnabled());
    EXPECT_FALSE(item(*menu, "Paste")->isEnabled());
    EXPECT_TRUE(item(*menu, "Select All")->isEnabled());
    // A selection makes Copy available again even while the host takes the mouse. The clipboard
    // was cleared above, so "hello" has to come from the triggered action.
    screen.setSelection(TextSelection { { 0, 0 }, { 0, 4 } });
    std::unique_ptr<QMenu> selected(view.makeContextMenu(nullptr));
    EXPECT_TRUE(item(*selected, "Copy")->isEnabled());
    item(*selected, "Copy")->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("hello"));
}

TEST_F(TerminalKeyViewClipboardTest, ARightClickOpensTheMenu)
{
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, at(1, 1).toPoint(), view.mapToGlobal(at(1, 1).toPoint()));
    QApplication::sendEvent(&view, &event);
    // The menu is found as a child of the view and is open right after sendEvent() returns; a menu
    // run with a blocking exec() would hold the test there until closed.
    QMenu* shown = view.findChild<QMenu*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
    EXPECT_EQ(take(), "") << "nothing reaches the host";
}

} // namespace
} // namespace tavren
