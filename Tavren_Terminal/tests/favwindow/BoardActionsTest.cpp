// The board actions and the procedures the favourites window's sheets share, over the application state with
// its session fakes and an in-memory keyring.
#include "BoardActionsFixture.h"

#include "favorites/FrontEndTargets.h"
#include "platform/UnavailableSecretStore.h"

namespace tavren {
namespace {

using View = StatusMonitoring::View;
using Mark = test::FakeStatusMonitor::ViewMark;

class BoardActions_ : public test::BoardActionsFixture { };

// Reads the restore list as the texts of board ids, straight from the defaults; nothing stored
// there gives an empty list.
QStringList restoredTerminals(Defaults& defaults)
{
    return defaults.value(AppState::restoredSessionsKey).toStringList();
}

// Counts opened terminals over three boards. The plain Telnet board and the local shell bring the
// count to 2 with no sheet raised; the Tavren board without a stored login raises terminalLogin
// and leaves it at 2. Once a credential is in the keyring, the same action opens the third
// terminal.
TEST_F(BoardActions_, ATerminalStartsAtOnceUnlessATavrenBoardHasNoLogin)
{
    const Favorite plain = test::telnetBoard("Plain", "plain.example.com");
    Favorite tavren = test::tavrenBoard("Tavren", "tavren.example.com", "alice");
    // A local shell has neither host nor port, so an empty host and port 0 must not keep a
    // terminal from starting.
    Favorite shell = test::telnetBoard("Shell", "");
    shell.connectionProtocol = ConnectionProtocol::localShell;
    shell.port = 0;
    makeModel({ plain, tavren, shell });

    actions.terminal(plain);
    actions.terminal(shell);
    EXPECT_EQ(openedTerminals.size(), 2u);
    EXPECT_TRUE(raised.empty());

    actions.terminal(tavren);
    EXPECT_EQ(openedTerminals.size(), 2u);
    EXPECT_EQ(raised, std::vector { Sheet::terminalLogin });
    EXPECT_EQ(model().sheetFavorite(Sheet::terminalLogin)->id, tavren.id);

    model().sheetDismissed(Sheet::terminalLogin);
    // The credential is filed under host, port, TLS flag and user name. They repeat the board's
    // own values, 2301 with TLS on, so that the second try finds the login.
    ASSERT_TRUE(KeychainHelper::saveCredential(tavren.host, int(tavren.port), true, "alice", "pw"));
    actions.terminal(tavren);
    ASSERT_EQ(openedTerminals.size(), 3u);
    EXPECT_FALSE(terminal(openedTerminals.back()).telnet.isClubOnly);
}

// Two conditions decide each row: a user name that is not empty, and either a password or a stored
// key. The name bob with an empty password therefore starts with the key and stops without it,
// while a key alone does not make up for a missing or empty name.
TEST_F(BoardActions_, SshTerminalsNeedANameAndAPasswordOrAStoredKey)
{
    const struct {
        const char* name;
        std::optional<KeychainHelper::Login> stored;
        bool keyStored;
        // Also decides the sheet: a row that starts must raise nothing, and one that does not
        // start must raise a sheet.
        bool starts;
    } cases[] = {
        { "no login", std::nullopt, true, false },
        { "empty user name", KeychainHelper::Login { "", "pw" }, true, false },
        { "name and password", KeychainHelper::Login { "bob", "pw" }, false, true },
        { "name, no password, key", KeychainHelper::Login { "bob", "" }, true, true },
        { "name, no password, no key", KeychainHelper::Login { "bob", "" }, false, false },
    };
    int index = 0;
    for (const auto& each : cases) {
        // Each row gets a host of its own, ssh0 to ssh4. The keyring outlives makeModel, so with a
        // shared host the login of one row could be found by the next.
        Favorite ssh = test::telnetBoard("SSH", QString("ssh%1.example.com").arg(index++), 22);
        ssh.connectionProtocol = ConnectionProtocol::ssh;
        if (each.stored) {
            // The favourite carries the same name as the credential, which ties the two together;
            // in the row without a login both stay unset.
            ssh.username = each.stored->username;
            ASSERT_TRUE(KeychainHelper::saveCredential(
                ssh.host, 22, false, each.stored->username, each.stored->password));
        }
        makeModel({ ssh });
        // Set after makeModel because the hook reads the flag when it is called. The two vectors
        // are emptied here as well, since they still hold what the previous row opened or raised.
        loginKeyStored = each.keyStored;
        openedTerminals.clear();
        raised.clear();
        actions.terminal(ssh);
        EXPECT_EQ(openedTerminals.size(), each.starts ? 1u : 0u) << each.name;
        EXPECT_EQ(raised.empty(), each.starts) << each.name;
    }
}

// The board does have a stored login. Empty auto-login fields therefore show that the action left
// the login out on purpose, not that there was none to find.
TEST_F(BoardActions_, WithoutLoginNeverAsksAndNeverLogsIn)
{
    const Favorite board = boardWithLogin("Pellary");
    makeModel({ board });
    actions.terminalWithoutLogin(board);
    ASSERT_EQ(openedTerminals.size(), 1u);
    EXPECT_TRUE(raised.empty());
    const TelnetClient& telnet = terminal(openedTerminals[0]).telnet;
    EXPECT_FALSE(telnet.autoLoginUsername);
    EXPECT_FALSE(telnet.autoLoginPassword);
}

// Without a stored login both club and game stop at the terminal sheet. The login typed there
// leads to an ordinary terminal: neither the club flag nor the requested game is carried over to
// it.
TEST_F(BoardActions_, ClubAndGameNeedAStoredLoginAndLoggingInThereOpensAPlainTerminal)
{
    Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "old");
    makeModel({ board });
    actions.club(board);
    actions.game(board, "chess/NEW");
    EXPECT_EQ(raised, (std::vector { Sheet::terminalLogin, Sheet::terminalLogin }));
    EXPECT_TRUE(openedTerminals.empty());

