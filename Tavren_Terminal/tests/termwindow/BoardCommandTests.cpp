/*
 * Feeds commands and payloads to a BoardCommandDispatcher and checks what they do to the screen,
 * the session, the notification centre and the window callbacks. The two static parsing helpers
 * are checked on their own. The BoardCommands tests use a session that is never connected and a
 * clock moved only by hand, and they read the effects straight after the call. The last two tests
 * add a session view: one connects to a FakeBoard to time the hang-up, the other routes raw bytes
 * through the receive path.
 */
#include "connections/TelnetClient.h"
#include "terminal/BoardCommandDispatcher.h"
#include "terminal/TerminalReceivePath.h"
#include "terminal/ui/TerminalSessionView.h"
#include "transfers/FileTransferManager.h"

#include "FakeBoard.h"
#include "TermWindowTestSupport.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

class BoardCommands : public ::testing::Test {
protected:
    BoardCommands()
        : screen(80, 24, 100, TerminalProfile::bbsClassic)
    {
        // The dispatcher gets the fixture's own objects, so a setting changed through `fixture` is
        // the one it reads and a notification it posts is found in `fixture.center()`.
        BoardCommandDispatcher::Services services;
        services.defaults = &fixture.defaults();
        services.scheduler = &fixture.scheduler();
        services.notifications = &fixture.center();
        services.presentation = &fixture.notifier();
        services.chatEvents = { &fixture.defaults(), &fixture.notifier() };
        dispatcher = std::make_unique<BoardCommandDispatcher>(fixture.session(), screen, services);
        dispatcher->onCloseWindow = [this] { ++closes; };
        // Samples the clean-end flag at the moment of the callback. The result is true only if the
        // callback ran and ran before the flag was set; it stays false if the callback never came.
        dispatcher->onWindowClosing
            = [this] { closingBeforeHangUp = !fixture.session().telnetClient().sessionEndedCleanly; };
        dispatcher->onOpenClubChat = [this](const QString& room) { rooms.append(room); };
    }
    void run(const std::string& command, const std::string& payload)
    {
        dispatcher->handleBoardCommand(command, payload);
    }
    // The id as it appears in notification identifiers: 36 upper-case characters with hyphens and
    // no braces.
    QString boardID() { return fixture.session().favorite()->id.toString(QUuid::WithoutBraces).toUpper(); }

    // Declaration order matters: members are destroyed in reverse, so the dispatcher goes before
    // the screen and the session it was built on.
    BoardFixture fixture;
    ANSIScreen screen;
    std::unique_ptr<BoardCommandDispatcher> dispatcher;
    int closes = 0;
    bool closingBeforeHangUp = false;
    QStringList rooms;
};

} // namespace

