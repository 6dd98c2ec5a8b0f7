#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace tavren {

// Whether a connection that a board asked for may go out, decided on the addresses its host resolves to and
// not on how it is spelt: a board elsewhere must not reach the services of this computer through a name
// that leads back here (the computer's own name, "ip6-localhost", a wildcard DNS name).  This computer is
// reached only through the board's own host, and only when the user named the board by a loopback name or
// address: a board's name that resolves here may be a DNS answer the board controls.
//
// The system look-up goes through QHostInfo, whose cache (a minute) is the one Qt's sockets consult, so the
// connection that follows uses the addresses judged here.
class BoardAddressCheck {
public:
    enum class Verdict { allowed, leadsHere, notFound };

    // Answers with the addresses of `host` (none when it can't be found), on the context's thread, once,
    // and not at all when the context is gone by then.
    using Done = std::function<void(const QList<QHostAddress>& addresses)>;
    using Lookup = std::function<void(const QString& host, QObject* context, Done done)>;
    static Lookup systemLookup();

    // `boardHost`: the host of the board connection (may be empty).  `lookup`: systemLookup() when empty.
    explicit BoardAddressCheck(QString boardHost, Lookup lookup = {});

    // Calls `done` with the verdict for the URL's host, always from the event loop (never before `check`
    // returns) and not at all when the context is gone by then.
    void check(const QUrl& url, QObject* context, std::function<void(Verdict)> done) const;

    // The decision, given what the host resolved to.
    static Verdict judge(const QString& host, const QString& boardHost, const QList<QHostAddress>& addresses);
    // A host that needs no look-up: an address, or a name that is loopback by its spelling.
    static bool isDecidedWithoutLookup(const QString& host);

    // "localhost" and the names under it, and the addresses below.
    static bool isLoopbackName(const QString& host);
    // 127.0.0.0/8, ::1, their IPv4-mapped forms, and the any-addresses 0.0.0.0 and ::, which reach this
    // computer too.
    static bool isLoopbackAddress(const QHostAddress& address);

    // The sentences the transfer list shows: for a connection refused by the verdict, and for a redirect.
    static QString refusalText(Verdict verdict, const QString& host);
    static QString redirectRefusalText(Verdict verdict, const QString& host);

private:
    QString boardHost_;
    Lookup lookup_;
};

} // namespace tavren