    // The password is kept exactly as typed, so " pw " comes back from the keyring with both
    // spaces. The name replaces "old" in the stored favourite too, so favourite and credential
    // agree afterwards.
    model().logInToTerminal("alice", " pw ", board);
    ASSERT_EQ(openedTerminals.size(), 1u);
    const TelnetClient& telnet = terminal(openedTerminals[0]).telnet;
    EXPECT_FALSE(telnet.isClubOnly);
    EXPECT_FALSE(telnet.gameLaunch);
    EXPECT_EQ(KeychainHelper::loadCredential(board.host, int(board.port), true, QString("alice")),
        (KeychainHelper::Login { "alice", " pw " }));
    EXPECT_EQ(state_->favoritesStore().favorite(board.id)->username, "alice");
}

// Opens a club terminal and a game terminal and finds the restore list still empty after each one.
// The plain terminal opened last does add the board's id, which proves that the list is written in
// this setup and that the empty results before it mean something.
TEST_F(BoardActions_, ClubAndGameTerminalsNeverEnterTheRestoreState)
{
    const Favorite board = boardWithLogin("Pellary");
    makeModel({ board });
    actions.club(board);
    EXPECT_TRUE(restoredTerminals(*user_).isEmpty());
    actions.game(board, "chess/12");
    EXPECT_TRUE(restoredTerminals(*user_).isEmpty());
    ASSERT_EQ(openedTerminals.size(), 2u);
    EXPECT_TRUE(terminal(openedTerminals[0]).telnet.isClubOnly);
    EXPECT_EQ(terminal(openedTerminals[1]).telnet.gameLaunch, "chess/12");

    actions.terminal(board);
    EXPECT_EQ(restoredTerminals(*user_), QStringList { Favorite::idText(board.id) });
}

// With a login in the keyring each front end opens its window without a sheet. The fake chat
// session holds the very name and password that were stored, so the login travels from the keyring
// through the model into the session.
TEST_F(BoardActions_, FrontEndsMarkTheViewAndOpenTheirWindowWithTheStoredLogin)
{
    const Favorite board = boardWithLogin("Pellary");
    makeModel({ board });
    actions.chat(board);
    actions.mail(board);
    actions.forums(board);
    EXPECT_EQ(openedChats.size(), 1u);
    EXPECT_EQ(openedMails.size(), 1u);
    EXPECT_EQ(openedForums.size(), 1u);
    EXPECT_TRUE(raised.empty());
    // The chat mark is at the front because chat was the first action called.
    EXPECT_EQ(monitor_->opened.front(), (Mark { View::chat, board.id }));
    EXPECT_EQ(factory_.chats.front()->login, (KeychainHelper::Login { "alice", "pw" }));
}

// The view is marked as opened on the status monitor before anyone has logged in, so cancelling
// must undo it: dismissing the sheet closes the same view for the same board and asks for one
// refresh that covers this board alone. The table runs this for chat, mail and forums, whose view
// is called messages.
TEST_F(BoardActions_, ACancelledFrontEndLoginSheetTakesItsViewMarkBack)
{
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    makeModel({ board });
    const struct {
        std::function<void(const Favorite&)> action;
        Sheet sheet;
        View view;
    } cases[] = {
        { actions.chat, Sheet::chatLogin, View::chat },
        { actions.mail, Sheet::mailLogin, View::mail },
        { actions.forums, Sheet::forumsLogin, View::messages },
    };
    for (const auto& each : cases) {
        // The comparisons below expect exactly one entry each, so what the previous row recorded
        // has to go first.
        monitor_->opened.clear();
        monitor_->closed.clear();
        monitor_->refreshes.clear();
        each.action(board);
        // Marked even though only the sheet came up.
        EXPECT_EQ(monitor_->opened, std::vector { (Mark { each.view, board.id }) });
        EXPECT_TRUE(model().isShowing(each.sheet));
        model().sheetDismissed(each.sheet);
        EXPECT_FALSE(model().isShowing(each.sheet));
        EXPECT_EQ(monitor_->closed, std::vector { (Mark { each.view, board.id }) });
        ASSERT_EQ(monitor_->refreshes.size(), 1u);
        EXPECT_EQ(monitor_->refreshes[0].size(), 1);
        EXPECT_EQ(monitor_->refreshes[0][0].id, board.id);
    }
    EXPECT_TRUE(openedChats.empty() && openedMails.empty() && openedForums.empty());
}

// The counterpart of the cancelled sheet: the login is handed over first and the dismissal
// follows, the order in which the real sheet reports and closes. The same sheetDismissed call must
// then leave the mark in place, because the mail window did open.
TEST_F(BoardActions_, ALoginTypedInTheSheetIsSavedAndKeepsTheMark)
{
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "old");
    makeModel({ board });
    actions.mail(board);
    model().saveLoginThenOpen("alice", "pw", board, FrontEndPurpose::mail);
    model().sheetDismissed(Sheet::mailLogin);
    EXPECT_EQ(openedMails.size(), 1u);
    EXPECT_TRUE(monitor_->closed.empty());
    EXPECT_EQ(factory_.mails.front()->login, (KeychainHelper::Login { "alice", "pw" }));
    // The favourite had the name "old". It must change along with the keyring entry, or a later
    // lookup by the favourite's name would miss the login just saved.
    EXPECT_EQ(state_->favoritesStore().favorite(board.id)->username, "alice");
    EXPECT_EQ(
        KeychainHelper::loadCredential(board.host, int(board.port), true, QString("alice"))->password, "pw");
}

