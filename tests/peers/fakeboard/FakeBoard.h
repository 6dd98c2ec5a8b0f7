#pragma once

// A fake Tavren board for the front-end tests: a Telnet server on 127.0.0.1 (a free port, optionally over
// TLS with a given certificate) whose every move is driven by the test.
//
//   FakeBoard board;
//   board.listen();
//   board.onSession = [](FakeBoardSession* s) { s->sendDo(telnet::NEW_ENVIRON); };
//   client.connect(board.host(), board.port(), false, false);
//   FakeBoard::waitUntil([&] { return board.lastSession() && board.lastSession()->environVariables(); });
//
// A session records everything it receives: the raw bytes, the Telnet commands (parsed here, with code
// of its own, so that it checks the client rather than sharing its mistakes), the data bytes between
// them, and, once the board has sent the TVP marker, the frames the client sends.  The parsed
// subnegotiations are also decoded: each TTYPE IS name, each NAWS size, each NEW-ENVIRON IS list.
//
// `respondsLikeTavrenBoard` makes every session answer the client's WILL TTYPE and WILL NEW-ENVIRON with
// the SEND request, as a board's login does; anything more (chat, mail, forums, registration messages)
// is built by later tests on top of `send`, `sendFrame`, `sendJson` and the `frameReceived` signal.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAbstractSocket;

namespace tavren {

class FakeBoardSession : public QObject {
    Q_OBJECT

public:
    struct TelnetEvent {
        enum class Kind : std::uint8_t { Will, Wont, Do, Dont, Subnegotiation, Other };
        Kind kind;
        std::uint8_t option; // the option, or for Other the command byte
        QByteArray payload; // subnegotiations only, IAC IAC read as one 255
        bool operator==(const TelnetEvent&) const = default;
    };
    struct EnvironVariable {
        std::uint8_t kind; // VAR 0 or USERVAR 3
        QByteArray name;
        QByteArray value;
        bool operator==(const EnvironVariable&) const = default;
    };
    struct Frame {
        std::uint8_t type;
        QByteArray payload;
    };

    FakeBoardSession(QAbstractSocket* socket, bool respondsLikeTavrenBoard, QObject* parent);

    // Sending.  `send` writes bytes as they are; the others build the Telnet forms.
    void send(const QByteArray& raw);
    void sendText(const QByteArray& text); // 255 doubled
    void sendCommand(std::uint8_t verb, std::uint8_t option);
    void sendDo(std::uint8_t option);
    void sendDont(std::uint8_t option);
    void sendWill(std::uint8_t option);
    void sendWont(std::uint8_t option);
    void sendSubnegotiation(std::uint8_t option, const QByteArray& payload); // 255 doubled in the payload
    void requestTerminalType(); // SB TTYPE SEND
    void requestNewEnviron(); // SB NEW-ENVIRON SEND
    // "TVP" 1.  From then on, received bytes that do not start with IAC are read as frames.
    void sendMagic();
    // Reads received bytes as frames from now on, for a test that wrote the marker itself with `send`.
    void enterPacketMode() { packetMode_ = true; }
    void sendFrame(std::uint8_t type, const QByteArray& payload);
    void sendJson(const QByteArray& json) { sendFrame(1, json); }
    // The status exchange of a Tavren board: "TAVREN-STATUS-READY" CR LF, and the reply line
    // "TAVREN-STATUS " + JSON + CR LF.
    void sendStatusReady();
    void sendStatusReply(const QByteArray& json);
    // The request line the client sent after the ready marker, without its LF; none before a whole line came.
    std::optional<QByteArray> statusRequest() const;
    // Plays a board that offers the exchange: asks DO TTYPE, says the ready marker once the client names the
    // terminal type "TAVREN-STATUS", and sends `replyJson` once the request line is in.
    void answerStatusExchange(const QByteArray& replyJson);
    // Closes after what was written has gone out.
    void close();
    // Ends the connection with a TCP reset.
    void reset();

    // What was received.
    const QByteArray& received() const { return received_; }
    const QByteArray& receivedData() const { return data_; }
    const QList<TelnetEvent>& events() const { return events_; }
    bool hasEvent(TelnetEvent::Kind kind, std::uint8_t option) const;
    QList<QByteArray> terminalTypes() const;
    QList<QPair<int, int>> windowSizes() const;
    // The last NEW-ENVIRON IS list, ESC escapes undone; none before one arrived.
    std::optional<QList<EnvironVariable>> environVariables() const;
    // The raw payload of the last NEW-ENVIRON IS (after IS), for checks of the exact wire form.
    std::optional<QByteArray> environPayload() const;
    const QList<Frame>& frames() const { return frames_; }
    bool isOpen() const { return open_; }
    bool isEncrypted() const;

