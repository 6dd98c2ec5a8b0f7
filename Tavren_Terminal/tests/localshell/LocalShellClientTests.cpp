#include "connections/ChildExitWatch.h"
#include "connections/LocalShellClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using tavren::ChildExitWatch;
using tavren::LocalShellClient;
using tavren::LocalShellError;
using tavren::ManualScheduler;
using ExitReport = LocalShellClient::ExitReport;
using namespace std::chrono_literals;

namespace {

constexpr int timeoutMs = 10000;

// Runs the event loop as the window does, until the condition holds or the time is up; the condition is
// looked at after every event that the callbacks pass on.
class Waiter {
public:
    void changed()
    {
        if (condition_ && condition_())
            loop_.quit();
    }
    bool waitFor(std::function<bool()> condition)
    {
        if (condition())
            return true;
        condition_ = std::move(condition);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop_, &QEventLoop::quit);
        deadline.start(timeoutMs);
        loop_.exec();
        bool met = condition_();
        condition_ = nullptr;
        return met;
    }

private:
    QEventLoop loop_;
    std::function<bool()> condition_;
};

// One client and everything it reported.  The hang-up's grace passes only when a test says so.
struct Shell {
    ManualScheduler clock;
    LocalShellClient client;
    Waiter waiter;
    QByteArray output;
    QByteArray outputAtExit;
    std::vector<ExitReport> exits;
    std::vector<bool> connectedChanges;

    Shell()
    {
        client.setScheduler(clock);
        client.onDataReceived = [this](const QByteArray& data) {
            output += data;
            waiter.changed();
        };
        client.onProcessExit = [this](int status, std::optional<int> signal) {
            outputAtExit = output;
            exits.push_back({ status, signal });
            waiter.changed();
        };
        QObject::connect(&client, &LocalShellClient::isConnectedChanged,
            [this](bool connected) { connectedChanges.push_back(connected); });
    }

    void run(const QString& script, quint16 cols = 80, quint16 rows = 24)
    {
        client.connect("/bin/sh", { "-c", script }, QDir::tempPath(), cols, rows);
    }
    bool waitForOutput(const QByteArray& text)
    {
        return waiter.waitFor([&] { return output.contains(text); });
    }
    bool waitForExit(size_t count = 1)
    {
        return waiter.waitFor([&] { return exits.size() >= count; });
    }
};

// Reaped, not a zombie: the kernel has forgotten the process.
bool isGone(pid_t pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Runs a check once with pidfds and once with the SIGCHLD self-pipe that stands in for them.
void forEachExitWatch(const std::function<void()>& check)
{
    for (bool pidfd : { true, false }) {
        SCOPED_TRACE(pidfd ? "pidfd" : "SIGCHLD self-pipe");
        ChildExitWatch::setPidfdEnabledForTesting(pidfd);
        check();
        ChildExitWatch::setPidfdEnabledForTesting(true);
    }
}

int openDescriptorCount()
{
    return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

} // namespace

TEST(LocalShellClient, ReportsOutputAndEveryKindOfExit)
{
    const QString missingShell = "/nonexistent/tavren-shell";
    const QString missingDirectory = "/nonexistent/tavren-dir";
    struct Case {
        const char* name;
        QString shell;
        QStringList arguments;
        QString directory;
        QByteArray output;
        ExitReport report;
    };
    const std::vector<Case> cases = {
        { "ends on its own", "/bin/sh", { "-c", "echo hello from sh" }, QDir::tempPath(), "hello from sh\r\n",
            { 0, {} } },
        { "exit code", "/bin/sh", { "-c", "exit 3" }, QDir::tempPath(), "", { 3, {} } },
        { "killed", "/bin/sh", { "-c", "kill -9 $$" }, QDir::tempPath(), "", { 137, 9 } },
        { "missing shell", missingShell, {}, QDir::tempPath(),
            "tavren: exec " + missingShell.toUtf8() + ": No such file or directory\r\n", { 127, {} } },
        { "missing directory", "/bin/sh", { "-c", "echo unreachable" }, missingDirectory,
            "tavren: chdir " + missingDirectory.toUtf8() + ": No such file or directory\r\n", { 126, {} } },
    };
    forEachExitWatch([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Shell shell;
            shell.client.connect(c.shell, c.arguments, c.directory, 80, 24);
            pid_t pid = shell.client.childPID();
            EXPECT_GT(pid, 1);
            EXPECT_GE(shell.client.masterFD(), 0);
            EXPECT_TRUE(shell.client.isConnected());
            EXPECT_EQ(shell.client.shellPath(), c.shell);

            ASSERT_TRUE(shell.waitForExit());
            EXPECT_EQ(shell.exits, std::vector<ExitReport> { c.report });
            // The shell's last words come before the report, not after it.
            EXPECT_TRUE(shell.outputAtExit.contains(c.output)) << shell.outputAtExit.toStdString();
            EXPECT_FALSE(shell.client.isConnected());
            EXPECT_EQ(shell.client.masterFD(), -1);
            EXPECT_EQ(shell.client.childPID(), -1);
            EXPECT_EQ(shell.connectedChanges, (std::vector<bool> { true, false }));
            EXPECT_TRUE(isGone(pid));
        }
    });
}