// The login cannot be read back from a store that refuses it, so the model has to pass the typed
// one to the session itself. The user gets one loginNotSaved message, and the chat window opens
// all the same.
TEST_F(BoardActions_, WithoutAKeyringTheTypedLoginStillReachesTheSessionAndTheUserIsTold)
{
    UnavailableSecretStore none;
    // Preferred and legacy store are both replaced, so neither can quietly take the login. The
    // helper is reset after the exchange so that it starts afresh on the new pair.
    SecretStore::replaceForTesting(&none, &none);
    KeychainHelper::resetForTesting();
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "old");
    makeModel({ board });
    QStringList told;
    QObject::connect(&model(), &FavoritesWindowModel::loginNotSaved, [&](const QString& m) { told << m; });
    actions.chat(board);
    model().saveLoginThenOpen("alice", "pw", board, FrontEndPurpose::chat);
    model().sheetDismissed(Sheet::chatLogin);
    EXPECT_EQ(told, QStringList { KeychainHelper::saveFailedMessage });
    ASSERT_EQ(openedChats.size(), 1u);
    EXPECT_EQ(factory_.chats.front()->login, (KeychainHelper::Login { "alice", "pw" }));
    // Not the same sheet again.
    EXPECT_EQ(raised, std::vector { Sheet::chatLogin });
    // The replacement store is a local variable of this test, so the fixture's own stores go back
    // in before it is destroyed.
    SecretStore::replaceForTesting(&preferred_, &legacy_);
}

