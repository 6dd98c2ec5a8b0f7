// Against a real telnetd: it negotiates TTYPE, NAWS and NEW-ENVIRON the way the RFCs mean them, so it
// checks our answers by how it uses them rather than by their bytes.

#include "connections/TelnetClient.h"

#include "FakeBoard.h"
#include "TelnetdPeer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace std::chrono_literals;

TEST(TelnetdPeer, SeesOurTerminalTypeWindowSizeAndUser)
{
    if (!TelnetdPeer::available())
        GTEST_SKIP() << "inetutils-telnetd or socat is not installed";
    // telnetd starts the script without waiting for the NAWS answer, so the size may be set a moment later.
    TelnetdPeer telnetd(R"sh(echo "TERM=$TERM"; echo "USER=$USER"
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    size=$(stty size); [ "$size" != "0 0" ] && break; sleep 0.1
done
echo "SIZE=$size"; echo done; sleep 1)sh");
    ASSERT_TRUE(telnetd.start()) << telnetd.log().toStdString();

    struct Row {
        std::function<void(TelnetClient&)> mode;
        const char* term;
    };
    const Row rows[] = {
        { [](TelnetClient&) {}, "TERM=tavren-terminal" },
        { [](TelnetClient& c) { c.gameLaunch = "lord"; }, "TERM=tavren-game/lord" },
    };
    for (const Row& row : rows) {
        TelnetClient client;
        client.setGuidelinesLookup([] { return false; });
        row.mode(client);
        client.autoLoginUsername = "tavrenuser";
        client.autoLoginPassword = "pw";
        client.terminalWidth = 100;
        client.terminalHeight = 30;
        QByteArray output;
        int detected = 0;
        client.onDataReceived = [&](const QByteArray& data) { output += data; };
        client.onTavrenDetected = [&] { ++detected; };
        client.connect("127.0.0.1", telnetd.port(), false, false);
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return output.contains("done"); }, 15s)) << test::show(output);
        EXPECT_TRUE(output.contains(QByteArray(row.term) + "\r\n")) << test::show(output);
        EXPECT_TRUE(output.contains("USER=tavrenuser\r\n")) << test::show(output);
        EXPECT_TRUE(output.contains("SIZE=30 100\r\n")) << test::show(output);
        EXPECT_EQ(detected, 1); // telnetd asks DO NEW-ENVIRON, as a Tavren board does
        EXPECT_TRUE(client.nawsEnabled());
        client.disconnect();
    }
}
