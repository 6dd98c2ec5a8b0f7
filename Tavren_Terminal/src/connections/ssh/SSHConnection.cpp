#include "connections/ssh/SSHConnection.h"

#include "connections/ssh/SSHClient.h"

namespace tavren {

SSHConnection::SSHConnection(SSHClient& client)
    : client_(client)
{
    // The client calls none of these after its own disconnect, which is what the interface promises.
    client_.onDataReceived = [this](const QByteArray& bytes) { deliverData(bytes); };
    client_.onConnectionLost = [this] { deliverLost(); };
    // The client writes its reasons into the terminal as notices before it reports the failure.
    client_.onConnectionFailed = [this] { deliverFailed({}); };
    connectedChange_ = QObject::connect(
        &client_, &SSHClient::isConnectedChanged, [this](bool connected) { connectedChanged(connected); });
}

SSHConnection::~SSHConnection()
{
    QObject::disconnect(connectedChange_);
    client_.onDataReceived = nullptr;
    client_.onConnectionLost = nullptr;
    client_.onConnectionFailed = nullptr;
}

void SSHConnection::connectedChanged(bool connected)
{
    if (connected)
        deliverConnected();
    else if (!closing_ && client_.sessionEndedCleanly())
        deliverEnded(std::nullopt);
}

bool SSHConnection::isConnected() const
{
    return client_.isConnected();
}

void SSHConnection::send(const QByteArray& bytes)
{
    client_.send(bytes);
}

void SSHConnection::resize(int columns, int rows)
{
    client_.resize(columns, rows);
}

void SSHConnection::disconnect()
{
    closing_ = true;
    client_.disconnect();
    closing_ = false;
}

} // namespace tavren
