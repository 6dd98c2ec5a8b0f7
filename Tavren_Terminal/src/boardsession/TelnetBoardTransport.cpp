#include "boardsession/TelnetBoardTransport.h"

namespace tavren {

TelnetBoardTransport::TelnetBoardTransport(QObject* parent)
    : QObject(parent)
{
    // The client calls back on this (the main) thread.  Each forwarder reads the callback at call time,
    // so that clearing it takes effect for a report already on its way, and calls a copy, because the
    // owner may replace or clear the callbacks from inside one.
    client_.onDataReceived = [this](const QByteArray& bytes) {
        if (auto callback = onDataReceived)
            callback(bytes);
    };
    client_.onConnectionLost = [this] {
        if (auto callback = onConnectionLost)
            callback();
    };
    client_.onConnectionFailed = [this] { connectionFailed(); };
    QObject::connect(&client_, &TelnetClient::isConnectedChanged, this, [this](bool connected) {
        if (auto callback = onReady; connected && callback)
            callback();
    });
}

void TelnetBoardTransport::setCertificateTrust(CertificateTrust* trust)
{
    certificateTrust_ = trust;
    client_.setCertificateTrust(trust);
}

CertificateTrust& TelnetBoardTransport::certificateTrust() const
{
    return certificateTrust_ ? *certificateTrust_ : CertificateTrust::shared();
}

void TelnetBoardTransport::connectionFailed()
{
    const std::optional<QString> refusal = client_.certificateRefusal();
    if (auto callback = onCertificateRefused; refusal && callback) {
        watchCertificateTrust();
        callback(*refusal);
        return;
    }
    if (auto callback = onConnectionFailed)
        callback();
}

void TelnetBoardTransport::watchCertificateTrust()
{
    CertificateTrust& trust = certificateTrust();
    refusedHost_ = client_.host();
    refusedRecord_ = trust.board(*refusedHost_);
    if (watchedTrust_ == &trust)
        return;
    if (watchedTrust_)
        QObject::disconnect(watchedTrust_, nullptr, this, nullptr);
    watchedTrust_ = &trust;
    QObject::connect(
        &trust, &CertificateTrust::didChange, this, &TelnetBoardTransport::certificateTrustChanged);
}

void TelnetBoardTransport::certificateTrustChanged()
{
    // Every save of any board announces itself; only a change of the refused board's own record can
    // change the verdict.
    if (!refusedHost_ || certificateTrust().board(*refusedHost_) == refusedRecord_)
        return;
    refusedHost_.reset();
    refusedRecord_.reset();
    if (auto callback = onCertificateTrustChanged)
        callback();
}

void TelnetBoardTransport::configure(FrontEnd frontEnd, const QString& username, const QString& password)
{
    client_.autoLoginUsername = username;
    client_.autoLoginPassword = password;
    client_.isChatOnly = frontEnd == FrontEnd::Chat;
    client_.isMailOnly = frontEnd == FrontEnd::Mail;
    client_.isForumsOnly = frontEnd == FrontEnd::Forums;
}

void TelnetBoardTransport::connect(const QString& host, quint16 port, bool usesTLS)
{
    refusedHost_.reset();
    refusedRecord_.reset();
    client_.connect(host, port, usesTLS, true);
}

void TelnetBoardTransport::disconnect()
{
    client_.disconnect();
}
void TelnetBoardTransport::closeAsLost(std::string_view reason)
{
    client_.closeAsLost(reason);
}
void TelnetBoardTransport::send(const QByteArray& bytes)
{
    client_.send(bytes);
}
bool TelnetBoardTransport::isConnected() const
{
    return client_.isConnected();
}
void TelnetBoardTransport::setBinaryMode(bool on)
{
    client_.isBinaryMode = on;
}
void TelnetBoardTransport::setSessionEndedCleanly()
{
    client_.sessionEndedCleanly = true;
}

} // namespace tavren
