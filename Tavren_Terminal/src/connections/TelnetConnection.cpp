#include "connections/TelnetConnection.h"

#include "connections/TelnetClient.h"

namespace tavren {

TelnetConnection::TelnetConnection(TelnetClient& client)
    : client_(client)
{
    // The client calls none of these after its own disconnect, which is what the interface promises.
    client_.onDataReceived = [this](const QByteArray& bytes) { deliverData(bytes); };
    client_.onConnectionLost = [this] { deliverLost(); };
    client_.onConnectionFailed = [this] { deliverFailed({}); };
    connectedChange_ = QObject::connect(
        &client_, &TelnetClient::isConnectedChanged, [this](bool connected) { connectedChanged(connected); });
}

TelnetConnection::~TelnetConnection()
{
    QObject::disconnect(connectedChange_);
    client_.onDataReceived = nullptr;
    client_.onConnectionLost = nullptr;
    client_.onConnectionFailed = nullptr;
}

void TelnetConnection::connectedChanged(bool connected)
{
    if (connected) {
        deliverConnected();
        return;
    }
    // A close after the board's goodbye is reported by the client as nothing at all; it is the end.
    if (!closing_ && client_.wasConnected() && client_.sessionEndedCleanly)
        deliverEnded(std::nullopt);
}

bool TelnetConnection::isConnected() const
{
    return client_.isConnected();
}

void TelnetConnection::send(const QByteArray& bytes)
{
    client_.send(bytes);
}

void TelnetConnection::resize(int columns, int rows)
{
    client_.terminalWidth = columns;
    client_.terminalHeight = rows;
    if (client_.isConnected() && client_.nawsEnabled())
        client_.sendWindowSize(columns, rows);
}

void TelnetConnection::disconnect()
{
    // The client says it is no longer connected from inside its disconnect; that is not the board's end.
    closing_ = true;
    client_.disconnect();
    closing_ = false;
}

} // namespace tavren