// While the login sheet is up, requestRegistration is merely remembered; it is sheetDismissed that
// raises the registration sheet for the remembered board. The order matters because one sheet has
// to be gone before the next one appears.
TEST_F(BoardActions_, CreatingAnAccountRaisesRegistrationOnceTheLoginSheetHasClosed)
{
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    makeModel({ board });
    actions.chat(board);
    model().requestRegistration(board);
    EXPECT_FALSE(model().isShowing(Sheet::registration));
    model().sheetDismissed(Sheet::chatLogin);
    EXPECT_EQ(raised, (std::vector { Sheet::chatLogin, Sheet::registration }));
    EXPECT_EQ(model().sheetFavorite(Sheet::registration)->id, board.id);
    model().sheetDismissed(Sheet::registration);

    // Handed on once: a later cancelled sheet raises nothing.
    actions.mail(board);
    model().sheetDismissed(Sheet::mailLogin);
    EXPECT_EQ(raised, (std::vector { Sheet::chatLogin, Sheet::registration, Sheet::mailLogin }));
}

// Starts from a plain Telnet favourite with no user name. Saving the registered login sets
// isTavren and the new name on the stored copy, and the places chosen afterwards open with that
// login.
TEST_F(BoardActions_, RegistrationSavesTheLoginMarksTheBoardAndOpensTheChosenPlace)
{
    const Favorite board = test::telnetBoard("Plain", "plain.example.com");
    makeModel({ board });
    model().saveRegisteredLogin("newbie", "generated", board);
    const Favorite stored = *state_->favoritesStore().favorite(board.id);
    EXPECT_TRUE(stored.isTavren);
    EXPECT_EQ(stored.username, "newbie");

    // The board passed here is the copy from before the sign-up, still without the name and the
    // Tavren mark. That the forums session gets the new login shows that the model does not depend
    // on the caller's copy being current.
    model().openAfterRegistration(RegisterDestination::forums, board);
    model().openAfterRegistration(RegisterDestination::terminal, board);
    // No destination means that the user just closed the welcome: the counts stay at one forums
    // window and one terminal.
    model().openAfterRegistration(std::nullopt, board);
    EXPECT_EQ(openedForums.size(), 1u);
    EXPECT_EQ(openedTerminals.size(), 1u);
    EXPECT_EQ(factory_.forums.front()->login, (KeychainHelper::Login { "newbie", "generated" }));
}

// The sign-up sheet's welcome says itself that the login was not saved: no alert on top of it, and the
// login goes once to the window it opens.
TEST_F(BoardActions_, ASignUpWhoseLoginCannotBeSavedHandsItToTheWindowItOpensOnce)
{
    UnavailableSecretStore none;
    SecretStore::replaceForTesting(&none, &none);
    KeychainHelper::resetForTesting();
    const Favorite board = test::telnetBoard("Plain", "plain.example.com");
    makeModel({ board });
    QStringList told;
    QObject::connect(&model(), &FavoritesWindowModel::loginNotSaved, [&](const QString& m) { told << m; });
    // False reports that the keyring did not take the login. The favourite is given the new user
    // name regardless, and since the caller learns of the failure from the result, no
    // loginNotSaved is emitted.
    EXPECT_FALSE(model().saveRegisteredLogin("auditor", "generated", board));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(state_->favoritesStore().favorite(board.id)->username, "auditor");

    // Between these two calls the model itself holds the login that could not be saved. The first
    // window uses it up, which is why the mail request after it ends at a sheet.
    model().openAfterRegistration(RegisterDestination::chat, board);
    ASSERT_EQ(openedChats.size(), 1u);
    EXPECT_EQ(factory_.chats.front()->login, (KeychainHelper::Login { "auditor", "generated" }));
    // Once: the next window asks for the login as any would without a keyring.
    model().openAfterRegistration(RegisterDestination::mail, board);
    EXPECT_EQ(raised, std::vector { Sheet::mailLogin });
    SecretStore::replaceForTesting(&preferred_, &legacy_);
}

