#pragma once

#include "connections/TelnetClient.h"
#include "platform/Scheduler.h"

#include "FakeBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavren::test {

// A Telnet client wired to a fake board on loopback, with every callback recorded in order.
class TelnetClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.listen());
        client.setGuidelinesLookup([this] { return guidelinesAccepted; });
        client.onDataReceived = [this](const QByteArray& data) {
            received += data;
            chunks.push_back(data);
            events.push_back("data");
        };
        client.onConnectionLost = [this] {
            ++lost;
            events.push_back("lost");
        };
        client.onConnectionFailed = [this] {
            ++failed;
            events.push_back("failed");
        };
        client.onTavrenDetected = [this] {
            ++detected;
            events.push_back("detected");
        };
    }

    // Connects and waits until both ends are up.
    FakeBoardSession* connectClient(bool tls = false)
    {
        const int before = int(board.sessions().size());
        client.connect(board.host(), board.port(), tls, true);
        const bool up
            = FakeBoard::waitUntil([&] { return client.isConnected() && board.sessions().size() > before; });
        EXPECT_TRUE(up);
        return up ? board.lastSession() : nullptr;
    }

    // Waits until the board has received `count` bytes in all, then a little longer so that extra
    // bytes would show.
    static QByteArray receivedByBoard(FakeBoardSession* session, qsizetype count)
    {
        FakeBoard::waitUntil([&] { return session->received().size() >= count; });
        FakeBoard::waitUntil([] { return false; }, std::chrono::milliseconds(20));
        return session->received();
    }

    static void settle(std::chrono::milliseconds time = std::chrono::milliseconds(50))
    {
        FakeBoard::waitUntil([] { return false; }, time);
    }

    FakeBoard board;
    // The client's time, for the tests that give it to the client; it outlives the client.
    ManualScheduler scheduler;
    TelnetClient client;
    bool guidelinesAccepted = false;
    QByteArray received;
    std::vector<QByteArray> chunks;
    std::vector<std::string> events;
    int lost = 0;
    int failed = 0;
    int detected = 0;
};

} // namespace tavren::test
