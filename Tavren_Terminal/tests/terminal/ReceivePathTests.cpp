#include "platform/Defaults.h"
#include "terminal/CP437ToUTF8.h"
#include "terminal/TerminalFontFit.h"
#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"

#include "FakeBoard.h"
#include "TerminalTestSupport.h"

#include "TavrenANSI/art/CP437.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray boardCommand(const char* command, const char* payload)
{
    return QByteArray("\x1b]777;tavren;") + command + ";" + payload + "\x07";
}

class ReceivePathTest : public testing::Test {
protected:
    // A window's receive path on a session that is not connected; what it would send is dropped.
    struct Window {
        explicit Window(const Favorite& favorite, Defaults* defaults = nullptr)
            : session(favorite, TerminalSession::Services {})
            , path(screen, session, defaults)
        {
        }
        ANSIScreen screen { 80, 24, 100, TerminalProfile::bbsClassic };
        TerminalSession session;
        TerminalReceivePath path;
    };

    KeyringScope keyring_;
};

} // namespace

// The table gives, byte for byte and chunk for chunk, what the reference decoding gives.
TEST_F(ReceivePathTest, CP437TableMatchesTheCodePage)
{
    std::vector<std::uint8_t> every(256);
    for (int byte = 0; byte < 256; ++byte)
        every[std::size_t(byte)] = std::uint8_t(byte);
    std::vector<std::uint8_t> out { 'x' };
    CP437ToUTF8::append(every, out);
    const std::string reference = "x" + CP437::toUnicode(every);
    EXPECT_EQ(std::string(out.begin(), out.end()), reference);
}

// How a byte is read depends on the peer: code page 437 on a board not confirmed as a Tavren board, UTF-8 on
// a Tavren board, an SSH host and a local shell.
TEST_F(ReceivePathTest, DecodingFollowsThePeer)
{
    struct Case {
        const char* name;
        Favorite favorite;
        QByteArray received;
        const char* shown;
    };
    const Case cases[] = {
        { "ordinary board, 0xB0", board(u"bbs.example"_s, 23), "\xb0\xdb", "\u2591\u2588" },
        { "ordinary board, art control glyph", board(u"bbs.example"_s, 23), "\x01", "\u263a" },
        { "ordinary board, UTF-8 bytes", board(u"bbs.example"_s, 23), "\xe2\x96\x91", "\u0393\u00fb\u00e6" },
        { "Tavren board", board(u"bbs.example"_s, 23, ConnectionProtocol::telnet, true), "\xe2\x96\x91",
            "\u2591" },
        { "SSH host", board(u"host.example"_s, 22, ConnectionProtocol::ssh), "\xe2\x94\x80", "\u2500" },
        { "local shell", shell({}), "caf\xc3\xa9", "caf\u00e9" },
    };
    for (const Case& each : cases) {
        Window window(each.favorite);
        window.path.routeClientData(each.received);
        EXPECT_EQ(screenText(window.screen), each.shown) << each.name;
    }
}

// A ZMODEM start in the middle of a chunk: what came before is shown, the transfer takes the start and every
// chunk after it.  A chunk that ends in a possible start shows nothing of it until the next chunk decides.
TEST_F(ReceivePathTest, ZmodemStartsAreCaughtInTheStream)
{
    {
        Window window(board(u"bbs.example"_s, 23));
        window.path.routeClientData("before**\x18"
                                    "B00000000000000\r\x8a\x11");
        EXPECT_EQ(screenText(window.screen), "before");
        ASSERT_NE(window.session.zmodemTransfer(), nullptr);
        window.path.routeClientData("after");
        EXPECT_EQ(screenText(window.screen), "before");
        window.session.cancelZmodemTransfer();
        window.path.routeClientData("after");
        EXPECT_EQ(screenText(window.screen), "beforeafter");
    }
    {
        Window window(board(u"bbs.example"_s, 23));
        window.path.routeClientData("menu **\x18"
                                    "B");
        EXPECT_EQ(screenText(window.screen), "menu");
        window.path.routeClientData("x");
        EXPECT_EQ(screenText(window.screen), "menu **\u2191Bx"); // 0x18 has a glyph in code page 437
        EXPECT_EQ(window.session.zmodemTransfer(), nullptr);
    }
}