// What the sheet offers depends on the board: connecting without a login is open to Telnet but not
// to SSH, and creating an account is for Tavren boards.
TEST_F(BoardActions_, TheTerminalSheetOffersWhatTheBoardAllowsAndStartsFromTheStoredName)
{
    Favorite ssh = test::telnetBoard("SSH", "ssh.example.com", 22);
    ssh.connectionProtocol = ConnectionProtocol::ssh;
    ssh.username = "stored-in-favourite";
    Favorite plain = test::telnetBoard("Plain", "plain.example.com");
    makeModel({ ssh, plain });
    EXPECT_FALSE(model().offersConnectWithoutLogin(ssh));
    EXPECT_TRUE(model().offersConnectWithoutLogin(plain));
    EXPECT_FALSE(model().offersCreateAccount(plain));
    EXPECT_TRUE(model().offersCreateAccount(test::tavrenBoard("T", "t.example.com", "a")));
    // The name in the favourite alone is not enough: with no credential behind it the field starts
    // empty. After the save below, the same call returns the name.
    EXPECT_EQ(model().terminalLoginInitialUsername(ssh), "");

    ASSERT_TRUE(KeychainHelper::saveCredential(ssh.host, 22, false, "stored-in-favourite", "pw"));
    EXPECT_EQ(model().terminalLoginInitialUsername(ssh), "stored-in-favourite");
}

// A chat session that can also be aimed while it exists. It records each target it is given, so a
// test can tell a reused session that was redirected from one that was merely brought to the
// front.
struct TargetChat final : AppChatSession, ChatTargetOpener {
    using AppChatSession::AppChatSession;
    bool isChatConnected() const override { return false; }
    // Not connected but reconnecting: that is enough for the session to count as live and be
    // reused.
    bool isReconnecting() const override { return true; }
    void connect() override { }
    void disconnect() override { }
    void open(const std::optional<QString>& room, const std::optional<QString>& dm) override
    {
        opened.push_back({ room, dm });
    }
    void setOpensInRoom(bool value) override { opensInRoom = value; }
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> opened;
    bool opensInRoom = false;
};

// Follows one board through four requests. A new session is made when none is live, and connecting
// or reconnecting is enough to be live, so the table goes from 1 session to 1, then 2, then 2.
TEST_F(BoardActions_, ChatSessionsJoinTheRoomOrReuseALiveSession)
{
    const Favorite board = boardWithLogin("Pellary");
    makeModel({ board });
    // None is the answer here even though a chat window opens, so the result alone does not tell
    // whether the request worked.
    EXPECT_EQ(actions.chatSession(board, QString("lobby"), std::nullopt), std::nullopt);
    ASSERT_EQ(openedChats.size(), 1u);
    // A new session cannot enter a room yet, so the target is left on it for the moment it
    // connects. The room gains its prefix on the way: "lobby" becomes "#lobby".
    AppChatSession& made = *state_->chatSession(openedChats[0]);
    EXPECT_EQ(made.joinRoomOnConnect, "#lobby");
    EXPECT_EQ(made.dmOnConnect, std::nullopt);

    // A session still connecting is live: a second request reuses it instead of logging in again.
    factory_.chats.back()->connecting = true;
    actions.chatSession(board, std::nullopt, std::nullopt);
    EXPECT_EQ(state_->chatSessions().size(), 1u);
    EXPECT_EQ(openedChats.back(), factory_.chats.back()->id());
    // The first session stays in the table but is no longer live, so the next request has to make
    // a second one beside it.
    factory_.chats.back()->connecting = false;

    actions.chatSession(board, std::nullopt, QString("bob"));
    EXPECT_EQ(
        state_->chatSessions().size(), 2u); // the first was neither connecting, connected nor reconnecting
    factory_.chats.back()->reconnecting = true;
    // A request without a target reuses the second session and leaves its pending "bob" alone.
    actions.chatSession(board, std::nullopt, std::nullopt);
    EXPECT_EQ(state_->chatSessions().size(), 2u);
    EXPECT_EQ(openedChats.back(), factory_.chats.back()->id());
    EXPECT_EQ(factory_.chats.back()->dmOnConnect, "bob");
}

