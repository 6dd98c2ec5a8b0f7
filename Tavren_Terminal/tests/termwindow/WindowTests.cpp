#include "connections/TelnetClient.h"
#include "terminal/BoardCommandDispatcher.h"
#include "terminal/TerminalWindowText.h"
#include "terminal/ui/FontSizePickerView.h"
#include "terminal/ui/LocalShellExitBanner.h"
#include "terminal/ui/ReturnKeyCatcher.h"
#include "terminal/ui/SessionEndedBar.h"
#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalWindow.h"
#include "terminal/ui/TransferListView.h"
#include "terminal/ui/TransferOverlayView.h"
#include "transfers/FileTransferManager.h"

#include "TavrenANSI/view/TerminalKeyView.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include "FakeBoard.h"
#include "TermWindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

using namespace tavren;
using namespace tavren::test;

namespace {

FileTransfer zmodemRecord(const char* name)
{
    FileTransfer transfer;
    transfer.id = QUuid::createUuid();
    transfer.filename = QString::fromLatin1(name);
    transfer.url = FileTransfer::zmodemURL();
    transfer.isZmodem = true;
    transfer.state = FileTransfer::TransferState::active;
    transfer.totalBytes = 2048;
    return transfer;
}

QStringList labels(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget))
            texts.append(label->text());
    return texts;
}

QPushButton* button(const QWidget& widget, const QString& text)
{
    for (QPushButton* each : widget.findChildren<QPushButton*>())
        if (each->text() == text && each->isVisibleTo(&widget))
            return each;
    return nullptr;
}

} // namespace

// "Clear" shows only while a record is finished and leaves the running ones in order; "Show in Folder"
// only for a saved download.
TEST(TransferListView, ClearAndShowInFolder)
{
    FileTransferManager manager;
    TransferListView list(manager);
    QStringList revealed;
    list.onReveal = [&](const QString& path) { revealed.append(path); };
    EXPECT_TRUE(labels(list).contains("No transfers"));
    EXPECT_FALSE(button(list, "Clear"));

    const FileTransfer first = zmodemRecord("first.bin");
    const FileTransfer second = zmodemRecord("second.bin");
    const FileTransfer third = zmodemRecord("third.bin");
    for (const FileTransfer& each : { first, second, third })
        manager.insertZmodemTransfer(each);
    EXPECT_FALSE(labels(list).contains("No transfers"));
    EXPECT_FALSE(button(list, "Clear"));
    EXPECT_TRUE(labels(list).contains("Transferring"));

    const QString saved = QDir::temp().filePath("second.bin");
    manager.completeTransfer(second.id, saved);
    manager.failTransfer(third.id, QStringLiteral("The board cancelled the transfer."));
    ASSERT_TRUE(button(list, "Clear"));
    EXPECT_TRUE(labels(list).contains("The board cancelled the transfer."));
    QPushButton* reveal = button(list, TransferListView::revealLabel);
    ASSERT_TRUE(reveal);
    reveal->click();
    EXPECT_EQ(revealed, QStringList { saved });

    button(list, "Clear")->click();
    ASSERT_EQ(manager.transfers().size(), 1);
    EXPECT_EQ(manager.transfers()[0].filename, "first.bin");
    EXPECT_FALSE(button(list, "Clear"));
    EXPECT_FALSE(button(list, TransferListView::revealLabel));
}

TEST(FontSizePickerView, StepsPresetsAndDoorSound)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    FontSizePickerView picker(12.4, &defaults);
    QList<double> chosen;
    picker.onFontSizeChanged = [&](double size) { chosen.append(size); };
    int accented = 0;
    for (QPushButton* preset : picker.presetButtons()) {
        if (preset->property("selected").toBool()) {
            ++accented;
            EXPECT_EQ(preset->property("presetSize").toDouble(), 12);
        }
    }
    EXPECT_EQ(accented, 1);
    EXPECT_EQ(picker.sizeLabel()->text(), "12 pt");

    picker.setFontSize(8.5);
    picker.smallerButton()->click();
    picker.smallerButton()->click();
    picker.setFontSize(24);
    picker.largerButton()->click();
    picker.presetButtons().last()->click();
    EXPECT_EQ(chosen, (QList<double> { 8, 8, 24, 18 }));

    EXPECT_TRUE(picker.doorSoundSwitch()->isChecked());
    picker.doorSoundSwitch()->setChecked(false);
    EXPECT_EQ(defaults.value(FontSizePickerView::doorSoundKey), QVariant(false));
}

