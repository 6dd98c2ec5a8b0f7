#pragma once

#include "boardsession/BoardTransport.h"
#include "connections/TelnetClient.h"

#include <QObject>

namespace tavren {

// BoardTransport over the application's TelnetClient: chat-only (or mail-only, forums-only) mode with the
// automatic login, certificate checking always on, and the client's 20 s marker wait.
class TelnetBoardTransport final : public QObject, public BoardTransport {
    Q_OBJECT

public:
    explicit TelnetBoardTransport(QObject* parent = nullptr);

    void configure(FrontEnd frontEnd, const QString& username, const QString& password) override;
    void connect(const QString& host, quint16 port, bool usesTLS) override;
    void disconnect() override;
    void closeAsLost(std::string_view reason) override;
    void send(const QByteArray& bytes) override;
    bool isConnected() const override;
    void setBinaryMode(bool on) override;
    void setSessionEndedCleanly() override;

    TelnetClient& client() { return client_; }

private:
    TelnetClient client_;
};

} // namespace tavren
