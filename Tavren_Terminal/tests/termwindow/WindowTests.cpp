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
// with "Reconnect", no bar; chat and mail only for a Tavren board.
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

    peer.lastSession()->close();
    ASSERT_TRUE(waitFor([&] { return !w.fixture.session().isConnected(); }));
    ASSERT_TRUE(
        waitFor([&] { return window.backgroundColor() == TerminalWindow::disconnectedBackground(); }));
    EXPECT_TRUE(window.subtitle().endsWith("Disconnected"));
    EXPECT_TRUE(window.connectAction()->isVisible());
    EXPECT_EQ(window.connectAction()->toolTip(), "Reconnect");
    EXPECT_FALSE(window.sessionEndedBar()->isVisible());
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