TEST(LocalShellClient, ShellSeesTheWindowSizeAndItsChanges)
{
    Shell shell;
    shell.run("stty size; read line; stty size; read line", 100, 30);
    ASSERT_TRUE(shell.waitForOutput("30 100\r\n")) << shell.output.toStdString();
    shell.client.resize(132, 43);
    shell.client.send("\n");
    ASSERT_TRUE(shell.waitForOutput("43 132\r\n")) << shell.output.toStdString();
    shell.client.send("\n");
    ASSERT_TRUE(shell.waitForExit());
    EXPECT_EQ(shell.exits.front(), (ExitReport { 0, {} }));
}

TEST(LocalShellClient, HangUpReachesTheWholeProcessGroup)
{
    Shell shell;
    shell.run("(trap 'echo job-hup; exit 0' HUP; echo job-armed; while :; do sleep 0.05; done) & "
              "trap 'echo shell-hup; wait; exit 5' HUP; echo shell-armed; wait");
    ASSERT_TRUE(shell.waitForOutput("job-armed"));
    ASSERT_TRUE(shell.waitForOutput("shell-armed"));
    shell.client.disconnect();
    ASSERT_TRUE(shell.waitForExit());
    EXPECT_TRUE(shell.output.contains("job-hup")) << shell.output.toStdString();
    EXPECT_TRUE(shell.output.contains("shell-hup")) << shell.output.toStdString();
    EXPECT_EQ(shell.exits.front(), (ExitReport { 5, {} }));
}

// A shell that sleeps through the hang-up signal (an interactive bash that got it just as it began to read a
// line) is ended once the grace is over, by the hang-up of its terminal, which ends its read.
TEST(LocalShellClient, AShellThatOutlivesItsHangUpHasItsTerminalHungUp)
{
    Shell shell;
    shell.run("trap '' HUP; echo armed; read line; exit 7");
    ASSERT_TRUE(shell.waitForOutput("armed"));
    shell.client.disconnect();
    shell.clock.advance(LocalShellClient::hangUpGrace - 1ms);
    EXPECT_GE(shell.client.masterFD(), 0);
    // A second hang-up meanwhile does not start the grace again.
    shell.client.disconnect();
    shell.clock.advance(1ms);
    EXPECT_EQ(shell.client.masterFD(), -1);
    EXPECT_TRUE(shell.client.isConnected());
    ASSERT_TRUE(shell.waitForExit());
    EXPECT_EQ(shell.exits, (std::vector<ExitReport> { { 7, {} } }));
    EXPECT_EQ(shell.connectedChanges, (std::vector<bool> { true, false }));
    EXPECT_EQ(shell.clock.pendingCount(), 0u);
}

// A shell that outlives the hang-up of its terminal as well still counts as connected: a new shell cannot
// take the client over while the old one's exit is still to come.
TEST(LocalShellClient, AShellThatOutlivesItsTerminalKeepsTheClient)
{
    Shell shell;
    shell.run("trap '' HUP; echo armed; while :; do sleep 0.05; done");
    ASSERT_TRUE(shell.waitForOutput("armed"));
    shell.client.disconnect();
    shell.clock.advance(LocalShellClient::hangUpGrace);
    ASSERT_EQ(shell.client.masterFD(), -1);
    ASSERT_TRUE(shell.client.isConnected());
    const pid_t pid = shell.client.childPID();
    EXPECT_THROW(
        shell.client.connect("/bin/sh", { "-c", "exit 0" }, QDir::tempPath(), 80, 24), LocalShellError);
    EXPECT_EQ(shell.client.childPID(), pid);
    ::killpg(pid, SIGKILL);
    ASSERT_TRUE(shell.waitForExit());
    ASSERT_EQ(shell.exits.size(), 1u);
    EXPECT_EQ(shell.exits.front().signal, std::optional<int>(SIGKILL));
}