    static QList<EnvironVariable> decodeEnviron(QByteArrayView payloadAfterIs);

signals:
    void telnetEventReceived(const tavren::FakeBoardSession::TelnetEvent& event);
    void dataReceived(const QByteArray& data);
    void frameReceived(const tavren::FakeBoardSession::Frame& frame);
    void closed();

private:
    void readAvailable();
    void parse();
    // Returns the bytes used, or 0 when the command is not complete yet.
    qsizetype parseCommand(QByteArrayView bytes);
    qsizetype parseFrame(QByteArrayView bytes);
    void record(TelnetEvent event);

    QAbstractSocket* socket_;
    bool respondsLikeTavrenBoard_;
    bool open_ = true;
    bool packetMode_ = false;
    QByteArray received_;
    QByteArray pending_;
    QByteArray data_;
    QList<TelnetEvent> events_;
    QList<Frame> frames_;
};

class FakeBoard : public QTcpServer {
    Q_OBJECT

public:
    explicit FakeBoard(QObject* parent = nullptr);
    ~FakeBoard() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    // The same over TLS: every session does the server handshake first.
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return serverPort(); }
    // Switches the certificate for sessions that start later.
    void setCertificate(const QSslCertificate& certificate, const QSslKey& key);

    // Bytes sent to each session as soon as it starts (after the TLS handshake).
    QByteArray greeting;
    // Answer WILL TTYPE and WILL NEW-ENVIRON with the SEND request.
    bool respondsLikeTavrenBoard = false;
    // When set, every session answers the status exchange with this reply JSON (see answerStatusExchange).
    std::optional<QByteArray> statusReply;
    // Called for each new session, after the greeting went out.
    std::function<void(FakeBoardSession*)> onSession;

    const QList<QPointer<FakeBoardSession>>& sessions() const { return sessions_; }
    FakeBoardSession* lastSession() const { return sessions_.isEmpty() ? nullptr : sessions_.last().data(); }
    // Incoming connections accepted, including those whose TLS handshake failed.
    int connectionCount() const { return connectionCount_; }
    int failedHandshakes() const { return failedHandshakes_; }

    // Runs the event loop until `condition` holds; false when `timeout` passed first.  The bound only
    // catches a peer that is gone: a loaded machine can keep a live one waiting for many seconds.
    static bool waitUntil(
        const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // A self-signed certificate for `commonName` (also as DNS and IP subject names), made with openssl in
    // `directory`; none when openssl failed.
    struct Certificate {
        QSslCertificate certificate;
        QSslKey key;
        QString certificatePath;
        QString keyPath;
    };
    static std::optional<Certificate> makeCertificate(const QString& directory, const QString& commonName,
        const QString& fileStem = QStringLiteral("board"));

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void startSession(QAbstractSocket* socket);

    bool tls_ = false;
    QSslCertificate certificate_;
    QSslKey key_;
    QList<QPointer<FakeBoardSession>> sessions_;
    int connectionCount_ = 0;
    int failedHandshakes_ = 0;
};

} // namespace tavren

class QProcess;

namespace tavren {

// The board's HTTPS side for logos: Python's http.server behind `ssl` on 127.0.0.1 (a free port), serving
// the files of a folder of its own, so that "/logo/<id>/<shape>.png" is answered by putLogo and anything
// missing by a real 404.  The certificate can be swapped while it runs, for the next handshakes.  The
// server ends when this object goes, or by itself when its standard input closes.
class FakeLogoServer {
public:
    FakeLogoServer();
    ~FakeLogoServer();
    FakeLogoServer(const FakeLogoServer&) = delete;
    FakeLogoServer& operator=(const FakeLogoServer&) = delete;

    bool start(const QString& certificatePath, const QString& keyPath);
    // Presents another certificate from the next connection on; true once the server has taken it.
    bool swapCertificate(const QString& certificatePath, const QString& keyPath);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return port_; }
    QString folder() const;

    // Serves `bytes` at "/logo/" + id + "/" + shape + ".png" (the id as one path segment).
    void putLogo(const QString& id, const QString& shape, const QByteArray& bytes);
    // The paths asked for so far, as the server logged them (percent-encoded as sent), in order.
    QStringList requests();

private:
    void readOutput();

    std::unique_ptr<QProcess> process_;
    QTemporaryDir folder_;
    QByteArray output_;
    quint16 port_ = 0;
};

} // namespace tavren