// Return and keypad Enter without modifiers close; with Shift, Alt or Ctrl, or in another window, they
// reach the terminal.
TEST(SessionEndedBar, ReturnClosesOnlyInItsOwnWindow)
{
    QWidget window;
    auto* bar = new SessionEndedBar(&window);
    auto* terminal = new QLineEdit(&window);
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    window.show();
    other.show();
    int closes = 0;
    bar->onClose = [&] { ++closes; };

    struct Case {
        QWidget* target;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] = {
        { terminal, Qt::Key_Return, Qt::NoModifier, true },
        { terminal, Qt::Key_Enter, Qt::KeypadModifier, true },
        { terminal, Qt::Key_Return, Qt::ShiftModifier, false },
        { terminal, Qt::Key_Return, Qt::AltModifier, false },
        { terminal, Qt::Key_Return, Qt::ControlModifier, false },
        { terminal, Qt::Key_A, Qt::NoModifier, false },
        { otherField, Qt::Key_Return, Qt::NoModifier, false },
    };
    for (const Case& each : cases) {
        const int before = closes;
        QKeyEvent press(QEvent::KeyPress, each.key, each.modifiers);
        QApplication::sendEvent(each.target, &press);
        EXPECT_EQ(closes - before, each.closes ? 1 : 0) << each.key << " " << int(each.modifiers);
    }
    bar->hide();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(terminal, &press);
    EXPECT_EQ(closes, 2);
}

namespace {

class WindowFixture {
public:
    explicit WindowFixture(Favorite favorite)
        : fixture(favorite)
        , window(fixture.session(), nullptr, &fixture.defaults(), &fixture.scheduler())
    {
        window.resize(900, 600);
    }
    BoardFixture fixture;
    TerminalWindow window;
};

} // namespace

// A board that is not a Tavren board, closed without a session end: dark red, "Disconnected", Connect
// with "Reconnect", and the session-ended bar saying that the board ended it, in a strip of its own under
// the terminal; chat and mail only for a Tavren board.  The user's own Disconnect brings no bar.
TEST(TerminalWindow, ClosedByABoardWithoutASessionEnd)
{
    KeyringScope keyring;
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    WindowFixture w(board(peer.host(), peer.port()));
    TerminalWindow& window = w.window;
    window.show();
    ASSERT_TRUE(waitFor([&] { return w.fixture.session().isConnected() && peer.lastSession(); }));
    const ANSIScreen& screen = window.sessionView().screen();
    EXPECT_EQ(
        window.subtitle(), QStringLiteral("%1×%2 — Connected").arg(screen.width()).arg(screen.height()));
    EXPECT_TRUE(window.disconnectAction()->isVisible());
    EXPECT_FALSE(window.connectAction()->isVisible());
    EXPECT_FALSE(window.chatAction()->isVisible());
    EXPECT_FALSE(window.mailAction()->isVisible());
    EXPECT_EQ(window.windowTitle(), "Test Board");

    window.disconnectAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return !w.fixture.session().isConnected(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.sessionEndedBar()->isVisible());
    window.connectAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fixture.session().isConnected() && peer.sessions().size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return peer.lastSession() != nullptr; }));

    peer.lastSession()->close();
    ASSERT_TRUE(waitFor([&] { return !w.fixture.session().isConnected(); }));
    ASSERT_TRUE(
        waitFor([&] { return window.backgroundColor() == TerminalWindow::disconnectedBackground(); }));
    EXPECT_TRUE(window.subtitle().endsWith("Disconnected"));
    EXPECT_TRUE(window.connectAction()->isVisible());
    EXPECT_EQ(window.connectAction()->toolTip(), "Reconnect");
    ASSERT_TRUE(window.sessionEndedBar()->isVisible());
    EXPECT_EQ(window.sessionEndedBar()->detail(), "The board ended the connection.");
    EXPECT_TRUE(labels(*window.sessionEndedBar()).contains("Session ended"));
    EXPECT_TRUE(button(*window.sessionEndedBar(), "Stay Open"));
    EXPECT_TRUE(button(*window.sessionEndedBar(), "Close Window"));

    // The bar takes its own room: the terminal ends above it and still holds every row of its grid.
    const TerminalKeyView* keys = window.sessionView().terminalView()->keyView();
    const QRect terminal(keys->mapTo(&window, QPoint(0, 0)), keys->size());
    const QRect bar(window.sessionEndedBar()->mapTo(&window, QPoint(0, 0)), window.sessionEndedBar()->size());
    EXPECT_LE(terminal.bottom(), bar.top());
    ASSERT_TRUE(waitFor([&] {
        return screen.height() * keys->font().lineHeight + 2 * TerminalKeyViewLayout::inset
            <= keys->height() + 0.5;
    })) << screen.height()
        << " rows in " << keys->height();
}