// The child gets its terminal, its arguments, our environment with TERM set, default signal handling,
// and none of the application's descriptors: not one opened without O_CLOEXEC on purpose, not another
// shell's master, not our pidfds.
TEST(LocalShellClient, ChildStartsCleanOnItsTerminal)
{
    QTemporaryFile marker;
    ASSERT_TRUE(marker.open());
    int leaked = ::open(QFile::encodeName(marker.fileName()).constData(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::fcntl(leaked, F_GETFD) & FD_CLOEXEC, 0);

    struct sigaction savedPipe { };
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &savedPipe);
    sigset_t usr1, savedMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &savedMask);
    QByteArray savedTerm = qgetenv("TERM");
    qputenv("TERM", "dumb");
    qputenv("TAVREN_LOCALSHELL_MARKER", "kept");

    Shell other;
    other.run("read line");
    Shell shell;
    shell.run("ls -l /proc/$$/fd; tr '\\0' '|' < /proc/$$/cmdline; "
              "echo; echo \"TERM=$TERM MARKER=$TAVREN_LOCALSHELL_MARKER\"");
    bool exited = shell.waitForExit();
    // The signal state is read by the exec'd program itself: a shell blocks signals for moments of its
    // own (around a fork, while it waits), so its /proc status says nothing about what it was given.
    Shell probe;
    probe.client.connect(
        "/bin/grep", { "-E", "^Sig(Ign|Blk)", "/proc/self/status" }, QDir::tempPath(), 80, 24);
    bool probeExited = probe.waitForExit();

    qputenv("TERM", savedTerm);
    qunsetenv("TAVREN_LOCALSHELL_MARKER");
    ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    ::sigaction(SIGPIPE, &savedPipe, nullptr);
    ::close(leaked);
    other.client.send("\n");
    ASSERT_TRUE(exited);
    ASSERT_TRUE(probeExited);
    ASSERT_TRUE(other.waitForExit());

    const QString text = QString::fromUtf8(shell.output);
    std::set<int> descriptors;
    QRegularExpression link(QStringLiteral(" (\\d+) -> (\\S+)"));
    for (auto match = link.globalMatch(text); match.hasNext();) {
        auto entry = match.next();
        descriptors.insert(entry.captured(1).toInt());
        EXPECT_TRUE(entry.captured(2).startsWith("/dev/pts/")) << entry.captured(0).toStdString();
    }
    EXPECT_EQ(descriptors, (std::set<int> { 0, 1, 2 })) << text.toStdString();
    const std::string signalState = probe.output.toStdString();
    EXPECT_NE(signalState.find("SigIgn:\t0000000000000000"), std::string::npos) << signalState;
    EXPECT_NE(signalState.find("SigBlk:\t0000000000000000"), std::string::npos) << signalState;
    EXPECT_TRUE(text.contains("/bin/sh|-c|ls -l")) << text.toStdString();
    EXPECT_TRUE(text.contains("TERM=xterm-256color MARKER=kept")) << text.toStdString();
}

// Far more input than the terminal holds, while the shell does not read until we open a gate (or, so
// that a blocking writer fails instead of hanging, until five seconds have passed): send returns at once,
// the window's event loop keeps turning, and every byte arrives in order.
TEST(LocalShellClient, LargeInputNeitherBlocksNorLosesBytes)
{
    constexpr int size = 8 * 1024 * 1024;
    constexpr int piece = 64 * 1024;
    QByteArray data(size, '\0');
    std::mt19937 random(2103);
    for (char& byte : data)
        byte = static_cast<char>(random() & 0xFF);
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gate = dir.filePath("gate");

    Shell shell;
    shell.run(QStringLiteral("stty raw -echo -iexten; echo READY; i=0; "
                             "while [ ! -e '%1' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; "
                             "head -c %2 | md5sum")
                  .arg(gate)
                  .arg(size));
    ASSERT_TRUE(shell.waitForOutput("READY"));

    // A send that blocked would return only once the shell reads, with nothing left queued.
    for (int offset = 0; offset < size; offset += piece)
        shell.client.send(data.mid(offset, piece));
    EXPECT_GT(shell.client.pendingInputBytes(), size / 2);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        shell.waiter.changed();
    });
    ticker.start(10);
    ASSERT_TRUE(shell.waiter.waitFor([&] { return ticks >= 5; }));
    EXPECT_GT(shell.client.pendingInputBytes(), size / 2);

    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(shell.waitForOutput(digest)) << shell.output.toStdString();
    EXPECT_EQ(shell.client.pendingInputBytes(), 0);
    ASSERT_TRUE(shell.waitForExit());
    EXPECT_EQ(shell.exits.front(), (ExitReport { 0, {} }));
}

