/*
 * Checks the round trip that brings sessions back after a restart: one state writes lists of board
 * ids and chat targets to the settings file, the next takes them out, and the restore opens the
 * sessions and reports a window for each. A restart is played by calling launch() again over the
 * same file. Stored values are mostly read through a separate Defaults object, which shows what is
 * in the file and not what a state holds. Queued saves are held back until the lists have been
 * taken, so tests take them, or run the restore, before they open sessions to be saved.
 */
#include "AppStateFakes.h"

#include "app/SessionRestore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavren {
namespace {

const test::PrivateConfigHome restoreConfigHome;

using Kind = SessionRestore::WindowKind;

// A window the restore asked for. Only the request is recorded, in the order of the calls; no
// window is made.
struct OpenedWindow {
    Kind kind;
    QUuid sessionID;
};

class SessionRestoreTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The restore runs once per process and all tests share one, so without this a later
        // test's restore would do nothing and return 0.
        SessionRestore::resetForTesting();
    }

    int restore()
    {
        return SessionRestore::run(*state_, [this](Kind kind, const QUuid& id) {
            opened_.push_back({ kind, id });
        });
    }

    QStringList storedList(const char* key) const
    {
        // Read back from the file, as the next launch does.
        Defaults file(dir_.filePath("user.conf"));
        const QVariant value = file.value(key);
        // A list of one may read back as a plain string, so it is wrapped to compare like the
        // others. A missing key also ends up as an empty list, so telling missing from empty takes
        // a separate contains().
        return value.typeId() == QMetaType::QString ? QStringList { value.toString() } : value.toStringList();
    }

    std::vector<OpenedWindow> opened_;
};

TEST_F(SessionRestoreTest, WhatIsSavedSkipsShellsClubsGamesAndBackgroundMail)
{
    test::LogCapture log;
    const Favorite a = boardWithLogin("A"), b = boardWithLogin("B");
    storeFavorites({ a, b });
    AppState& state = launch();
    // Lets saves through: until the lists are taken, queued ones are held back.
    state.takeRestoreLists();

    state.createTerminalSession(a);
    state.createTerminalSession(a); // twice: saved once
    state.createTerminalSession(b);
    // Index 2 is the first session for b, after the two for a. The flag is set after the session
    // was made, so the save must read it at the time of saving.
    factory_.terminals[2]->telnet.isClubOnly = true;
    const QUuid game = state.createTerminalSession(b);
    state.terminalSession(game)->telnetClient().gameLaunch = "chess/1";
    state.createLocalTerminalSession();
    state.createMailSession(a, std::nullopt, std::nullopt, true);
    state.createMailSession(b);
    state.createForumsSession(b);
    state.saveSessionsForRestore();

    // Five terminal sessions come down to one entry: the two for a merge, the club and game
    // sessions of b are left out, and the shell has no board to name.
    EXPECT_EQ(storedList(AppState::restoredSessionsKey), QStringList { Favorite::idText(a.id) });
    EXPECT_EQ(storedList(AppState::restoredMailSessionsKey), QStringList { Favorite::idText(b.id) });
    EXPECT_EQ(storedList(AppState::restoredForumsSessionsKey), QStringList { Favorite::idText(b.id) });
    EXPECT_TRUE(storedList(AppState::restoredChatSessionsKey).isEmpty());
    EXPECT_TRUE(Defaults(dir_.filePath("user.conf")).contains(AppState::restoredChatSessionsKey))
        << "an empty list is written, not removed";
    EXPECT_TRUE(
        log.text().contains("[AppState] Saved 1 terminal, 0 chat, 1 mail, 1 forums session(s) for restore"));
}