// A Tavren board: the mail badge follows the board's count, the session-ended bar follows a clean end
// and "Stay Open" sends it away; a reconnect shows its attempt and hides the connection buttons.
TEST(TerminalWindow, TavrenBoardMailSessionEndAndReconnect)
{
    KeyringScope keyring;
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    WindowFixture w(board(peer.host(), peer.port(), ConnectionProtocol::telnet, true));
    TerminalWindow& window = w.window;
    TerminalSession& session = w.fixture.session();
    window.show();
    ASSERT_TRUE(waitFor([&] { return session.isConnected() && peer.lastSession(); }));
    EXPECT_TRUE(window.chatAction()->isVisible());
    EXPECT_EQ(window.actionSymbol(window.mailAction()), "envelope");
    session.setUnreadEmailCount(2);
    EXPECT_EQ(window.mailAction()->toolTip(), "You have 2 unread emails");
    EXPECT_EQ(window.actionSymbol(window.mailAction()), "envelope.badge.fill");
    session.setInChatMode(true);
    EXPECT_EQ(window.actionSymbol(window.chatAction()), "bubble.left.and.bubble.right.fill");

    peer.lastSession()->reset();
    ASSERT_TRUE(waitFor([&] { return session.isReconnecting(); }));
    EXPECT_TRUE(window.reconnectOverlay()->isVisible());
    EXPECT_EQ(window.reconnectOverlay()->title(), "Reconnecting...");
    EXPECT_EQ(window.reconnectOverlay()->detail(), "Attempt 1 of 5");
    EXPECT_FALSE(window.connectAction()->isVisible());
    EXPECT_FALSE(window.disconnectAction()->isVisible());
    EXPECT_TRUE(waitFor([&] { return window.backgroundColor() == QColor(Qt::black); }));
    w.fixture.scheduler().advance(std::chrono::seconds(2));
    ASSERT_TRUE(
        waitFor([&] { return session.isConnected() && peer.sessions().size() == 2 && peer.lastSession(); }));
    w.fixture.scheduler().advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(window.reconnectOverlay()->isVisible());

    session.telnetClient().sessionEndedCleanly = true;
    peer.lastSession()->close();
    ASSERT_TRUE(waitFor([&] { return window.sessionEndedBar()->isVisible(); }));
    button(*window.sessionEndedBar(), "Stay Open")->click();
    EXPECT_FALSE(window.sessionEndedBar()->isVisible());
}

// The manager asks to show the list: the popup opens once and the flag goes back; asked again while open,
// the flag stays set.
TEST(TerminalWindow, TransferManagerOpensTheListOnce)
{
    KeyringScope keyring;
    WindowFixture w(board(QStringLiteral("bbs.example"), 23));
    TerminalWindow& window = w.window;
    window.show();
    FileTransferManager& manager = w.fixture.session().fileTransferManager();
    manager.setShowTransfers(true);
    EXPECT_TRUE(window.isShowingTransfers());
    EXPECT_FALSE(manager.showTransfers());
    manager.setShowTransfers(true);
    EXPECT_TRUE(window.isShowingTransfers());
    EXPECT_TRUE(manager.showTransfers());
}

// A local shell's exit shows the banner; Restart starts the shell again in the same window.
TEST(TerminalWindow, LocalShellExitBannerRestarts)
{
    KeyringScope keyring;
    WindowFixture w(shell({ "-c", "exit 3" }));
    TerminalWindow& window = w.window;
    TerminalSession& session = w.fixture.session();
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.exitBanner()->isVisible(); }));
    EXPECT_EQ(window.exitBanner()->message(),
        "Process exited with status 3. Press Ctrl+Shift+R to restart, Ctrl+Shift+W to close.");
    window.exitBanner()->restartButton()->click();
    ASSERT_TRUE(waitFor([&] { return session.isConnected() || session.localShellHasExited(); }));
    ASSERT_TRUE(waitFor([&] { return window.exitBanner()->isVisible() && session.localShellHasExited(); }));
}

// A dismissed chooser tells nobody at once; 0.3 s later the flag is cleared.
TEST(TerminalWindow, DismissedChooserSettlesAfterAMoment)
{
    KeyringScope keyring;
    WindowFixture w(board(QStringLiteral("bbs.example"), 23));
    TerminalSession& session = w.fixture.session();
    session.setZmodemNeedsFile(true);
    w.window.zmodemChooserDismissed();
    w.fixture.scheduler().advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(session.zmodemNeedsFile());
    w.fixture.scheduler().advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(session.zmodemNeedsFile());

    session.setZmodemNeedsFile(true);
    w.window.zmodemChooserDismissed();
    w.window.zmodemFilePicked(std::nullopt);
    EXPECT_FALSE(session.zmodemNeedsFile());
}

