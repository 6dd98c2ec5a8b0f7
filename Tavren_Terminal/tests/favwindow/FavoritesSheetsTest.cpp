// The favourites window and its sheets, offscreen: what each sheet offers, what it reports and in which order
// it closes, and how the window chains them.
#include "BoardActionsFixture.h"
#include "StandInWindows.h"

#include "app/SessionRestore.h"
#include "favorites/ui/ChatLoginSheet.h"
#include "favorites/ui/LoginSheet.h"
#include "favorites/ui/QuickConnectPopover.h"
#include "home/ui/ActionTile.h"
#include "home/ui/BoardMenu.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/ConnectButton.h"
#include "notifications/ChatNotifier.h"
#include "register/RegisterSession.h"
#include "register/ui/RegisterSheet.h"
#include "shell/ui/AppEvents.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/FavoritesView.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/WindowManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace tavren {
namespace {

// Searches at any depth and gives null when no child of that type has the name; several tests use
// this to prove that a control is absent.
template <typename T> T* child(QWidget& widget, const QString& name)
{
    return widget.findChild<T*>(name);
}

// Chooses an item of the favourite's board menu, as a right click shows it.
void choose(FavoritesView& view, const Favorite& favorite, const QString& title)
{
    BoardSlot* slot = view.boardsTab().slotOf(favorite.id);
    // An ASSERT here leaves just this helper; the calling test carries on after the failure is
    // recorded.
    ASSERT_NE(slot, nullptr);
    // Made without a parent, so the unique_ptr is the menu's sole owner and removes it on return.
    // It is not shown: triggering the item is enough to run its action.
    std::unique_ptr<QMenu> menu(slot->makeMenu(nullptr));
    auto* boardMenu = qobject_cast<BoardMenu*>(menu.get());
    ASSERT_NE(boardMenu, nullptr);
    ASSERT_NE(boardMenu->item(title), nullptr) << title.toStdString();
    boardMenu->item(title)->trigger();
}

// Clicks a tile of a board card ("terminal", "mail", "chat", "forums").
void clickTile(FavoritesView& view, const Favorite& favorite, const QString& tile)
{
    BoardSlot* slot = view.boardsTab().slotOf(favorite.id);
    // A missing slot or tile ends the helper before the click, so a misspelt tile name fails here
    // with its name in the message.
    ASSERT_NE(slot, nullptr);
    auto* button = slot->findChild<ActionTile*>(tile);
    ASSERT_NE(button, nullptr) << tile.toStdString();
    button->click();
}

// Listens on port 0 so that the system picks a free port, then gives the port back on return. What
// remains is a number at which a connection is refused quickly instead of waiting for an answer.
quint16 closedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// Compares the whole text, not a part of it, over labels at any depth. Hidden labels count as
// well, so sheets can be examined without being shown.
bool hasLabel(QWidget& widget, const QString& text)
{
    for (QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

struct Reports {
    QList<QPair<QString, QString>> logins;
    int withoutLogin = 0;
    int createAccount = 0;
    // Starts at true, so a false value can come only from the handler having run while the sheet
    // was hidden.
    bool visibleAtCreateAccount = true;
};

// The scheduler moves when a test advances it, so delayed steps of a sheet happen at exact times.
// As a fixture member it outlives the sheets that the test bodies create and that hold a pointer
// to it.
class LoginSheets : public testing::Test {
protected:
    Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    test::ManualScheduler scheduler;
};

// Name and password are treated differently: "  alice\t" is reported as "alice", whereas the
// password " " is passed on untouched. The sheet is still visible while it reports, which lets the
// window record the login before the dismissal arrives.
TEST_F(LoginSheets, TheTerminalSheetTrimsTheNameAndClosesAfterReporting)
{
    LoginSheet sheet(board, { true, true, QString() }, nullptr, &scheduler);
    Reports reports;
    QObject::connect(&sheet, &LoginSheet::loggedIn, [&](const QString& u, const QString& p) {
        reports.logins.append({ u, p });
        EXPECT_TRUE(sheet.isVisible()); // reported before it closes
    });
    sheet.show();
    auto* username = child<QLineEdit>(sheet, "username");
    auto* password = child<QLineEdit>(sheet, "password");
    auto* logIn = child<QPushButton>(sheet, "logIn");
    EXPECT_EQ(sheet.size(), QSize(440, 360));
    EXPECT_EQ(sheet.windowTitle(), "Log In");

    // Three spaces trim to an empty name, so the button stays disabled, and Return in the password
    // field must respect that too instead of going round the button.
    QTest::keyClicks(username, "   ");
    QTest::keyClicks(password, "pw");
    EXPECT_FALSE(logIn->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(reports.logins.isEmpty());

    username->setText("  alice\t");
    password->setText(" ");
    // Return in the user name only moves the focus.
    QTest::keyClick(username, Qt::Key_Return);
    EXPECT_TRUE(reports.logins.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(reports.logins, (QList<QPair<QString, QString>> { { "alice", " " } }));
    EXPECT_FALSE(sheet.isVisible());
}

// Cancel and connect without login exclude each other: the SSH sheet has the first and lacks the
// second, the Telnet sheet the other way round. Controls that are not offered do not exist at all,
// hence the checks for null rather than for visibility.
TEST_F(LoginSheets, WhatTheTerminalSheetOffersFollowsItsOptions)
{
    LoginSheet ssh(board, { false, false, QString() }, nullptr, &scheduler);
    EXPECT_NE(child<QPushButton>(ssh, "cancel"), nullptr);
    EXPECT_EQ(child<QPushButton>(ssh, "connectWithoutLogin"), nullptr);
    EXPECT_EQ(child<QPushButton>(ssh, "createAccount"), nullptr);
    EXPECT_TRUE(hasLabel(ssh, "Stored securely in your keyring."));

    LoginSheet telnet(board, { true, true, QString() }, nullptr, &scheduler);
    EXPECT_EQ(child<QPushButton>(telnet, "cancel"), nullptr);
    ASSERT_NE(child<QPushButton>(telnet, "createAccount"), nullptr);
    EXPECT_TRUE(
        hasLabel(telnet, QString::fromUtf8("Sign up natively \u2014 no need to visit the text interface.")));
    EXPECT_TRUE(hasLabel(telnet, "pellary.example.com:2301"));

    Reports reports;
    QObject::connect(&telnet, &LoginSheet::connectWithoutLoginChosen, [&] { ++reports.withoutLogin; });
    QObject::connect(&telnet, &LoginSheet::createAccountChosen, [&] {
        ++reports.createAccount;
        reports.visibleAtCreateAccount = telnet.isVisible();
    });
    telnet.show();
    // The reverse order of a login: here the sheet closes first and reports afterwards, so the
    // registration sheet can follow without two sheets being up at once.
    child<QPushButton>(telnet, "createAccount")->click();
    EXPECT_EQ(reports.createAccount, 1);
    EXPECT_FALSE(reports.visibleAtCreateAccount); // already closed
    EXPECT_EQ(reports.withoutLogin, 0);
}

// The name is filled in at once, but the focus waits 300 ms: after 299 the password field still
// lacks it, and one more millisecond moves it there. The password is the target because the name
// is already known.
TEST_F(LoginSheets, TheStoredNameIsFilledAndTheFocusMovesAfterAMoment)
{
    QWidget host;
    host.show();
    // The host widget is the parent and deletes the sheet when it goes out of scope, so the test
    // does not.
    auto* named = new LoginSheet(board, { true, false, "alice" }, &host, &scheduler);
    named->show();
    // A widget reports focus only inside the active window, so without this the focus checks would
    // fail whatever the sheet did.
    QApplication::setActiveWindow(named);
    EXPECT_EQ(child<QLineEdit>(*named, "username")->text(), "alice");
    scheduler.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(child<QLineEdit>(*named, "password")->hasFocus());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(child<QLineEdit>(*named, "password")->hasFocus());

    // Shown again with a name typed: the typed name stays.
    named->hide();
    child<QLineEdit>(*named, "username")->setText("bob");
    named->show();
    EXPECT_EQ(child<QLineEdit>(*named, "username")->text(), "bob");
}

// The fixture's board carries the user name alice, so the empty field in each sheet shows that the
// name is deliberately not taken over, unlike in the terminal sheet.
TEST_F(LoginSheets, FrontEndSheetsAreTitledByPurposeAndNeverPrefill)
{
    const struct {
        FrontEndPurpose purpose;
        const char* title;
    } cases[] = { { FrontEndPurpose::chat, "Chat Login" }, { FrontEndPurpose::mail, "Mail Login" },
        { FrontEndPurpose::forums, "Forums Login" } };
    for (const auto& each : cases) {
        // The last argument controls the offer to create an account; with false the button is not
        // made.
        ChatLoginSheet sheet(board, each.purpose, false);
        EXPECT_EQ(sheet.windowTitle(), each.title);
        EXPECT_EQ(child<QLabel>(sheet, "title")->text(), each.title);
        EXPECT_EQ(sheet.size(), QSize(380, 300));
        EXPECT_EQ(child<QPushButton>(sheet, "createAccount"), nullptr);
        EXPECT_TRUE(hasLabel(sheet, "Credentials will be saved for future connections."));
        EXPECT_TRUE(child<QLineEdit>(sheet, "username")->text().isEmpty());
    }

    ChatLoginSheet sheet(board, FrontEndPurpose::mail, true);
    Reports reports;
    QObject::connect(&sheet, &ChatLoginSheet::loggedIn, [&](const QString& u, const QString& p) {
        reports.logins.append({ u, p });
    });
    sheet.show();
    auto* username = child<QLineEdit>(sheet, "username");
    auto* password = child<QLineEdit>(sheet, "password");
    username->setText(" alice");
    password->setText("pw");
    // Return in the name field must not submit even though both fields are filled; the confirm
    // button does, and the leading space of the name is gone from the report.
    QTest::keyClick(username, Qt::Key_Return);
    EXPECT_TRUE(reports.logins.isEmpty());
    child<QPushButton>(sheet, "confirm")->click();
    EXPECT_EQ(reports.logins, (QList<QPair<QString, QString>> { { "alice", "pw" } }));
    EXPECT_FALSE(sheet.isVisible());

    // Escape closes without a report.
    ChatLoginSheet escaped(board, FrontEndPurpose::chat, true);
    int reported = 0;
    // Both signals feed one counter, so a zero rules out either report. The name-less lambdas take
    // no arguments, which Qt allows for signals that carry some.
    QObject::connect(&escaped, &ChatLoginSheet::loggedIn, [&] { ++reported; });
    QObject::connect(&escaped, &ChatLoginSheet::createAccountChosen, [&] { ++reported; });
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(reported, 0);
}

// Drives the form from empty to a complete SSH connection. Connect stays disabled until host, port
// and, for SSH, the user name are all acceptable, and Return obeys the same rule. The request goes
// out after the popover has closed, whereas a login sheet reports before closing.
TEST(QuickConnectSheet, TheFormFollowsTypingAndHandsOverAfterClosing)
{
    QuickConnectPopover popover;
    std::optional<QuickConnectForm::Credentials> handed;
    std::optional<Favorite> favorite;
    // True beforehand, so the later check for false also proves that the handler ran.
    bool visibleAtReport = true;
    QObject::connect(&popover, &QuickConnectPopover::connectRequested,
        [&](const Favorite& f, const std::optional<QuickConnectForm::Credentials>& c) {
            favorite = f;
            handed = c;
            visibleAtReport = popover.isVisible();
        });
    popover.show();
    auto* host = child<QLineEdit>(popover, "host");
    auto* port = child<QLineEdit>(popover, "port");
    auto* connect = child<QPushButton>(popover, "connect");
    EXPECT_EQ(port->text(), "23");
    EXPECT_EQ(popover.width(), QuickConnectPopover::formWidth);
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(popover, "username")->isVisible());

    QTest::keyClicks(host, "bbs.example.com");
    // Selecting first makes the typed digits replace the 23; otherwise they would be added to it.
    port->selectAll();
    // 70000 lies above 65535, the highest port number, so the form must refuse it although the
    // host is fine.
    QTest::keyClicks(port, "70000");
    EXPECT_FALSE(connect->isEnabled());
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_FALSE(favorite);

    port->selectAll();
    QTest::keyClicks(port, "2300");
    // Choosing SSH also rewrites the port: the typed 2300 becomes 2304, and that is the number the
    // favourite carries when it is handed over.
    child<QPushButton>(popover, "protocol:ssh")->click();
    EXPECT_EQ(port->text(), "2304");
    EXPECT_TRUE(child<QLineEdit>(popover, "username")->isVisible());
    EXPECT_EQ(child<QLineEdit>(popover, "username")->placeholderText(), "username (required)");
    EXPECT_FALSE(connect->isEnabled());
    // The name alone completes the form. The password may stay empty, and it is handed over as an
    // empty string together with the name.
    QTest::keyClicks(child<QLineEdit>(popover, "username"), "bob");
    ASSERT_TRUE(connect->isEnabled());
    QTest::keyClick(child<QLineEdit>(popover, "username"), Qt::Key_Return);
    ASSERT_TRUE(favorite);
    EXPECT_FALSE(visibleAtReport);
    EXPECT_EQ(favorite->port, 2304);
    EXPECT_EQ(favorite->connectionProtocol, ConnectionProtocol::ssh);
    EXPECT_EQ(handed, (QuickConnectForm::Credentials { "bob", "" }));
}

// Takes the recording vectors from the base but builds the real view, which has a model of its
// own. makeModel is not called here, so model_ and actions stay empty and tests go through
// view.model() instead.
class FavoritesWindow : public test::BoardActionsFixture {
protected:
    FavoritesView& makeView(const QList<Favorite>& favorites)
    {
        storeFavorites(favorites);
        AppState& state = launch();
        FavoritesWindowModel::Hooks hooks;
        // Just the terminal and chat hooks are connected. A test that opens mail, forums, settings
        // or the editor has to set the matching hook here first.
        hooks.openTerminal = [this](const QUuid& id) { openedTerminals.push_back(id); };
        hooks.openChat = [this](const QUuid& id) { openedChats.push_back(id); };
        view_ = std::make_unique<FavoritesView>(state, hooks, nullptr, scheduler_.get());
        return *view_;
    }
    void TearDown() override
    {
        // The view goes first, then the deletions that its widgets postponed are carried out, and
        // only then does the base class take the state down. In another order, widgets could
        // outlive the state they were built on.
        view_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BoardActionsFixture::TearDown();
    }
    std::unique_ptr<FavoritesView> view_;
};

// Refreshes are counted from a remembered starting value, because building the window may have
// asked for some already. Showing adds one, the avatar event adds one more, and an event of
// another name adds none.
TEST_F(FavoritesWindow, ItCannotBeMadeSmallerThanItsMinimumAndRefreshesWhenShownAndOnAvatarChange)
{
    FavoritesView& view = makeView({ test::telnetBoard("Plain", "plain.example.com") });
    EXPECT_EQ(view.minimumSize(), QSize(760, 480));
    // A request for 300 by 200 is raised to the minimum in both directions.
    view.resize(300, 200);
    EXPECT_EQ(view.size(), QSize(760, 480));
    const std::size_t before = monitor_->refreshes.size();
    view.show();
    EXPECT_EQ(monitor_->refreshes.size(), before + 1);
    AppEvents::shared().post(FavoritesView::myAvatarChanged);
    EXPECT_EQ(monitor_->refreshes.size(), before + 2);
    AppEvents::shared().post("somethingElse");
    EXPECT_EQ(monitor_->refreshes.size(), before + 2);
}

// Checks the list from two entries down to none: a plain row and a Tavren card side by side, then
// one entry after the first deletion and the empty state after the second.
TEST_F(FavoritesWindow, TheListShowsEveryFavouriteAndItsConnectButtonActs)
{
    const Favorite plain = test::telnetBoard("Plain", "plain.example.com");
    FavoritesView& view = makeView({ plain, test::tavrenBoard("Pellary", "pellary.example.com", "a") });
    view.show();
    const QList<BoardSlot*> shown = view.boardsTab().slotsInOrder();
    ASSERT_EQ(shown.size(), 2);
    // The plain favourite gets a row with its connect button, the Tavren board a card with front-end tiles.
    EXPECT_NE(shown[0]->findChild<QWidget*>("plainBoardRow"), nullptr);
    EXPECT_EQ(shown[0]->findChild<QWidget*>("chat"), nullptr);
    EXPECT_NE(shown[1]->findChild<QWidget*>("boardCard"), nullptr);
    EXPECT_NE(shown[1]->findChild<QWidget*>("chat"), nullptr);
    // The plain board needs no login, so this click leads directly to the terminal hook.
    shown[0]->findChild<ConnectButton*>()->click();
    EXPECT_EQ(openedTerminals.size(), 1u);

    // Delete acts at once, with no question asked.
    choose(view, plain, "Delete");
    // Postponed deletions wait for the event loop, which does not run by itself in a test. They
    // are carried out here so that the removed slot no longer counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.boardsTab().slotsInOrder().size(), 1);
    // With the plain favourite gone, index 0 is the Tavren board, the last one left.
    choose(view, state_->favoritesStore().favorites()[0], "Delete");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.findChild<QWidget*>("emptyState")->isVisible());
}

// A tap on a notification is kept by the shared notifier until a window collects it. There are two
// moments for that: when the window is shown, for a tap that came earlier, and when the event is
// posted, for a window that is already open.
TEST_F(FavoritesWindow, AClickedChatNotificationOpensItsChatWhenShownAndWhenAnnounced)
{
    const Favorite board = boardWithLogin("Pellary");
    FavoritesView& view = makeView({ test::telnetBoard("Plain", "plain.example.com"), board });
    ChatNotifier& notifier = ChatNotifier::shared();
    const QVariantMap tap { { "favorite", Favorite::idText(board.id) }, { "room", "lobby" } };
    notifier.didReceive(tap, [] {});
    QCoreApplication::processEvents();
    // Still pending after the event loop has run, so the hidden window has not collected it;
    // show() on the next line does.
    ASSERT_TRUE(notifier.pendingTap());
    view.show();
    EXPECT_FALSE(notifier.pendingTap());
    ASSERT_EQ(openedChats.size(), 1u);

    notifier.didReceive(tap, [] {});
    QCoreApplication::processEvents();
    ASSERT_TRUE(notifier.pendingTap());
    // The visible window does not poll the notifier: the second tap waits until this event
    // announces it, and the chat is then requested a second time.
    AppEvents::shared().post(AppEvents::openChatFromNotification);
    EXPECT_FALSE(notifier.pendingTap());
    EXPECT_EQ(openedChats.size(), 2u);
}

// Follows a sign-up through the real widgets: chat tile, login sheet, create account, registration
// sheet, and from its welcome into the chat window.
TEST_F(FavoritesWindow, CreateAccountInTheChatSheetClosesItAndThenShowsRegistration)
{
    // The sign-up sheet connects as it appears: to a port of this machine where nothing listens.
    Favorite board = test::tavrenBoard("Pellary", "127.0.0.1", "alice");
    board.port = closedLoopbackPort();
    FavoritesView& view = makeView({ board });
    view.show();
    clickTile(view, board, "chat");
    // A QPointer becomes null if the dialog is deleted, so the checks on the closed sheet cannot
    // reach a dead object unnoticed.
    QPointer<QDialog> login = view.currentSheet();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->objectName(), "chatLoginSheet");
    EXPECT_TRUE(login->isVisible());
    login->findChild<QPushButton*>("createAccount")->click();
    EXPECT_FALSE(login->isVisible());
    // Registration is expected once the posted events have run, not inside the click, so that the
    // login sheet has finished closing first.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(view.currentSheet());
    EXPECT_EQ(view.currentSheet()->objectName(), "registerSheet");
    EXPECT_TRUE(view.currentSheet()->isVisible());
    EXPECT_FALSE(view.model().isShowing(FavoritesWindowModel::Sheet::chatLogin));

    // The board's confirmation saves the login at once; the welcome's button opens the chosen window.
    auto* sheet = qobject_cast<RegisterSheet*>(view.currentSheet());
    ASSERT_NE(sheet, nullptr);
    // The port refuses connections, so the board's answer is fed to the session by hand. It takes
    // the same route as a received packet, and the favourite's name changes before any button is
    // pressed.
    sheet->session().handlePacket(
        PacketClient::PacketType::json, R"({"type": "registered", "username": "newbie"})");
    EXPECT_EQ(state_->favoritesStore().favorite(board.id)->username, "newbie");
    EXPECT_TRUE(openedChats.empty());
    sheet->findChild<QPushButton*>("chat")->click();
    EXPECT_EQ(openedChats.size(), 1u);
    EXPECT_FALSE(sheet->isVisible());
}

// The board has no stored login, so its terminal tile leads to the sheet. Closing that must leave
// neither a terminal, nor a following sheet, nor a model that still believes the sheet is showing.
TEST_F(FavoritesWindow, CancellingALoginSheetShowsNothingFurther)
{
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    FavoritesView& view = makeView({ board });
    view.show();
    clickTile(view, board, "terminal");
    QPointer<QDialog> login = view.currentSheet();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->objectName(), "loginSheet");
    // A Tavren Telnet board: connect without login stands in the cancellation place; Escape only closes.
    QTest::keyClick(login, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    // Accepts either result of closing: no current sheet at all, or one that is still referred to
    // but hidden.
    EXPECT_FALSE(view.currentSheet() && view.currentSheet()->isVisible());
    EXPECT_TRUE(openedTerminals.empty());
    EXPECT_FALSE(view.model().isShowing(FavoritesWindowModel::Sheet::terminalLogin));
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

// The application shows this window over its state, and the board actions open real windows.
class FavoritesInTheApplication : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The restore state is reached through a static call and so is shared by the tests of this
        // program; clearing it keeps an earlier test from influencing what start() opens.
        SessionRestore::resetForTesting();
    }
    void TearDown() override
    {
        // The application works on the fixture's state through its adapter. It is destroyed first,
        // and the deletions its windows postponed are run, while that state still exists.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppStateFixture::TearDown();
    }
    std::unique_ptr<TavrenClientApp> app;
};

// Runs the whole chain from a click in the list to a window of the application. The plain board
// needs no login and the other has one stored, so neither click stops at a sheet.
TEST_F(FavoritesInTheApplication, TheMainWindowHoldsTheListAndItsActionsOpenWindows)
{
    const Favorite plain = test::telnetBoard("Plain", "plain.example.com");
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ plain, board });
    launch();
    // The application owns the adapter, but the state behind it remains the fixture's.
    app = std::make_unique<TavrenClientApp>(*user_, std::make_unique<AppStateAdapter>(*state_));
    app->windows().setContentFactory(test::withStandInWindows(app->windows(), app->state()));
    app->start({});
    AppWindow* main = app->windows().favoritesWindow();
    ASSERT_NE(main, nullptr);
    auto* view = main->findChild<FavoritesView*>();
    ASSERT_NE(view, nullptr);
    // 760 is the minimum width of the favourites view, which the window around it has to pass on.
    EXPECT_GE(main->minimumSizeHint().width(), 760);

    view->boardsTab().slotOf(plain.id)->findChild<ConnectButton*>()->click();
    clickTile(*view, board, "mail");
    QList<Scene> opened;
    // Windows are told apart by the scene they were requested for. The checks ask whether a scene
    // is contained, as the main window may be in the list too.
    for (AppWindow* window : app->windows().windows())
        opened.append(window->request().scene);
    EXPECT_TRUE(opened.contains(Scene::terminal));
    EXPECT_TRUE(opened.contains(Scene::mail));
}

} // namespace
} // namespace tavren
