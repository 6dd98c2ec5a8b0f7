#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QUrl>

namespace tavren {

// The fake push relay (fake_relay.py) over HTTPS on loopback, with replies scripted per route, and the TLS
// settings that trust its certificate.
class FakeRelay {
public:
    struct Request {
        QString method;
        QString path;
        QString authorization;
        QString contentType;
        std::optional<QJsonObject> body;
    };

    // `script`: "METHOD /path" → list of [status, body].
    explicit FakeRelay(const QJsonObject& script);
    ~FakeRelay();

    bool isRunning() const { return port_ > 0; }
    QUrl url() const;
    QSslConfiguration tls() const;
    // The requests received so far.
    QList<Request> requests();

private:
    QSslConfiguration tls_;
    QProcess process_;
    QByteArray output_;
    int port_ = 0;
};

} // namespace tavren