TEST(LocalShellClient, ForkptyFailureGivesTheSystemTextAndLeavesNothingOpen)
{
    Shell shell;
    QStringList messages;
    shell.client.onConnectionFailed = [&](const QString& message) { messages << message; };
    int descriptorsBefore = openDescriptorCount();

    struct rlimit saved { };
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    // Sanitizer builds check an object's dynamic type once, with a pipe: let them do it while they can.
    EXPECT_EQ(LocalShellError::forkptyFailed(EMFILE).kind(), LocalShellError::Kind::forkptyFailed);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    std::optional<LocalShellError> caught;
    try {
        shell.run("exit 0");
    } catch (const LocalShellError& error) {
        caught = error;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->kind(), LocalShellError::Kind::forkptyFailed);
    EXPECT_EQ(caught->error(), EMFILE);
    EXPECT_EQ(messages,
        QStringList { QStringLiteral("forkpty failed: ") + QString::fromLocal8Bit(std::strerror(EMFILE)) });
    EXPECT_FALSE(shell.client.isConnected());
    EXPECT_EQ(shell.client.masterFD(), -1);
    EXPECT_EQ(shell.client.childPID(), -1);
    EXPECT_TRUE(shell.connectedChanges.empty());
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST(LocalShellClient, RunsAgainAfterAnExitAndRefusesASecondShellMeanwhile)
{
    Shell shell;
    shell.client.disconnect();
    shell.client.send("ignored\n");
    shell.client.resize(10, 10);
    EXPECT_FALSE(shell.client.isConnected());

    shell.run("read line; echo got:$line");
    int master = shell.client.masterFD();
    int pid = shell.client.childPID();
    std::optional<LocalShellError> caught;
    try {
        shell.run("echo second");
    } catch (const LocalShellError& error) {
        caught = error;
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->kind(), LocalShellError::Kind::alreadyConnected);
    EXPECT_EQ(shell.client.masterFD(), master);
    EXPECT_EQ(shell.client.childPID(), pid);
    shell.client.send("abc\n");
    ASSERT_TRUE(shell.waitForOutput("got:abc"));
    ASSERT_TRUE(shell.waitForExit());

    shell.client.send("after exit\n");
    shell.client.resize(10, 10);
    shell.client.disconnect();
    EXPECT_EQ(shell.client.masterFD(), -1);

    shell.run("echo again");
    ASSERT_TRUE(shell.waitForExit(2));
    EXPECT_TRUE(shell.output.contains("again"));
    EXPECT_FALSE(shell.output.contains("after exit"));
    EXPECT_EQ(shell.exits, (std::vector<ExitReport> { { 0, {} }, { 0, {} } }));
    EXPECT_EQ(shell.connectedChanges, (std::vector<bool> { true, false, true, false }));
}

// Released from its own callback while the shell runs: the shell is hung up and still reaped.
TEST(LocalShellClient, ReleasedClientLeavesNoShellAndNoZombie)
{
    forEachExitWatch([] {
        auto* client = new LocalShellClient;
        bool released = false;
        client->onDataReceived = [&](const QByteArray& data) {
            if (!released && data.contains("ready")) {
                released = true;
                client->deleteLater();
            }
        };
        client->onProcessExit
            = [](int, std::optional<int>) { ADD_FAILURE() << "exit reported after release"; };
        client->connect("/bin/sh", { "-c", "echo ready; while :; do sleep 0.05; done" }, "/", 80, 24);
        pid_t pid = client->childPID();
        QPointer<LocalShellClient> alive(client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, timeoutMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return isGone(pid); }, timeoutMs));
    });
}

// The self-pipe stands in for pidfds on older kernels: one SIGCHLD may stand for several children,
// and each watch reaps only its own.
TEST(ChildExitWatch, ReapsEachChildInBothModes)
{
    forEachExitWatch([] {
        pid_t exited = ::fork();
        if (exited == 0)
            ::_exit(7);
        pid_t killed = ::fork();
        if (killed == 0) {
            ::raise(SIGTERM);
            ::_exit(0);
        }
        ChildExitWatch exitedWatch(exited);
        ChildExitWatch killedWatch(killed);
        EXPECT_EQ(exitedWatch.usesPidfd(), killedWatch.usesPidfd());
        std::optional<int> exitedStatus, killedStatus;
        exitedWatch.onExit = [&](int status) { exitedStatus = status; };
        killedWatch.onExit = [&](int status) { killedStatus = status; };
        ASSERT_TRUE(QTest::qWaitFor([&] { return exitedStatus && killedStatus; }, timeoutMs));
        EXPECT_EQ(LocalShellClient::decodeWaitStatus(*exitedStatus), (ExitReport { 7, {} }));
        EXPECT_EQ(LocalShellClient::decodeWaitStatus(*killedStatus), (ExitReport { 128 + SIGTERM, SIGTERM }));
        EXPECT_TRUE(isGone(exited));
        EXPECT_TRUE(isGone(killed));
    });
}
