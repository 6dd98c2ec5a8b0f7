/*
 * Bridges a LocalShellClient to the TerminalConnection interface: calls go straight to the client,
 * and its callbacks and connected signal come back as the deliver calls. The flag hungUp_, set by
 * disconnect and cleared at the next connect, decides whether late data and the exit still pass.
 */
#include "connections/LocalShellConnection.h"

#include "TavrenANSI/Saturate.h"
#include "connections/LocalShellClient.h"

namespace tavren {

LocalShellConnection::LocalShellConnection(LocalShellClient& client)
    : client_(client)
{
    client_.onDataReceived = [this](const QByteArray& bytes) {
        if (!hungUp_)
            deliverData(bytes);
    };
    client_.onProcessExit = [this](int status, std::optional<int>) {
        if (!hungUp_)
            deliverEnded(status);
    };
    client_.onConnectionFailed = [this](const QString& message) { deliverFailed(message); };
    // A new shell can start only once the old one's exit is reported, so this begins a fresh session.
    connectedChange_
        = QObject::connect(&client_, &LocalShellClient::isConnectedChanged, [this](bool connected) {
              if (!connected)
                  return;
              hungUp_ = false;
              deliverConnected();
          });
}

LocalShellConnection::~LocalShellConnection()
{
    // These lambdas capture this, so none may stay behind in the client, which has to outlive the
    // adapter.
    QObject::disconnect(connectedChange_);
    client_.onDataReceived = nullptr;
    client_.onProcessExit = nullptr;
    client_.onConnectionFailed = nullptr;
}

bool LocalShellConnection::isConnected() const
{
    return client_.isConnected();
}

void LocalShellConnection::send(const QByteArray& bytes)
{
    client_.send(bytes);
}

void LocalShellConnection::resize(int columns, int rows)
{
    client_.resize(saturateCast<quint16>(columns), saturateCast<quint16>(rows));
}

void LocalShellConnection::disconnect()
{
    if (!client_.isConnected())
        return;
    // Set before the client is told, so that output or an exit reported from inside that call is
    // already held back.
    hungUp_ = true;
    client_.disconnect();
}

} // namespace tavren
