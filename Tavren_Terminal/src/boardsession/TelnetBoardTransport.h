#pragma once

#include "boardsession/BoardTransport.h"
#include "connections/CertificateTrust.h"
#include "connections/TelnetClient.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tavren {

// BoardTransport over the application's TelnetClient: chat-only (or mail-only, forums-only) mode with the
// automatic login, certificate checking always on, and the client's 20 s marker wait.  After a refused
// certificate it watches the pin store and reports when that board's record changes.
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
    // The pin store that judges the board; CertificateTrust::shared() unless set (tests use their own).
    void setCertificateTrust(CertificateTrust* trust);

private:
    CertificateTrust& certificateTrust() const;
    void connectionFailed();
    void watchCertificateTrust();
    void certificateTrustChanged();

    TelnetClient client_;
    QPointer<CertificateTrust> certificateTrust_;
    QPointer<CertificateTrust> watchedTrust_;
    // The refused board's host and its stored record at the refusal, while a change of it is awaited.
    std::optional<QString> refusedHost_;
    std::optional<CertificateTrust::Board> refusedRecord_;
};

} // namespace tavren
