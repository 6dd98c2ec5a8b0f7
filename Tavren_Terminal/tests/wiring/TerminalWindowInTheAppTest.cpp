// Terminal windows as the application opens them: real terminal sessions in real windows with the
// application's menus, over the fake board and local shells.  The window's name, its place in the Window
// menu, every key it advertises, the shared font size and the restore list at quit.

#include "app/ApplicationTermination.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/WindowManager.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionFactory.h"
#include "terminal/ui/LocalShellExitBanner.h"
#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalWindow.h"

#include "AppStateFakes.h"
#include "FakeBoard.h"
#include "FavoritesTestSupport.h"

#include "TavrenANSI/view/TerminalKeyView.h"
#include "TavrenANSI/view/TerminalKeyViewLayout.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// A bounded wait on the event loop for something the application does on its own turns.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 15000);
}

class TerminalWindowInTheApp : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ApplicationTermination::resetForTesting();
        ASSERT_TRUE(peer_.listen());
    }

    void TearDown() override
    {
        app_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApplicationTermination::resetForTesting();
        AppStateFixture::TearDown();
    }

    // The application over a real state whose terminal sessions are the application's own.
    AppState& launchApp()
    {
        app_.reset();
        state_.reset();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        scheduler_ = std::make_unique<ManualScheduler>();
        TerminalSession::Services services;
        services.scheduler = scheduler_.get();
        services.confirmer
            = [](const QString&, quint16, bool, QObject*, std::function<void(bool)> done) { done(false); };
        terminals_ = std::make_unique<TerminalSessionFactory>(services, factory_);
        state_
            = std::make_unique<AppState>(AppState::Services { user_.get(), { user_.get(), &suite_, &push_ },
                std::make_unique<FakeStatusMonitor>(), terminals_.get(), scheduler_.get() });
        app_ = std::make_unique<TavrenClientApp>(
            *user_, std::make_unique<AppStateAdapter>(*state_), dir_.filePath("client.log").toStdString());
        return *state_;
    }

    Favorite board(const QString& name) const
    {
        Favorite favorite = telnetBoard(name, peer_.host(), peer_.port());
        favorite.username = QStringLiteral("alice");
        return favorite;
    }

    static Favorite shell(const QString& name, const QString& script)
    {
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        favorite.name = name;
        favorite.connectionProtocol = ConnectionProtocol::localShell;
        favorite.shellPath = QStringLiteral("/bin/sh");
        favorite.shellArguments = QStringList { QStringLiteral("-c"), script };
        return favorite;
    }

    AppWindow* openTerminal(const QUuid& sessionID)
    {
        AppWindow* window = app_->windows().open({ Scene::terminal, sessionID });
        EXPECT_TRUE(window);
        if (window)
            QApplication::setActiveWindow(window);
        return window;
    }

    static TerminalWindow* content(AppWindow* window)
    {
        return qobject_cast<TerminalWindow*>(window->centralWidget());
    }

    static QMenu* menu(AppWindow* window, const QString& title)
    {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() == title)
                return top->menu();
        }
        return nullptr;
    }

    // Presses the first key combination of `sequence` on the terminal itself, with its window active, as
    // the user would.
    static void press(AppWindow* window, const QKeySequence& sequence)
    {
        QApplication::setActiveWindow(window);
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != window)
            target = &content(window)->sessionView();
        const QKeyCombination keys = sequence[0];
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }

    FakeBoard peer_;
    std::unique_ptr<TerminalSessionFactory> terminals_;
    std::unique_ptr<TavrenClientApp> app_;
};

TEST_F(TerminalWindowInTheApp, EachWindowIsNamedAfterItsBoardAndTheWindowMenuListsEveryWindowOnce)
{
    const Favorite owl = board(QStringLiteral("Night Owl"));
    storeFavorites({ owl });
    AppState& state = launchApp();
    app_->start({});
    const QUuid boardSession = state.createTerminalSession(owl);
    const QUuid shellSession = state.createLocalTerminalSession();
    AppWindow* boardWindow = openTerminal(boardSession);
    AppWindow* shellWindow = openTerminal(shellSession);
    ASSERT_TRUE(boardWindow && shellWindow);

    EXPECT_EQ(boardWindow->windowTitle(), "Night Owl");
    const QString shellTitle = shellWindow->windowTitle();
    EXPECT_TRUE(shellTitle.startsWith(QStringLiteral("Local Shell \u2014 "))) << shellTitle.toStdString();

    QMenu* windowMenu = menu(boardWindow, "&Window");
    ASSERT_NE(windowMenu, nullptr);
    emit windowMenu->aboutToShow();
    QStringList titles;
    for (QAction* each : windowMenu->actions())
        titles << (each->isSeparator() ? QStringLiteral("--") : QString(each->text()).remove(u'&'));
    EXPECT_EQ(titles, QStringList({ "Favorites", "--", "Night Owl", shellTitle }));
}

