#pragma once

#include "connections/TerminalConnection.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavren::test {

// A connection whose other end is the test: what the session sends and asks for is recorded, and the
// test makes the events happen when it chooses, on its own thread, without a socket or a timer.
class FakeTerminalConnection final : public TerminalConnection {
public:
    bool isConnected() const override { return isConnected_; }
    void send(const QByteArray& bytes) override
    {
        if (isConnected_)
            sent += bytes;
    }
    void resize(int columns, int rows) override { sizes.emplace_back(columns, rows); }
    void disconnect() override
    {
        ++disconnects;
        isConnected_ = false;
    }

    // The other end's side.
    void comeUp()
    {
        isConnected_ = true;
        deliverConnected();
    }
    void receive(const QByteArray& bytes) { deliverData(bytes); }
    void fail(const QString& reason = {})
    {
        isConnected_ = false;
        deliverFailed(reason);
    }
    void lose()
    {
        isConnected_ = false;
        deliverLost();
    }
    void end(std::optional<int> exitStatus = std::nullopt)
    {
        isConnected_ = false;
        deliverEnded(exitStatus);
    }

    QByteArray sent;
    std::vector<std::pair<int, int>> sizes;
    int disconnects = 0;

private:
    bool isConnected_ = false;
};

} // namespace tavren::test
