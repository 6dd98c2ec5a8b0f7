#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tavren {

class Scheduler;
class CertificateTrust;
class TelnetClient;

// Confirms that a board which asked for NEW-ENVIRON really runs the Tavren server: ordinary board servers
// ask for NEW-ENVIRON too, to learn the user's name.  The check connects with a Telnet client of its own
// in status-only mode, whose terminal type a Tavren board answers with "TAVREN-STATUS-READY", and says yes
// only when that marker arrives within the time limit.  It stops there: the status request, which carries
// the login, is never sent, and no login is set on its client.  A TLS board's certificate is judged as for
// every other connection to it.
class TavrenConfirmation : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds timeLimit { 3000 };
    static constexpr QByteArrayView readyMarker = "TAVREN-STATUS-READY";

    using Done = std::function<void(bool confirmed)>;

    struct Services {
        Scheduler* scheduler = nullptr; // the standard one when not set
        CertificateTrust* certificateTrust = nullptr; // the shared pin store when not set
    };

    // Calls `done` exactly once, never before `check` returns, unless `context` is gone by then.
    static void check(const QString& host, quint16 port, bool usesTLS, QObject* context, Done done,
        const Services& services);
    static void check(const QString& host, quint16 port, bool usesTLS, QObject* context, Done done);

    // Finds the marker in a stream fed in pieces; it may be split anywhere.
    class MarkerMatcher {
    public:
        bool feed(QByteArrayView bytes);

    private:
        QByteArray tail_; // the last bytes seen, fewer than the marker's length
    };

    ~TavrenConfirmation() override;

private:
    TavrenConfirmation(QObject* context, Done done);
    void start(const QString& host, quint16 port, bool usesTLS, const Services& services);
    void finish(bool confirmed);

    QPointer<QObject> context_;
    bool hasContext_ = false;
    Done done_;
    std::unique_ptr<TelnetClient> client_;
    MarkerMatcher matcher_;
    bool finished_ = false;
};

} // namespace tavren
