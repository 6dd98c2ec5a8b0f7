// The developer probe takes the board login from the keyring (a real gnome-keyring in a private D-Bus
// session, tests/peers/with-keyring.sh) and then asks for no password at all.

#include "MailBoardProcess.h"

#include "EndsWithTest.h"
#include "connections/KeychainHelper.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

TEST(MailProbeKeyring, LogsInWithTheSavedLogin)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    ASSERT_TRUE(KeychainHelper::saveCredential("127.0.0.1", board.port(), false, "alice", "secret"));
    QProcess probe;
    tavren::endsWithTest(probe);
    probe.start(TAVREN_MAIL_PROBE, { "127.0.0.1", QString::number(board.port()), "alice" });
    ASSERT_TRUE(probe.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("state connected=true");
    }));
    EXPECT_TRUE(board.hasRecord("passwordMatches", true));
    EXPECT_FALSE(probe.readAllStandardError().contains("Password:"));
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
}

} // namespace