// Every key that the terminal window's menus or its banner name runs its command, once, from the terminal
// that has the focus: none is taken by two owners.
TEST_F(TerminalWindowInTheApp, EveryAdvertisedKeyOfTheTerminalWindowRunsItsCommand)
{
    AppState& state = launchApp();
    const QUuid id
        = state.createTerminalSession(shell(QStringLiteral("Ends"), QStringLiteral("echo bye; exit 3")));
    AppWindow* window = openTerminal(id);
    ASSERT_TRUE(window);
    auto* session = qobject_cast<TerminalSession*>(state.terminalSession(id));
    ASSERT_TRUE(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->localShellHasExited(); }, 15000));

    QList<QAction*> commands;
    for (QAction* top : window->menuBar()->actions()) {
        for (QAction* each : top->menu()->actions()) {
            if (!each->shortcuts().isEmpty())
                commands << each;
        }
    }
    ASSERT_GE(commands.size(), 8);
    QAction* close = nullptr;
    QAction* quit = nullptr;
    for (QAction* each : commands) {
        if (QString(each->text()).remove(u'&') == "Close Window")
            close = each;
        else if (QString(each->text()).remove(u'&') == "Quit")
            quit = each;
    }
    ASSERT_TRUE(close && quit);
    EXPECT_EQ(close->shortcut(), QKeySequence("Ctrl+Shift+W")) << "the key the exit banner names";

    for (QAction* each : commands) {
        if (each == close || each == quit)
            continue;
        // A command that cannot apply here is disabled, and the Edit items only show keys that the terminal
        // view takes itself (its clipboard tests press them).
        if (!each->isEnabled() || each->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& keys : each->shortcuts()) {
            QSignalSpy triggered(each, &QAction::triggered);
            press(window, keys);
            EXPECT_EQ(triggered.count(), 1)
                << each->text().toStdString() << " by " << keys.toString().toStdString();
        }
    }

    // The banner's Restart starts the shell again.
    TerminalWindow* terminal = content(window);
    ASSERT_TRUE(terminal->exitBanner()->isVisible());
    press(window, QKeySequence("Ctrl+Shift+R"));
    EXPECT_FALSE(session->localShellHasExited());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->localShellHasExited(); }, 15000));

    QSignalSpy quitting(quit, &QAction::triggered);
    press(window, quit->shortcut());
    EXPECT_EQ(quitting.count(), 1);
    ApplicationTermination::resetForTesting();

    QPointer<AppWindow> closing(window);
    press(window, close->shortcut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing; }, 15000));
    EXPECT_EQ(state.terminalSession(id), nullptr) << "closing the window closes its session";
}

// View › Bigger reaches every open terminal at once, and a window whose font outgrows the screen stays on it.
TEST_F(TerminalWindowInTheApp, AFontChangeReachesEveryOpenTerminalAndNoWindowOutgrowsTheScreen)
{
    AppState& state = launchApp();
    AppWindow* first
        = openTerminal(state.createTerminalSession(shell(QStringLiteral("One"), QStringLiteral("sleep 30"))));
    AppWindow* second
        = openTerminal(state.createTerminalSession(shell(QStringLiteral("Two"), QStringLiteral("sleep 30"))));
    ASSERT_TRUE(first && second);
    const double before = content(first)->sessionView().fontSize();
    ASSERT_EQ(content(second)->sessionView().fontSize(), before);

    QApplication::setActiveWindow(first);
    for (QAction* each : menu(first, "&View")->actions()) {
        if (QString(each->text()).remove(u'&') == "Bigger")
            each->trigger();
    }
    EXPECT_GT(content(first)->sessionView().fontSize(), before);
    EXPECT_EQ(content(second)->sessionView().fontSize(), content(first)->sessionView().fontSize());

    // The font panel's largest size, on a maximised window.
    second->showMaximized();
    QCoreApplication::processEvents();
    content(second)->sessionView().setFontSize(24);
    QCoreApplication::processEvents();
    EXPECT_EQ(content(first)->sessionView().fontSize(), 24);
    const QRect available = second->screen()->availableGeometry();
    for (AppWindow* each : { first, second }) {
        EXPECT_LE(each->minimumSize().width(), available.width());
        EXPECT_LE(each->minimumSize().height(), available.height());
        EXPECT_LE(each->minimumSizeHint().width(), available.width());
        EXPECT_LE(each->minimumSizeHint().height(), available.height());
        EXPECT_LE(each->frameGeometry().width(), available.width());
        EXPECT_LE(each->frameGeometry().height(), available.height());
    }
    // The maximised window's grid is what fits in it at that size.
    const TerminalKeyView* keys = content(second)->sessionView().terminalView()->keyView();
    const ANSIScreen& screen = content(second)->sessionView().screen();
    EXPECT_TRUE(waitFor([&] {
        return screen.width() * keys->font().characterWidth + 2 * TerminalKeyViewLayout::inset
            <= keys->width() + 0.5;
    })) << screen.width()
        << " columns in " << keys->width();

    // Default Font Size gives the maximised window back at the default size: 80 by 24 cells.
    QApplication::setActiveWindow(second);
    for (QAction* each : menu(second, "&View")->actions()) {
        if (QString(each->text()).remove(u'&') == "Default Font Size")
            each->trigger();
    }
    EXPECT_FALSE(second->isMaximized());
    EXPECT_TRUE(waitFor([&] { return screen.width() == 80 && screen.height() == 24; }))
        << screen.width() << "x" << screen.height();
}

