#pragma once

#include "boardsession/BoardTransport.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tavren::test {

// A board connection driven by the test: it records what the session asks of it and reports only what
// the test tells it to.  Reports are made from the test, never from inside a call of the session, as the
// real transport does.
class ScriptedTransport final : public BoardTransport {
public:
    struct Connect {
        QString host;
        quint16 port;
        bool usesTLS;
    };

    void configure(FrontEnd frontEnd, const QString& username, const QString& password) override
    {
        configuredFrontEnd = frontEnd;
        configuredUser = username;
        configuredPassword = password;
    }
    void connect(const QString& host, quint16 port, bool usesTLS) override
    {
        connects.push_back({ host, port, usesTLS });
        connected = false;
        binaryMode = false;
        endedCleanly = false;
        log.push_back("connect");
    }
    void disconnect() override
    {
        connected = false;
        ++disconnects;
        ++*closes;
        log.push_back("disconnect");
    }
    void closeAsLost(std::string_view reason) override
    {
        connected = false;
        closedAsLost.emplace_back(reason);
        log.push_back("closeAsLost");
    }
    void send(const QByteArray& bytes) override
    {
        if (connected)
            sent += bytes;
        else
            ++dropped;
    }
    bool isConnected() const override { return connected; }
    void setBinaryMode(bool on) override { binaryMode = on; }
    void setSessionEndedCleanly() override { endedCleanly = true; }

    // The board's side.
    void comeUp()
    {
        connected = true;
        if (auto callback = onReady) // a copy: the session may replace it from inside
            callback();
    }
    void deliver(const QByteArray& bytes)
    {
        if (auto callback = onDataReceived) // a copy: the session may replace it from inside
            callback(bytes);
    }
    void lose()
    {
        connected = false;
        if (auto callback = onConnectionLost) // a copy: the session may replace it from inside
            callback();
    }
    void fail()
    {
        connected = false;
        if (auto callback = onConnectionFailed) // a copy: the session may replace it from inside
            callback();
    }

    void refuseCertificate(const QString& sentence)
    {
        connected = false;
        if (auto callback = onCertificateRefused) // a copy: the session may replace it from inside
            callback(sentence);
    }
    void changeCertificateTrust()
    {
        if (auto callback = onCertificateTrustChanged) // a copy: the session may replace it from inside
            callback();
    }

    static QByteArray frame(std::uint8_t type, const QByteArray& payload)
    {
        const auto length = std::uint32_t(payload.size());
        QByteArray out;
        out.append(char(type));
        out.append(char(length >> 24))
            .append(char(length >> 16))
            .append(char(length >> 8))
            .append(char(length));
        return out + payload;
    }
    static QByteArray jsonFrame(const QJsonObject& object)
    {
        return frame(1, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // The JSON frames the session sent, in order; anything that is not one ends the list.
    QList<QJsonObject> sentFrames() const
    {
        QList<QJsonObject> frames;
        qsizetype at = sentFramesFrom;
        while (at + 5 <= sent.size()) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(sent.constData() + at);
            const qsizetype length
                = qsizetype(p[1]) << 24 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 8 | p[4];
            if (p[0] != 1 || at + 5 + length > sent.size())
                break;
            frames.append(QJsonDocument::fromJson(sent.mid(at + 5, length)).object());
            at += 5 + length;
        }
        return frames;
    }
    // The "body" of each "message" request, and the type of every other request.
    QStringList sentRequests() const
    {
        QStringList out;
        for (const QJsonObject& object : sentFrames())
            out.append(object.value("type").toString() == "message"
                    ? object.value("body").toString()
                    : "{" + object.value("type").toString() + "}");
        return out;
    }
    void forgetSent()
    {
        sent.clear();
        sentFramesFrom = 0;
    }

    FrontEnd configuredFrontEnd = FrontEnd::Mail;
    QString configuredUser;
    QString configuredPassword;
    std::vector<Connect> connects;
    std::vector<std::string> closedAsLost;
    std::vector<std::string> log;
    QByteArray sent;
    qsizetype sentFramesFrom = 0;
    int dropped = 0;
    int disconnects = 0;
    // Survives the transport, for tests whose session hands it to a delayed close.
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    bool connected = false;
    bool binaryMode = false;
    bool endedCleanly = false;
};

} // namespace tavren::test