// Board commands run after the whole chunk is on the screen, in stream order; a local shell never passes on
// those that start transfers, sessions or notifications.
TEST_F(ReceivePathTest, BoardCommandsRunAfterTheChunkAndAreFilteredInShells)
{
    Window window(board(u"bbs.example"_s, 23));
    std::vector<std::string> ran;
    window.path.onBoardCommand = [&](const std::string& command, const std::string& payload) {
        ran.push_back(command + "(" + payload + ") on " + screenText(window.screen));
    };
    window.path.routeClientData(
        "hello" + boardCommand("mode", "chat") + boardCommand("download", "x") + "world");
    EXPECT_TRUE(ran.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string> { "mode(chat) on helloworld", "download(x) on helloworld" }));

    struct Case {
        const char* command;
        bool allowedInShell;
    };
    const Case cases[] = {
        { "download", false },
        { "upload", false },
        { "clubchat", false },
        { "notify", false },
        { "chat", false },
        { "email", false },
        { "mode", true },
        { "backdrop", true },
        { "keyboard", true },
        { "session", true },
    };
    for (const Case& each : cases) {
        EXPECT_EQ(TerminalReceivePath::allowsBoardCommand(each.command, true), each.allowedInShell)
            << each.command;
        EXPECT_TRUE(TerminalReceivePath::allowsBoardCommand(each.command, false)) << each.command;
    }
    Window shellWindow(shell({}));
    std::vector<std::string> shellRan;
    shellWindow.path.onBoardCommand
        = [&](const std::string& command, const std::string&) { shellRan.push_back(command); };
    shellWindow.path.routeClientData(boardCommand("download", "https://x/f") + boardCommand("mode", "chat"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shellRan, (std::vector<std::string> { "mode" }));
}

// Replies leave in the order of the chunk's handling: the SyncTERM reply first, the screen's own after the
// screen was updated; the door-sound setting is read as it stands for each payload.
TEST_F(ReceivePathTest, RepliesLeaveInOrderAndSeeTheDoorSoundSetting)
{
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("user.conf"));
    Window window(board(peer.host(), peer.port()), &defaults);
    window.path.onBoardCommand = [](const std::string&, const std::string&) {};
    window.session.connectSession();
    ASSERT_TRUE(waitFor([&] { return window.session.isConnected() && peer.lastSession(); }));
    FakeBoardSession* board = peer.lastSession();

    const QByteArray query = "\x1b_SyncTERM:Q;libsndfile\x1b\\";
    window.path.routeClientData("ab" + query + "\x1b[6n");
    ASSERT_TRUE(waitFor([&] { return board->receivedData().endsWith("R"); }));
    EXPECT_EQ(board->receivedData(), "\x1b[=7;100;1n\x1b[1;3R");

    // A chunk larger than a slice: still the SyncTERM reply first, the screen's once the chunk is on it
    // (8192 cells from the top left leave the cursor in column 33 of the last row).
    const QByteArray padding(int(TerminalReceivePath::sliceSize) * 2, 'x');
    const qsizetype before = board->receivedData().size();
    window.path.routeClientData("\x1b[H\x1b[2J\x1b[6n" + padding + query + "\x1b[6n");
    ASSERT_TRUE(waitFor(
        [&] { return board->receivedData().size() > before && board->receivedData().endsWith("R"); }));
    EXPECT_EQ(board->receivedData().mid(before), "\x1b[=7;100;1n\x1b[1;1R\x1b[24;33R");

    defaults.setValue(QLatin1String(TerminalReceivePath::doorSoundKey), false);
    window.path.routeClientData(query);
    ASSERT_TRUE(waitFor([&] { return board->receivedData().endsWith("0n"); }));
    EXPECT_FALSE(window.session.syncTermAPC().soundEnabled());
    EXPECT_FALSE(TerminalReceivePath::doorSoundValue(QVariant(u"false"_s)));
    EXPECT_TRUE(TerminalReceivePath::doorSoundValue(QVariant()));
    EXPECT_TRUE(TerminalReceivePath::doorSoundValue(QVariant(7)));
}

// However a stream is cut into chunks, and however a chunk is cut into slices, the screen ends the same.
TEST_F(ReceivePathTest, ChunkingNeverChangesTheScreen)
{
    QByteArray stream;
    for (int line = 0; line < 3000; ++line)
        stream += "\x1b[3" + QByteArray::number(line % 8) + "m\xb0\xb1\xb2 line " + QByteArray::number(line)
            + " \x1b[K\r\n";
    stream += "\x1b[5;10Hend";
    for (int chunk : { int(stream.size()), 4097, 100, 1 }) {
        Window window(board(u"bbs.example"_s, 23));
        Window reference(board(u"bbs.example"_s, 23));
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            window.path.routeClientData(stream.mid(at, chunk));
        for (char byte : stream)
            reference.path.routeClientData(QByteArray(1, byte));
        EXPECT_EQ(screenText(window.screen), screenText(reference.screen)) << chunk;
        EXPECT_EQ(window.screen.cursorRow(), 4);
        EXPECT_EQ(window.screen.cursorCol(), 12);
        EXPECT_EQ(window.screen.scrollbackCount(), reference.screen.scrollbackCount());
    }
}

// The fitted font: the tighter scale, a hair smaller, down to a quarter point, never below 3.
TEST(TerminalFontFit, FitsTheGridIntoTheSpace)
{
    EXPECT_DOUBLE_EQ(TerminalFontFit::fittedSize(6, 12, 80, 1296, 720), 24.25);
    EXPECT_DOUBLE_EQ(TerminalFontFit::fittedSize(6, 12, 80, 40, 30), 3.0);
    EXPECT_DOUBLE_EQ(TerminalFontFit::fittedSize(6, 12, 80, 496, 304), 9.75);
}