// After a menu opened with the mouse is closed with Escape, typed keys reach the terminal again.
TEST_F(TerminalWindowInTheApp, KeysReachTheTerminalAfterAMenuIsClosedWithEscape)
{
    AppState& state = launchApp();
    AppWindow* window = openTerminal(state.createTerminalSession(
        shell(QStringLiteral("Echo"), QStringLiteral("read line; echo \"got-$line\"; sleep 30"))));
    ASSERT_TRUE(window);
    QApplication::setActiveWindow(window);
    TerminalKeyView* keys = content(window)->sessionView().terminalView()->keyView();
    const ANSIScreen& screen = content(window)->sessionView().screen();
    ASSERT_TRUE(waitFor([&] { return content(window)->sessionView().session()->isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == keys; }));

    QMenuBar* bar = window->menuBar();
    QAction* first = bar->actions().value(0);
    ASSERT_TRUE(first && first->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first).center());
    ASSERT_TRUE(waitFor([&] { return first->menu()->isVisible(); }));
    QTest::keyClick(first->menu(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !first->menu()->isVisible(); }));
    // The window manager gives the window back its activation as the menu goes; the offscreen platform
    // leaves that to the test.
    ASSERT_TRUE(waitFor([&] {
        QApplication::setActiveWindow(window);
        return QApplication::focusWidget() == keys;
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] {
        return TerminalKeyViewLayout::visibleText(screen).find("got-abc") != std::string::npos;
    })) << TerminalKeyViewLayout::visibleText(screen);
}

// A board's HTTP upload asks for the file through the window's chooser, and the board hears nothing until
// the user has answered; a chooser closed without a file then tells the board so.
TEST_F(TerminalWindowInTheApp, ABoardUploadAsksForAFileBeforeTheBoardHearsAnything)
{
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost));
    QByteArray requests;
    QObject::connect(&http, &QTcpServer::newConnection, &http, [&] {
        while (QTcpSocket* socket = http.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                [&requests, socket] { requests += socket->readAll(); });
    });
    const Favorite owl = board(QStringLiteral("Night Owl"));
    storeFavorites({ owl });
    AppState& state = launchApp();
    app_->start({});
    AppWindow* window = openTerminal(state.createTerminalSession(owl));
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return peer_.lastSession() != nullptr; }));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(http.serverPort()) + "/upload/7";
    peer_.lastSession()->send("\x1b]777;tavren;upload;{\"url\":\"" + url + "\"}\x07");
    auto chooser = [&]() -> QFileDialog* {
        for (QFileDialog* each : window->findChildren<QFileDialog*>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return chooser() != nullptr; }));
    EXPECT_EQ(chooser()->windowTitle(), "Choose a file to upload");
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(requests.contains("DELETE")) << requests.toStdString();

    chooser()->reject();
    EXPECT_TRUE(waitFor([&] { return requests.contains("DELETE /upload/7"); })) << requests.toStdString();
}

// The views that the quit's tear-down deletes close their sessions; the list the quit saved stays.
TEST_F(TerminalWindowInTheApp, QuittingWithTerminalWindowsOpenKeepsThemForTheNextLaunch)
{
    Favorite owl = board(QStringLiteral("Night Owl"));
    ASSERT_TRUE(KeychainHelper::saveCredential(owl.host, int(owl.port), false, "alice", "pw"));
    storeFavorites({ owl });
    AppState& state = launchApp();
    app_->start({});
    const QUuid id = state.createTerminalSession(owl);
    openTerminal(id);
    auto* session = qobject_cast<TerminalSession*>(state.terminalSession(id));
    ASSERT_TRUE(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->isConnected(); }, 15000));

    app_->requestQuit();
    app_->terminate();
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(
        user_->value(AppState::restoredSessionsKey).toStringList(), QStringList { Favorite::idText(owl.id) });
}

} // namespace
