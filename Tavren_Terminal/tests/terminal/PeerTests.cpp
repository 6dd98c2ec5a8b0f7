// The terminal session and its receive path against servers that no one here wrote: OpenSSH's sshd,
// inetutils' telnetd and /bin/sh.  A user would recognise each: connect, log in, see the prompt on the
// screen.

#include "connections/TelnetClient.h"
#include "connections/ssh/SSHClient.h"
#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"
#include "transfers/ZmodemTransferSession.h"

#include "SSHServer.h"
#include "TelnetdPeer.h"
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// What a terminal window holds: the screen and the receive path on the session's active client.
struct Window {
    Window(const Favorite& favorite, TerminalSession::Services services)
        : session(favorite, std::move(services))
        , path(screen, session, nullptr)
    {
        session.setDataHandler([this](const QByteArray& chunk) { path.routeClientData(chunk); });
    }
    bool shows(const std::string& text) const
    {
        return waitFor([&] { return screenText(screen).find(text) != std::string::npos; });
    }
    ANSIScreen screen { 80, 24, 1000, TerminalProfile::bbsClassic };
    TerminalSession session;
    TerminalReceivePath path;
};

// OpenSSH on loopback and a board for it whose root password waits in a private keyring.
struct SSHRootBoard {
    testing::AssertionResult start()
    {
        if (!server.start())
            return testing::AssertionFailure() << "sshd did not start: " << server.log().toStdString();
        favorite = board(u"127.0.0.1"_s, server.port(), ConnectionProtocol::ssh);
        favorite.username = u"root"_s;
        if (!KeychainHelper::saveCredential(favorite.host, int(favorite.port), false, u"root"_s,
                QString::fromLatin1(SSHServer::rootPassword)))
            return testing::AssertionFailure() << "the password could not be saved";
        return testing::AssertionSuccess();
    }
    // Connects WINDOW's session and waits for the shell's prompt.
    testing::AssertionResult logIn(Window& window)
    {
        window.session.connectSession();
        if (!waitFor([&] { return window.session.isConnected(); }))
            return testing::AssertionFailure() << "not connected: " << server.log().toStdString();
        if (!window.shows("\n#"))
            return testing::AssertionFailure() << "no prompt: " << screenText(window.screen);
        return testing::AssertionSuccess();
    }
    KeyringScope keyring;
    SSHServer server;
    Favorite favorite;
};

} // namespace

// OpenSSH with a password login taken from the keyring: the shell's prompt and a command's output reach the
// screen, and the window's size reaches the shell.
TEST(TerminalSessionPeers, SSHLoginShowsTheShellPrompt)
{
    SSHRootBoard ssh;
    ASSERT_TRUE(ssh.start());
    Window window(ssh.favorite, {});
    window.session.resize(100, 30);
    ASSERT_TRUE(ssh.logIn(window));
    window.session.send("stty size; echo ok-$((6*7))\r");
    ASSERT_TRUE(window.shows("ok-42")) << screenText(window.screen);
    EXPECT_NE(screenText(window.screen).find("30 100"), std::string::npos) << screenText(window.screen);
    window.session.disconnect();
    EXPECT_FALSE(window.session.isReconnecting());
}

// An upload goes out as fast as the connection takes it and no faster: over SSH what the channel has not
// taken yet (more than the server's window, here) counts as queued until the server has read it.
TEST(TerminalSessionPeers, SSHWritesCountAsQueuedUntilTheChannelTakesThem)
{
    SSHRootBoard ssh;
    ASSERT_TRUE(ssh.start());
    Window window(ssh.favorite, {});
    ASSERT_TRUE(ssh.logIn(window));
    window.session.send("stty raw -echo; echo go-$((6*7)); exec cat >/dev/null\r");
    ASSERT_TRUE(window.shows("go-42")) << screenText(window.screen);
    EXPECT_TRUE(window.session.isWriteQueueDrained());

    window.session.sendBytes(QByteArray(8 << 20, 'z'));
    EXPECT_FALSE(window.session.isWriteQueueDrained());
    EXPECT_TRUE(waitFor([&] { return window.session.isWriteQueueDrained(); }));
    window.session.disconnect();
}

// A ZMODEM upload to lrzsz's rz over SSH.  The sender hands over its next block only once the channel has
// taken the last, so the upload finishes only if the session hears each time the queue runs empty.
TEST(TerminalSessionPeers, ZmodemUploadOverSSHReachesRz)
{
    if (!QFile::exists(u"/usr/bin/rz"_s))
        GTEST_SKIP() << "lrzsz is not installed";
    QTemporaryDir outgoing;
    QTemporaryDir incoming;
    QFile file(outgoing.filePath(u"upload.bin"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int line = 0; line < 20000; ++line)
        content += "block " + QByteArray::number(line) + " \xff\x18\x11\x13\x00 of the upload\n";
    file.write(content);
    file.close();

    SSHRootBoard ssh;
    ASSERT_TRUE(ssh.start());
    Window window(ssh.favorite, {});
    ASSERT_TRUE(ssh.logIn(window));
    window.session.send(u"cd '%1' && rz -q; echo; echo got-$((6*7))\r"_s.arg(incoming.path()).toUtf8());
    ASSERT_TRUE(waitFor([&] { return window.session.zmodemNeedsFile(); })) << screenText(window.screen);
    window.session.zmodemTransfer()->provideFile(file.fileName());
    ASSERT_TRUE(window.shows("got-42")) << screenText(window.screen);
    QFile received(incoming.filePath(u"upload.bin"_s));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), content);
    window.session.disconnect();
}