// The upload's chooser says what it is for and opens in the home folder, not in the program's working folder.
TEST(TerminalWindow, TheUploadChooserIsNamedAndStartsAtHome)
{
    KeyringScope keyring;
    WindowFixture w(board(QStringLiteral("bbs.example"), 23));
    TerminalSession& session = w.fixture.session();
    session.setZmodemNeedsFile(true);
    QFileDialog* chooser = w.window.uploadChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowTitle(), "Choose a file to upload");
    EXPECT_EQ(chooser->directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    chooser->reject();
}

// Closing by the board's command closes the window that holds the view, not whichever has the focus.
TEST(TerminalWindow, ClubEndClosesItsOwnWindowOnly)
{
    KeyringScope keyring;
    WindowFixture w(board(QStringLiteral("bbs.example"), 23));
    QWidget focused;
    focused.show();
    focused.activateWindow();
    w.window.show();
    w.fixture.session().telnetClient().isClubOnly = true;
    w.window.sessionView().boardCommands().handleBoardCommand("session", "end");
    ASSERT_TRUE(waitFor([&] { return !w.window.isVisible(); }));
    EXPECT_TRUE(focused.isVisible());
}

// A bigger font on a window that cannot grow: the grid becomes what fits at the new font, and the shell's
// terminal has that size, as after a resize.
TEST(TerminalWindow, ABiggerFontOnAMaximisedWindowShrinksTheGridAndTellsTheHost)
{
    KeyringScope keyring;
    WindowFixture w(shell({ "-c", "while read line; do stty size; done" }));
    TerminalWindow& window = w.window;
    window.showMaximized();
    TerminalSession& session = w.fixture.session();
    ASSERT_TRUE(waitFor([&] { return session.isConnected(); }));
    const ANSIScreen& screen = window.sessionView().screen();
    const TerminalKeyView* keys = window.sessionView().terminalView()->keyView();
    ASSERT_TRUE(waitFor([&] { return screen.width() > 20; }));
    ASSERT_TRUE(window.isMaximized());
    // The shell reports its terminal's size for every line; the report of the grid as it is now.
    auto reportsTheGrid = [&] {
        const std::string size = std::to_string(screen.height()) + " " + std::to_string(screen.width());
        return screenText(screen).find(size) != std::string::npos;
    };
    ASSERT_TRUE(waitFor([&] {
        session.send("\r");
        return waitFor(reportsTheGrid, 200);
    })) << screenText(screen);
    const int columns = screen.width();
    const int rows = screen.height();

    window.sessionView().setFontSize(24);
    auto fits = [&] {
        return screen.width() * keys->font().characterWidth + 2 * TerminalKeyViewLayout::inset
            <= keys->width() + 0.5
            && screen.height() * keys->font().lineHeight + 2 * TerminalKeyViewLayout::inset
            <= keys->height() + 0.5;
    };
    ASSERT_TRUE(waitFor([&] { return screen.width() < columns && screen.height() < rows && fits(); }))
        << screen.width() << "x" << screen.height() << " in " << keys->width() << "x" << keys->height();
    session.send("\r");
    EXPECT_TRUE(waitFor(reportsTheGrid)) << screenText(screen);
}

// The overlays' Cancel reads on their dark layer: its label is white and its face is not a light one.
TEST(TransferOverlayView, CancelReadsOnTheDarkLayer)
{
    TransferOverlayView overlay(QStringLiteral("ZMODEM Transfer in Progress"), QString());
    overlay.resize(400, 300);
    overlay.show();
    QPushButton* cancel = button(overlay, QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    const QImage image = overlay.grab().toImage();
    const QRect face = cancel->geometry().adjusted(3, 3, -3, -3);
    // The face's lightest and darkest pixels: a white label on a dark face, as on the layer around it.
    int lightest = 0;
    int darkest = 255;
    for (int y = face.top(); y <= face.bottom(); ++y) {
        for (int x = face.left(); x <= face.right(); ++x) {
            const int value = qGray(image.pixel(x, y));
            lightest = std::max(lightest, value);
            darkest = std::min(darkest, value);
        }
    }
    EXPECT_GT(lightest, 200);
    EXPECT_LT(darkest, 150);
}