TEST_F(SessionRestoreTest, EachChatSessionSavesTheRoomOrConversationItShows)
{
    // The four settings stand in order of precedence: what is shown beats what was still to be
    // opened, and within each pair a conversation beats a room.
    struct Case {
        const char* what;
        std::optional<QString> viewing, channel, dm, join;
        std::optional<QString> expected;
    };
    // The first four rows take away the winner one at a time. The saved text is marked @ for a
    // conversation and # for a room, and a # already there is not doubled.
    const Case cases[] = {
        { "conversation shown", "bob", "lobby", "carol", "#games", "@bob" },
        { "room shown", std::nullopt, "lobby", "carol", "#games", "#lobby" },
        { "conversation to open", std::nullopt, std::nullopt, "carol", "#games", "@carol" },
        { "room to open without #", std::nullopt, std::nullopt, std::nullopt, "games", "#games" },
        { "room to open with #", std::nullopt, std::nullopt, std::nullopt, "#games", "#games" },
        { "nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        const Favorite board = boardWithLogin("Board");
        storeFavorites({ board });
        AppState& state = launch();
        state.takeRestoreLists();
        const QUuid id = *state.createChatSession(board);
        AppChatSession& session = *state.chatSession(id);
        session.setViewingDMUser(c.viewing);
        session.setChatChannelName(c.channel);
        session.dmOnConnect = c.dm;
        session.joinRoomOnConnect = c.join;
        state.saveSessionsForRestore();

        const QVariantMap targets
            = Defaults(dir_.filePath("user.conf")).value(AppState::restoredChatTargetsKey).toMap();
        // A chat with nothing to return to gets no entry at all, not one with an empty text.
        if (c.expected)
            EXPECT_EQ(targets.value(Favorite::idText(board.id)).toString(), *c.expected) << c.what;
        else
            EXPECT_TRUE(targets.isEmpty()) << c.what;
    }
}

TEST_F(SessionRestoreTest, SavesAreQueuedOnlyAfterTheListsWereTakenAndCoalesced)
{
    const Favorite board = boardWithLogin("Board");
    storeFavorites({ board });
    AppState& state = launch();
    // Stands for the record of an earlier run. The entries needn't be ids, because this part asks
    // only that nothing overwrites them before they are taken.
    Defaults(dir_.filePath("user.conf"))
        .setValue(AppState::restoredSessionsKey, QStringList { "kept", "until taken" });
    state.createLocalTerminalSession();
    runQueued();
    EXPECT_EQ(storedList(AppState::restoredSessionsKey), (QStringList { "kept", "until taken" }));

    state.takeRestoreLists();
    EXPECT_TRUE(storedList(AppState::restoredSessionsKey).isEmpty());
    const QUuid chat = *state.createChatSession(board); // saves at once, and queues one more
    // Set up after the chat's immediate save, so that its writes are not counted; the save the
    // chat queued still is.
    QSignalSpy writes(user_.get(), &Defaults::changed);
    state.createLocalTerminalSession();
    state.createLocalTerminalSession();
    state.chatSession(chat)->setChatChannelName(QString("lobby"));
    state.chatSession(chat)->setViewingDMUser(QString("bob"));
    EXPECT_EQ(writes.count(), 0);
    runQueued();
    // Five requests were waiting by now: one from the chat, two from the shells, and one each from
    // the room and the conversation. Saved one by one they could have signalled up to 25 times.
    EXPECT_EQ(writes.count(), 5) << "one save: four lists and the targets";
    EXPECT_EQ(Defaults(dir_.filePath("user.conf"))
                  .value(AppState::restoredChatTargetsKey)
                  .toMap()
                  .value(Favorite::idText(board.id)),
        QVariant("@bob"));
}

// Every session opened or closed saves the record, and the first window waits for the restore to take it:
// one write of the settings file each, and none at a launch with nothing saved or a record with nothing in
// it.
TEST_F(SessionRestoreTest, TheRecordIsSavedAndTakenInOneWriteEach)
{
    const Favorite board = boardWithLogin("Board");
    storeFavorites({ board });
    {
        AppState& state = launch();
        // Launching may write to the file as well, so writes are counted from here.
        const int atLaunch = userFileWrites();
        EXPECT_EQ(restore(), 0);
        EXPECT_EQ(userFileWrites(), atLaunch) << "nothing saved, so nothing to remove";
        state.saveSessionsForRestore();
        EXPECT_EQ(userFileWrites(), atLaunch + 1) << "one save: four lists and the targets";
    }
    {
        AppState& state = launch();
        const int atLaunch = userFileWrites();
        // The save above left all its keys in the file with empty values, which is a different
        // case from the first launch, where there were none.
        const AppState::RestoreLists lists = state.takeRestoreLists();
        EXPECT_TRUE(lists.terminal.isEmpty() && lists.chat.isEmpty() && lists.mail.isEmpty()
            && lists.forums.isEmpty());
        EXPECT_TRUE(lists.chatTargets.isEmpty());
        EXPECT_EQ(userFileWrites(), atLaunch) << "an empty record reads as none and is left";
        const QUuid chat = *state.createChatSession(board); // saves at once
        state.chatSession(chat)->setChatChannelName(QString("lobby")); // queues a save
        runQueued();
        // One write for the chat's immediate save and one for the queue, where the room's change
        // joins the save the chat had already queued.
        EXPECT_EQ(userFileWrites(), atLaunch + 2);
    }
    AppState& state = launch();
    const int atLaunch = userFileWrites();
    const AppState::RestoreLists lists = state.takeRestoreLists();
    EXPECT_EQ(lists.chat, QList<QUuid> { board.id });
    // The name was set without a # and comes back with one, because the saved text carries the
    // mark.
    EXPECT_EQ(lists.chatTargets, (QHash<QUuid, QString> { { board.id, "#lobby" } }));
    // Five keys are removed in a single write, so they can't be taken out one by one.
    EXPECT_EQ(userFileWrites(), atLaunch + 1) << "the record goes as it came";
    for (const char* key :
        { AppState::restoredSessionsKey, AppState::restoredChatSessionsKey, AppState::restoredMailSessionsKey,
            AppState::restoredForumsSessionsKey, AppState::restoredChatTargetsKey })
        EXPECT_FALSE(Defaults(dir_.filePath("user.conf")).contains(key)) << key;
}

TEST_F(SessionRestoreTest, UnreadableSavedValuesCountAsEmpty)
{
    const QString good = Favorite::idText(QUuid::createUuid());
    {
        // Kept in a block of its own so that this writer is gone before the state reads the file.
        Defaults user(dir_.filePath("user.conf"));
        // Three entries give one id: the first does not parse, and the form in braces is the same
        // id as the plain one, so it is dropped as a duplicate.
        user.setValue(AppState::restoredSessionsKey, QStringList { "not-a-uuid", good, "{" + good + "}" });
        user.setValue(AppState::restoredChatSessionsKey, 42);
        user.setValue(AppState::restoredMailSessionsKey, QVariantMap { { "a", 1 } });
        // The key x is no id, so that pair alone is lost and the other one survives.
        user.setValue(AppState::restoredChatTargetsKey, QVariantMap { { good, "@bob" }, { "x", "#y" } });
    }
    AppState& state = launch();
    const AppState::RestoreLists lists = state.takeRestoreLists();
    EXPECT_EQ(lists.terminal, QList<QUuid> { QUuid::fromString(good) });
    EXPECT_TRUE(lists.chat.isEmpty() && lists.mail.isEmpty() && lists.forums.isEmpty());
    EXPECT_EQ(lists.chatTargets, (QHash<QUuid, QString> { { QUuid::fromString(good), "@bob" } }));
    // Values that could not be read are removed too, so the next launch does not meet them again.
    // The forums key is left out because nothing wrote it.
    for (const char* key : { AppState::restoredSessionsKey, AppState::restoredChatSessionsKey,
             AppState::restoredMailSessionsKey, AppState::restoredChatTargetsKey })
        EXPECT_FALSE(Defaults(dir_.filePath("user.conf")).contains(key)) << key;

    // Compare the bad key above, which cost only its own entry: the number 7 as a value makes the
    // good pair go as well.
    user_->setValue(AppState::restoredChatTargetsKey,
        QVariantMap { { good, "@bob" }, { Favorite::idText(QUuid::createUuid()), 7 } });
    EXPECT_TRUE(state.takeRestoreLists().chatTargets.isEmpty())
        << "one value that is not a text spoils the record";
}

TEST_F(SessionRestoreTest, TheSessionsOpenAtQuitComeBackOnceAtTheNextLaunch)
{
    const Favorite a = boardWithLogin("A"), b = boardWithLogin("B");
    // In the favourites but with no saved login. A terminal session can still be opened for it, so
    // it gets into the record.
    Favorite noLogin = test::tavrenBoard("No login", "nologin.example.com", "nobody");
    storeFavorites({ a, b, noLogin });
    {
        AppState& state = launch();
        // Nothing to restore yet, but this run takes the lists, and the saves that follow wait for
        // that.
        EXPECT_EQ(restore(), 0);
        state.createTerminalSession(a);
        state.createTerminalSession(noLogin);
        const QUuid dm = *state.createChatSession(a);
        state.chatSession(dm)->setViewingDMUser(QString("bob"));
        const QUuid room = *state.createChatSession(b);
        state.chatSession(room)->setChatChannelName(QString("lobby"));
        state.createMailSession(b);
        state.createForumsSession(a);
        state.handleTermination();
    }

    SessionRestore::resetForTesting(); // a new process
    test::LogCapture log;
    AppState& state = launch();
    // The record lists six sessions, 2 + 2 + 1 + 1, as the log line says. The terminal for the
    // board without a login opens no window, which leaves five.
    EXPECT_EQ(restore(), 5);
    EXPECT_TRUE(
        log.text().contains("[SessionRestore] Restoring 2 terminal, 2 chat, 1 mail, 1 forums session(s)"));

    std::vector<Kind> kinds;
    for (const OpenedWindow& window : opened_)
        kinds.push_back(window.kind);
    // Windows come grouped by kind, and the two chats in the order they were opened. The indexes
    // below rest on this: 1 is the conversation on a, 2 the room on b.
    EXPECT_EQ(
        kinds, (std::vector<Kind> { Kind::terminal, Kind::chat, Kind::chat, Kind::mail, Kind::forums }));
    EXPECT_EQ(state.terminalSession(opened_[0].sessionID)->favorite()->id, a.id);
    EXPECT_EQ(state.terminalSessions().size(), 1u) << "the board without a login is not restored";

    const AppChatSession* dm = state.chatSession(opened_[1].sessionID);
    const AppChatSession* room = state.chatSession(opened_[2].sessionID);
    ASSERT_TRUE(dm && room);
    EXPECT_EQ(dm->favorite().id, a.id);
    // The saved text was @bob. The mark only tells a conversation from a room and is taken off
    // here, while a room keeps its #.
    EXPECT_EQ(dm->dmOnConnect, QString("bob"));
    EXPECT_EQ(room->joinRoomOnConnect, QString("#lobby"));
    EXPECT_EQ(state.mailSession(opened_[3].sessionID)->favorite().id, b.id);
    EXPECT_EQ(state.forumsSession(opened_[4].sessionID)->favorite().id, a.id);

    // The restored sessions are saved again at once; the board without a login is gone for good.
    EXPECT_EQ(storedList(AppState::restoredSessionsKey), QStringList { Favorite::idText(a.id) });
    EXPECT_EQ(restore(), 0) << "once per process";
    EXPECT_EQ(opened_.size(), 5u);
}

} // namespace
} // namespace tavren