// A colour is '#', at most one '+', then hex digits up to a 32-bit value. "#+7f" gives 0x7F and
// "#FFFFFFFF" is the largest that fits; nine digits, a space, a "0x" prefix or a minus sign give
// no colour at all, not a partial one.
TEST(BoardCommandColour, TakesOnlyAStrictHexNumber)
{
    struct Case {
        const char* json;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        { R"({"top":"#0E3A24"})", 0x0E3A24 },
        { R"({"top":"#ff"})", 0xFF },
        { R"({"top":"#+7f"})", 0x7F },
        { R"({"top":"#FFFFFFFF"})", 0xFFFFFFFFu },
        { R"({"top":"#"})", std::nullopt },
        { R"({"top":"#+"})", std::nullopt },
        { R"({"top":"0E3A24"})", std::nullopt },
        { R"({"top":"#123456789"})", std::nullopt },
        { R"({"top":"#0x12"})", std::nullopt },
        { R"({"top":"# 12"})", std::nullopt },
        { R"({"top":"#12 "})", std::nullopt },
        { R"({"top":"#-1"})", std::nullopt },
        { R"({"top":"#++1"})", std::nullopt },
        { R"({"top":"#12g"})", std::nullopt },
        { R"({"top":1234})", std::nullopt },
        { R"({"bottom":"#123456"})", std::nullopt },
    };
    for (const Case& each : cases) {
        // The payload has to parse first, so that an empty result below speaks for the colour and
        // not for broken JSON.
        const std::optional<QJsonObject> object = BoardCommandDispatcher::jsonObject(each.json);
        ASSERT_TRUE(object) << each.json;
        EXPECT_EQ(BoardCommandDispatcher::hexColor(QStringLiteral("top"), *object), each.expected)
            << each.json;
    }
}

// Valid JSON is not enough: an array or a bare string is refused, as are empty input and an object
// holding the byte 0xFF, which cannot occur in UTF-8.
TEST(BoardCommandPayload, OnlyAUtf8JsonObjectIsAnObject)
{
    EXPECT_TRUE(BoardCommandDispatcher::jsonObject(R"({"a":1})"));
    for (const std::string& bad : { std::string("[1,2]"), std::string("\"text\""), std::string("{"),
             std::string(), std::string("{\"a\":\"\xff\"}") })
        EXPECT_FALSE(BoardCommandDispatcher::jsonObject(bad)) << bad;
}

// The top colour decides. Without a usable bottom it fills both ends, as "black" shows; without a
// usable top the backdrop is cleared, even when the bottom is valid.
TEST_F(BoardCommands, BackdropSetsBothColoursOrClears)
{
    run("backdrop", R"({"top":"#0E3A24"})");
    EXPECT_EQ(screen.backdrop(), (ANSIScreen::Backdrop { 0x0E3A24, 0x0E3A24 }));
    run("backdrop", R"({"top":"#0E3A24","bottom":"#000000"})");
    EXPECT_EQ(screen.backdrop(), (ANSIScreen::Backdrop { 0x0E3A24, 0 }));
    run("backdrop", R"({"top":"#0E3A24","bottom":"black"})");
    EXPECT_EQ(screen.backdrop(), (ANSIScreen::Backdrop { 0x0E3A24, 0x0E3A24 }));
    for (const char* clearing : { R"({"bottom":"#000000"})", R"({"top":"0E3A24"})", R"({"top":"#"})",
             R"({"top":"#123456789"})", "not json" }) {
        // Sets a backdrop again before each clearing payload; otherwise the previous round's clear
        // would satisfy the check.
        run("backdrop", R"({"top":"#010203"})");
        ASSERT_TRUE(screen.backdrop());
        run("backdrop", clearing);
        EXPECT_FALSE(screen.backdrop()) << clearing;
    }
}

// Another word, even "CHAT", does not merely get ignored: it switches chat mode off. Chat is
// entered again before "menu" so that there is something to switch off.
TEST_F(BoardCommands, ModeFollowsTheExactWordChat)
{
    run("mode", "chat");
    EXPECT_TRUE(fixture.session().isInChatMode());
    run("mode", "CHAT");
    EXPECT_FALSE(fixture.session().isInChatMode());
    run("mode", "chat");
    run("mode", "menu");
    EXPECT_FALSE(fixture.session().isInChatMode());
}

// The identifier stays inside this board's namespace, so a board can only replace its own notifications;
// the body reaches the centre as plain text (the centre escapes it for servers that read markup).
TEST_F(BoardCommands, NotifyPostsInTheBoardsOwnNamespace)
{
    run("notify", R"({"body":"Your move <b>&</b>"})");
    ASSERT_EQ(fixture.center().added.size(), 1);
    const NotificationRequest first = fixture.center().added[0];
    EXPECT_EQ(first.title, "");
    EXPECT_EQ(first.body, "Your move <b>&</b>");
    EXPECT_TRUE(first.identifier.startsWith("board-" + boardID() + "-"));
    // Without a tag the identifier ends in a fresh UUID. The offset skips "board-" (6), the
    // board's id (36) and a hyphen (1), 43 characters in all.
    EXPECT_FALSE(QUuid::fromString(first.identifier.mid(QString("board-").size() + 37)).isNull());
    EXPECT_EQ(first.sound, PushStore::notificationSound("wing-flap"));
    EXPECT_EQ(fixture.center().delegate(), &fixture.notifier());

    run("notify", R"({"title":"Chess","body":"one","tag":"chat-1"})");
    run("notify", R"({"title":"Chess","body":"two","tag":"chat-1"})");
    // The recording centre keeps each request, so the count rises to three; replacement shows in
    // the last two sharing one identifier.
    ASSERT_EQ(fixture.center().added.size(), 3);
    EXPECT_EQ(fixture.center().added[1].identifier, "board-" + boardID() + "-chat-1");
    EXPECT_EQ(fixture.center().added[2].identifier, fixture.center().added[1].identifier);
    EXPECT_EQ(fixture.center().added[2].title, "Chess");
}

// The body must be a string inside a JSON object; a title alone posts nothing.
TEST_F(BoardCommands, NotifyPostsNothingWithoutABodyOrWhenSwitchedOff)
{
    for (const char* silent : { R"({"body":5})", "{}", R"({"title":"t"})", "[\"body\"]", "body" })
        run("notify", silent);
    EXPECT_TRUE(fixture.center().added.isEmpty());

    // Either switch alone silences the board, so the game switch goes back on before the general
    // one is turned off.
    fixture.defaults().setValue("gameNotificationsEnabled", false);
    run("notify", R"({"body":"x"})");
    fixture.defaults().setValue("gameNotificationsEnabled", true);
    fixture.defaults().setValue("notificationsEnabled", false);
    run("notify", R"({"body":"x"})");
    EXPECT_TRUE(fixture.center().added.isEmpty());

    fixture.defaults().setValue("notificationsEnabled", true);
    // Turning the sound off still posts the notification, only with no sound set.
    fixture.defaults().setValue("notificationSound", false);
    run("notify", R"({"body":"x"})");
    ASSERT_EQ(fixture.center().added.size(), 1);
    EXPECT_EQ(fixture.center().added[0].sound, std::nullopt);
}

TEST_F(BoardCommands, ClubChatChatAndEmailReachTheirHandlers)
{
    // Only the first of these opens a room: a numeric room and plain text that is not JSON never
    // reach the callback.
    run("clubchat", R"({"room":"poker"})");
    run("clubchat", R"({"room":3})");
    run("clubchat", "poker");
    EXPECT_EQ(rooms, QStringList { "poker" });

    run("email", R"({"type":"unreadCount","count":2})");
    EXPECT_EQ(fixture.session().unreadEmailCount(), 2);
    // A payload that is not an object leaves the earlier count of 2 standing.
    run("email", "2");
    EXPECT_EQ(fixture.session().unreadEmailCount(), 2);
    run("chat", R"({"type":"notification","id":9,"from":"x","body":"y"})");
    EXPECT_EQ(fixture.notifier().unread().value(fixture.session().favorite()->id), 1);
}

// Everything the window doesn't know, "session" with another payload included, goes to the transfer
// manager unchanged, which logs it.
TEST_F(BoardCommands, OtherCommandsGoToTheTransferManager)
{
    // The capture has to be in place before the commands run. The logged lengths are those of the
    // raw payloads: 5 for "begin", 9 for "{not json".
    LogCapture log;
    run("session", "begin");
    run("download", "{not json");
    EXPECT_TRUE(log.contains("OSC command: session, payload length: 5"));
    EXPECT_TRUE(log.contains("OSC command: download, payload length: 9"));
    EXPECT_TRUE(log.contains("Failed to parse payload as JSON"));
    EXPECT_TRUE(fixture.session().fileTransferManager().transfers().isEmpty());
}

// A club window closes at once, with no time passing on the clock, and a repeated end does not
// close it again. The closing callback must come before the session is marked as cleanly ended.
TEST_F(BoardCommands, ClubWindowClosesOnceOnTheFirstEnd)
{
    fixture.session().telnetClient().isClubOnly = true;
    run("session", "end");
    run("session", "end");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(closingBeforeHangUp);
    EXPECT_TRUE(dispatcher->isClosingClubWindow());
    EXPECT_TRUE(fixture.session().telnetClient().sessionEndedCleanly);
}

// A game launch takes the same immediate close as a club window, without the club flag.
TEST_F(BoardCommands, GameWindowClosesToo)
{
    fixture.session().telnetClient().gameLaunch = QStringLiteral("chess/12");
    run("session", "end");
    EXPECT_EQ(closes, 1);
}

TEST_F(BoardCommands, CommandsWithoutTheSessionDoNothing)
{
    // The dispatcher outlives its session here, so each command must cope with the session being
    // gone.
    fixture.dropSession();
    run("mode", "chat");
    run("session", "end");
    run("email", R"({"type":"unreadCount","count":2})");
    run("notify", R"({"body":"x"})");
    run("download", "{}");
    // Six seconds is past the five-second grace, so a hang-up left pending by "end" would have
    // fired by now.
    fixture.scheduler().advance(std::chrono::seconds(6));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(fixture.center().added.isEmpty());
}

// A plain terminal gives the board five seconds to hang up itself; either way the bar is shown.
TEST(BoardSessionEnd, PlainTerminalHangsUpAfterTheGraceUnlessTheBoardDid)
{
    for (const bool boardHangsUp : { false, true }) {
        // Declared first so that it is destroyed last: the in-memory keyring stays in place for
        // the whole life of the session and the view.
        KeyringScope keyring;
        FakeBoard peer;
        ASSERT_TRUE(peer.listen());
        ManualScheduler scheduler;
        TerminalSession::Services services;
        services.scheduler = &scheduler;
        TerminalSession session(board(peer.host(), peer.port()), services);
        TerminalSessionView view(session, nullptr, nullptr);
        BoardCommandDispatcher::Services commandServices;
        // Session and dispatcher share one manual clock, so a single advance moves both.
        commandServices.scheduler = &scheduler;
        BoardCommandDispatcher dispatcher(session, view.screen(), commandServices);
        view.show();
        ASSERT_TRUE(waitFor([&] { return session.isConnected() && peer.lastSession(); }));

        dispatcher.handleBoardCommand("session", "end");
        EXPECT_TRUE(session.telnetClient().sessionEndedCleanly);
        // 4900 ms is just short of the grace, so the line must still be up; the further 100 ms
        // below reach exactly 5000.
        scheduler.advance(std::chrono::milliseconds(4900));
        EXPECT_TRUE(session.isConnected());
        if (boardHangsUp) {
            peer.lastSession()->close();
            ASSERT_TRUE(waitFor([&] { return !session.isConnected(); }));
        }
        // When the board has already hung up, the deadline passes over a closed connection and
        // must leave the same end state.
        scheduler.advance(std::chrono::milliseconds(100));
        EXPECT_FALSE(session.isConnected()) << boardHangsUp;
        EXPECT_TRUE(view.showSessionEnded()) << boardHangsUp;
        EXPECT_FALSE(session.isReconnecting());
    }
}

// The board's command arrives through the stream and the window's own dispatcher.
TEST(BoardSessionEnd, ViewRoutesStreamCommandsToItsDispatcher)
{
    KeyringScope keyring;
    TerminalSession session(board(QStringLiteral("bbs.example"), 23), TerminalSession::Services {});
    TerminalSessionView view(session, nullptr, nullptr);
    // The sequence carries "mode" as the command and "chat" as its payload, ended by BEL. Routing
    // the bytes directly needs no connection.
    view.receivePath().routeClientData("\x1b]777;tavren;mode;chat\x07");
    ASSERT_TRUE(waitFor([&] { return session.isInChatMode(); }));
}