// inetutils telnetd behind socat asks for NEW-ENVIRON like every board: the saved user name reaches it, the
// user types the password and sees the board's prompt.  Being an ordinary server, it stays one: the
// confirming probe finds no status marker, and the screen keeps reading code page 437.
TEST(TerminalSessionPeers, TelnetLoginShowsTheBoardPrompt)
{
    if (!TelnetdPeer::available())
        GTEST_SKIP() << "inetutils-telnetd or socat is not installed";
    TelnetdPeer telnetd(R"sh(echo "Hello [$USER]"; printf 'Password: '; stty -echo; read pw; stty echo; echo
if [ "$pw" = secret ]; then printf '\260\260 Main menu\r\nbbs> '; read cmd; echo "ran $cmd"; else echo "Login incorrect"; fi
sleep 1)sh");
    ASSERT_TRUE(telnetd.start()) << telnetd.log().toStdString();
    KeyringScope keyring;
    Favorite favorite = board(u"127.0.0.1"_s, telnetd.port());
    favorite.username = u"alice"_s;
    ASSERT_TRUE(
        KeychainHelper::saveCredential(favorite.host, int(favorite.port), false, u"alice"_s, u"secret"_s));
    ManualScheduler scheduler;
    TerminalSession::Services services;
    services.scheduler = &scheduler;
    int confirmations = 0;
    Window window(favorite, services);
    window.session.onTavrenConfirmed = [&] { ++confirmations; };
    window.session.connectSession();
    ASSERT_TRUE(window.shows("Hello [alice]")) << screenText(window.screen);
    ASSERT_TRUE(window.shows("Password:")) << screenText(window.screen);
    window.session.send("secret\r");
    ASSERT_TRUE(window.shows("bbs>")) << screenText(window.screen);
    EXPECT_NE(screenText(window.screen).find("\u2591\u2591 Main menu"), std::string::npos)
        << screenText(window.screen);
    window.session.send("who\r");
    ASSERT_TRUE(window.shows("ran who")) << screenText(window.screen);

    scheduler.advance(10s);
    QTest::qWait(50);
    EXPECT_EQ(confirmations, 0);
    EXPECT_FALSE(window.session.isTavrenServer());
}

// /bin/sh in a pseudo-terminal: its prompt and output are on the screen, read as UTF-8.
TEST(TerminalSessionPeers, LocalShellShowsItsPrompt)
{
    Favorite favorite = shell({ "-i" });
    Window window(favorite, {});
    window.session.connectSession();
    ASSERT_TRUE(waitFor([&] { return window.session.isConnected(); }));
    window.session.send("PS1='shell> '\r");
    ASSERT_TRUE(window.shows("shell> ")) << screenText(window.screen);
    window.session.send("printf 'caf\\303\\251\\n'\r");
    ASSERT_TRUE(window.shows("caf\u00e9")) << screenText(window.screen);
    window.session.disconnect();
    ASSERT_TRUE(waitFor([&] { return window.session.localShellHasExited(); }));
}

// vttest asks for the device attributes before it draws its menu and checks the status and cursor reports
// it asks for: each reply must leave through the session after the screen has taken the bytes before it.
TEST(TerminalSessionPeers, VttestGetsItsReportsThroughTheSession)
{
    if (!QFile::exists(u"/usr/bin/vttest"_s))
        GTEST_SKIP() << "vttest is not installed";
    Favorite favorite = shell({});
    favorite.shellPath = u"/usr/bin/vttest"_s;
    Window window(favorite, {});
    window.session.connectSession();
    ASSERT_TRUE(window.shows("Choose test type:")) << screenText(window.screen);
    window.session.send("6\r");
    ASSERT_TRUE(window.shows("Menu 6: Terminal Reports/Responses")) << screenText(window.screen);
    window.session.send("3\r");
    ASSERT_TRUE(window.shows("means \"TERMINAL OK\"")) << screenText(window.screen);
    // The cursor report names the place vttest moved to in the same chunk as its request.
    ASSERT_TRUE(window.shows("<27> [ 5 ; 1 R")) << screenText(window.screen);
    window.session.disconnect();
    ASSERT_TRUE(waitFor([&] { return window.session.localShellHasExited(); }));
}

// lrzsz's sz in a local shell: the window's detector sees the start, the session's transfer answers through
// the shell's terminal, and the file lands in the Downloads folder; the shell's text after it is shown again.
TEST(TerminalSessionPeers, ZmodemDownloadStartsByItself)
{
    if (!QFile::exists(u"/usr/bin/sz"_s))
        GTEST_SKIP() << "lrzsz is not installed";
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toUtf8());
    QTemporaryDir outgoing;
    QFile file(outgoing.filePath(u"greeting.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int line = 0; line < 2000; ++line)
        content += "line " + QByteArray::number(line) + " \xff\x18\x11\x13 of the greeting\n";
    file.write(content);
    file.close();

    Favorite favorite = shell(
        { u"-c"_s, u"cd '%1' && sz -q greeting.txt; echo; echo sent-it; read line"_s.arg(outgoing.path()) });
    Window window(favorite, {});
    window.session.connectSession();
    ASSERT_TRUE(waitFor([&] { return window.session.zmodemTransfer() != nullptr; }))
        << screenText(window.screen);
    ASSERT_TRUE(window.shows("sent-it")) << screenText(window.screen);
    EXPECT_EQ(window.session.zmodemTransfer(), nullptr);
    QFile received(home.path() + u"/Downloads/greeting.txt"_s);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), content);
    window.session.disconnect();
    ASSERT_TRUE(waitFor([&] { return window.session.localShellHasExited(); }));
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
