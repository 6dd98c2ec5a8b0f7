#include "shell/ui/SingleInstance.h"
#include "EndsWithTest.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace tavren {
namespace {

// Each test runs on a private session bus (with-private-bus.sh) with its own settings folder.
class SecondLaunch : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no private session bus";
    }

    static void startProgram(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tavren::endsWithTest(process);
        process.start(TAVREN_TERMINAL_PROGRAM, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    static void expectQuitOnSignal(int signal);

    static void expectCleanExit(QProcess& process)
    {
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

TEST_F(SecondLaunch, HandsItsArgumentsToTheRunningInstanceAndLeaves)
{
    SingleInstance running;
    ASSERT_FALSE(running.handOverToRunningInstance({}));
    ASSERT_TRUE(running.isRegistered());
    QSignalSpy handedOver(&running, &SingleInstance::handedOver);

    const QStringList cases[] = { { "tavren://bbs.example.org/forum/General/thread/42" }, {} };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess second;
        startProgram(second, arguments);
        // The second launch waits for our answer: the loop has to run before it can leave.
        ASSERT_TRUE(handedOver.wait(30000));
        EXPECT_EQ(handedOver.takeFirst().at(0).toStringList(), arguments);
        expectCleanExit(second);
    }
}

TEST_F(SecondLaunch, TheFirstLaunchKeepsTheNameAndQuitsCleanlyOnSigtermAndSigint)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        expectQuitOnSignal(signal);
    }
}

// What the favourites window does not show is not loaded for it: no HEIC decoder and no image-format plugin
// but the SVG one its icons are drawn from.
TEST_F(SecondLaunch, TheFirstWindowMapsNoPictureDecoderItDoesNotUse)
{
    QProcess first;
    startProgram(first, {});
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bus->isServiceRegistered(SingleInstance::serviceName).value(); }, 30000));
    // The hand-over is answered from the event loop, so the first window has been made and shown by then.
    SingleInstance later;
    ASSERT_TRUE(later.handOverToRunningInstance({}));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList unexpected;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const bool imagePlugin
            = line.contains("/imageformats/") && !line.contains("/imageformats/libqsvg.so");
        if (imagePlugin || line.contains("/libheif.so"))
            unexpected << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    }
    unexpected.removeDuplicates();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char(' ')).toStdString();

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    expectCleanExit(first);
}

void SecondLaunch::expectQuitOnSignal(int signal)
{
    QProcess first;
    startProgram(first, {});
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bus->isServiceRegistered(SingleInstance::serviceName).value(); }, 30000));

    // A later launch finds it running and hands over (a reopen).
    SingleInstance later;
    EXPECT_TRUE(later.handOverToRunningInstance({}));
    EXPECT_FALSE(later.isRegistered());

    ::kill(static_cast<pid_t>(first.processId()), signal);
    expectCleanExit(first);
    // The bus lets the name go once it sees the connection close.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !bus->isServiceRegistered(SingleInstance::serviceName).value(); }, 30000));
}

} // namespace
} // namespace tavren