// With a live session there is no connect to wait for, so the room goes through open() at once. It
// arrives as plain "games", without the prefix that a room to be joined on connect receives.
TEST_F(BoardActions_, ALiveChatSessionIsAimedAtTheRoomThroughItsOpener)
{
    const Favorite board = boardWithLogin("Pellary");
    makeModel({ board });
    auto live = std::make_unique<TargetChat>(board);
    // The table takes ownership below, so this pointer is good for as long as the session stays in
    // the table.
    TargetChat* chat = live.get();
    // A chat session that reconnects and can be aimed, put straight into the state's table.
    const_cast<SessionTable<AppChatSession>&>(state_->chatSessions()).insert(std::move(live));
    actions.chatSession(board, QString("games"), std::nullopt);
    ASSERT_EQ(chat->opened.size(), 1u);
    EXPECT_EQ(chat->opened[0].first, "games");
    EXPECT_TRUE(chat->opensInRoom);
    EXPECT_EQ(openedChats, std::vector { chat->id() });
}

// Session closures differ from the chat, mail and forums actions in one point: they raise the
// login sheet without marking the view as opened. A dismissal must therefore not report a close,
// which would have no matching open.
TEST_F(BoardActions_, SessionClosuresWithoutALoginRaiseTheSheetWithoutAMarkAndAnswerNone)
{
    const Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    makeModel({ board });
    EXPECT_EQ(actions.mailSession(board, BoardActions::MailReference { 7, 3 }), std::nullopt);
    EXPECT_EQ(raised, std::vector { Sheet::mailLogin });
    EXPECT_TRUE(monitor_->opened.empty());
    model().sheetDismissed(Sheet::mailLogin);
    EXPECT_TRUE(monitor_->closed.empty()); // nothing to take back
    EXPECT_EQ(actions.forumsSession(board), std::nullopt);
}

// Walks through the remaining actions with the editor played by the test. Each edit or add hands
// over a fresh editorSaved callback, so it has to be called before the next request replaces it.
// The edit's callback changes the entry in place at index 0, while the add's callback appends at
// index 2.
TEST_F(BoardActions_, EditAddDeleteAndSettings)
{
    const Favorite first = test::telnetBoard("First", "first.example.com");
    const Favorite second = test::telnetBoard("Second", "second.example.com");
    makeModel({ first, second });

    actions.edit(first);
    ASSERT_EQ(editorAskedFor.size(), 1u);
    EXPECT_EQ(editorAskedFor[0]->id, first.id);
    // A copy keeps the id, which marks it as the same favourite under a new name; telnetBoard
    // would have created a new id.
    Favorite renamed = first;
    renamed.name = "Renamed";
    editorSaved(renamed);
    EXPECT_EQ(state_->favoritesStore().favorites()[0].name, "Renamed");

    actions.add();
    EXPECT_FALSE(editorAskedFor[1]);
    editorSaved(test::telnetBoard("Third", "third.example.com"));
    EXPECT_EQ(state_->favoritesStore().favorites().size(), 3);
    EXPECT_EQ(state_->favoritesStore().favorites()[2].name, "Third");

    actions.remove(second);
    EXPECT_FALSE(state_->favoritesStore().favorite(second.id));
    actions.settings();
    EXPECT_EQ(settingsOpened, 1);
    actions.refresh();
    EXPECT_FALSE(monitor_->refreshes.empty());
}

// A one-off connection goes through the model without ever entering the favourites store. The
// terminal is opened from the queue rather than inside the call, so nothing is open until
// runQueued.
TEST_F(BoardActions_, QuickConnectRunsLaterSavesTheLoginAndAddsNoFavourite)
{
    makeModel();
    Favorite oneOff = test::telnetBoard("q.example.com", "q.example.com", 2301);
    oneOff.usesTLS = true;
    // An empty user name is a legal value here: the password is still saved, filed under "", and
    // the lookup below finds it by that same empty name.
    model().connectTerminal(oneOff, QuickConnectForm::Credentials { "", "pw" });
    EXPECT_TRUE(openedTerminals.empty());
    runQueued();
    ASSERT_EQ(openedTerminals.size(), 1u);
    EXPECT_EQ(terminal(openedTerminals[0]).favorite()->username, "");
    EXPECT_EQ(KeychainHelper::loadCredential("q.example.com", 2301, true, QString(""))->password, "pw");
    EXPECT_TRUE(state_->favoritesStore().favorites().isEmpty());

    // Confirmed as a Tavren board later: still not a favourite.
    terminal(openedTerminals[0]).onTavrenConfirmed();
    // The confirmation must not add the board through the back door: the list is as empty as
    // before.
    EXPECT_TRUE(state_->favoritesStore().favorites().isEmpty());
}

} // namespace
} // namespace tavren
