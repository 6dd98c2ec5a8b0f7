/*
 * Plays the board's side of a connection on the loopback address, for tests of a client. The
 * server wraps an accepted socket, after the handshake when TLS is on, in a session that collects
 * the incoming bytes and splits them into Telnet commands, packet frames and plain data. What was
 * parsed is both stored and signalled, so a test can react at once or look at the records later.
 * The last part runs an HTTPS file server as a Python child process, steered through its standard
 * input and followed through the lines it prints.
 */
#include "FakeBoard.h"
#include "../DebianPython.h"
#include "../EndsWithTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace tavren {

namespace {
// parseCommand() tests for the four option verbs as the range WILL to DONT, 251 to 254, so it
// relies on these values being adjacent.
constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr std::uint8_t TTYPE = 24, NAWS = 31, NEW_ENVIRON = 39, IS = 0, SEND = 1, ESC = 2;

QByteArray bytesOf(std::initializer_list<std::uint8_t> values)
{
    QByteArray out;
    for (std::uint8_t value : values)
        out.append(char(value));
    return out;
}

// Telnet sends a data byte of 255 twice so that it is not taken for IAC: 65 255 66 becomes 65 255
// 255 66.
QByteArray doubled(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        out.append(c);
        if (std::uint8_t(c) == IAC)
            out.append(c);
    }
    return out;
}
} // namespace

// MARK: session

FakeBoardSession::FakeBoardSession(QAbstractSocket* socket, bool respondsLikeTavrenBoard, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , respondsLikeTavrenBoard_(respondsLikeTavrenBoard)
{
    // The socket was created as a child of the board; from here it lives and dies with the
    // session.
    socket->setParent(this);
    connect(socket, &QIODevice::readyRead, this, &FakeBoardSession::readAvailable);
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        // Takes what is still in the socket before closed() goes out, so its listeners find the
        // last bytes already parsed.
        readAvailable();
        open_ = false;
        emit closed();
    });
    // Bytes that came in with the TLS handshake are read once the session is set up.
    QMetaObject::invokeMethod(this, &FakeBoardSession::readAvailable, Qt::QueuedConnection);
}

// A plain QTcpSocket fails the cast, so an unencrypted session gives false rather than an error.
bool FakeBoardSession::isEncrypted() const
{
    auto* ssl = qobject_cast<QSslSocket*>(socket_);
    return ssl && ssl->isEncrypted();
}

// Writes the bytes as they are, so a caller with 255 in its data doubles it first, as sendText()
// does. After the session has closed, the bytes are dropped silently.
void FakeBoardSession::send(const QByteArray& raw)
{
    if (open_)
        socket_->write(raw);
}

void FakeBoardSession::sendText(const QByteArray& text)
{
    send(doubled(text));
}

void FakeBoardSession::sendCommand(std::uint8_t verb, std::uint8_t option)
{
    send(bytesOf({ IAC, verb, option }));
}

void FakeBoardSession::sendDo(std::uint8_t option)
{
    sendCommand(DO, option);
}
void FakeBoardSession::sendDont(std::uint8_t option)
{
    sendCommand(DONT, option);
}
void FakeBoardSession::sendWill(std::uint8_t option)
{
    sendCommand(WILL, option);
}
void FakeBoardSession::sendWont(std::uint8_t option)
{
    sendCommand(WONT, option);
}

void FakeBoardSession::sendSubnegotiation(std::uint8_t option, const QByteArray& payload)
{
    // Only the payload is doubled. The IAC bytes that frame it must stay single, or the receiver
    // would read them as data.
    QByteArray bytes = bytesOf({ IAC, SB, option });
    bytes.append(doubled(payload));
    bytes.append(char(IAC)).append(char(SE));
    send(bytes);
}

void FakeBoardSession::requestTerminalType()
{
    // On the wire this is 255 250 24 1 255 240.
    sendSubnegotiation(TTYPE, QByteArray(1, char(SEND)));
}
void FakeBoardSession::requestNewEnviron()
{
    sendSubnegotiation(NEW_ENVIRON, QByteArray(1, char(SEND)));
}

void FakeBoardSession::sendMagic()
{
    send(QByteArray("TVP\x01", 4));
    // From now on parse() reads incoming bytes as packet frames, except where a unit starts with
    // IAC.
    packetMode_ = true;
}

void FakeBoardSession::sendFrame(std::uint8_t type, const QByteArray& payload)
{
    const auto length = static_cast<std::uint32_t>(payload.size());
    QByteArray frame;
    frame.append(char(type));
    // The length goes out with its highest byte first: a payload of 258 bytes gives 0 0 1 2.
    frame.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    // Payload bytes of 255 are not doubled here; the length alone tells where the frame ends.
    frame.append(payload);
    send(frame);
}

void FakeBoardSession::sendStatusReady()
{
    send("TAVREN-STATUS-READY\r\n");
}

void FakeBoardSession::sendStatusReply(const QByteArray& json)
{
    send("TAVREN-STATUS " + json + "\r\n");
}

std::optional<QByteArray> FakeBoardSession::statusRequest() const
{
    // Looks at the first line of all plain data so far and does not consume it, so later calls
    // return the same line. A carriage return before the line end stays in the result.
    const qsizetype end = data_.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    return data_.left(end);
}

// Runs the exchange from signals: the client's WILL TTYPE is answered with a request for the name,
// the name "TAVREN-STATUS" with the ready line, and the first complete line of data with the
// reply. It must be called before the client's bytes are parsed, since earlier events are not
// replayed.
void FakeBoardSession::answerStatusExchange(const QByteArray& replyJson)
{
    sendDo(TTYPE);
    connect(this, &FakeBoardSession::telnetEventReceived, this, [this](const TelnetEvent& event) {
        // With respondsLikeTavrenBoard_ set, record() has already sent this request before the
        // signal came, and a second one would ask the client twice.
        if (event.kind == TelnetEvent::Kind::Will && event.option == TTYPE && !respondsLikeTavrenBoard_)
            requestTerminalType();
        if (event.kind == TelnetEvent::Kind::Subnegotiation && event.option == TTYPE
            && event.payload == QByteArray(1, char(IS)) + "TAVREN-STATUS")
            sendStatusReady();
    });
    // The request stays in data_, so statusRequest() succeeds again on any later data; the flag
    // keeps the reply to one. It is shared because the handler outlives this call.
    auto answered = std::make_shared<bool>(false);
    connect(this, &FakeBoardSession::dataReceived, this, [this, replyJson, answered] {
        if (!*answered && statusRequest()) {
            *answered = true;
            sendStatusReply(replyJson);
        }
    });
}

void FakeBoardSession::close()
{
    if (open_)
        socket_->disconnectFromHost();
}

void FakeBoardSession::reset()
{
    if (!open_)
        return;
    // SO_LINGER with a zero time turns the close into a reset.
    struct linger option {
        1, 0
    };
    ::setsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    socket_->abort();
    open_ = false;
    emit closed();
}

void FakeBoardSession::readAvailable()
{
    QByteArray bytes = socket_->readAll();
    // The queued first read and the one on disconnect may find no bytes waiting.
    if (bytes.isEmpty())
        return;
    // received_ keeps the raw stream, while pending_ holds only what parse() has not used yet.
    received_.append(bytes);
    pending_.append(bytes);
    parse();
}

// Takes complete units off the front of pending_. A helper that returns 0 has an incomplete unit,
// which stays until more bytes come: of 65 255 253, the 65 is used and 255 253 waits for its
// option byte.
void FakeBoardSession::parse()
{
    qsizetype at = 0;
    QByteArray data;
    while (at < pending_.size()) {
        QByteArrayView rest = QByteArrayView(pending_).sliced(at);
        const auto first = std::uint8_t(rest[0]);
        qsizetype used = 0;
        // Has to come before the command branch, where the second 255 would be recorded as a
        // command of its own.
        if (first == IAC && rest.size() >= 2 && std::uint8_t(rest[1]) == IAC) {
            data.append(char(IAC));
            used = 2;
        } else if (first == IAC) {
            used = parseCommand(rest);
        } else if (packetMode_) {
            used = parseFrame(rest);
        } else {
            data.append(rest[0]);
            used = 1;
        }
        if (used == 0)
            break;
        at += used;
    }
    pending_.remove(0, at);
    // Plain data is gathered over the whole pass and signalled once at the end, so commands and
    // frames from the same read are signalled before it, even if they came later in the stream.
    // data_ is filled first because statusRequest() reads it from within the signal.
    if (!data.isEmpty()) {
        data_.append(data);
        emit dataReceived(data);
    }
}

// Returns the number of bytes used, or 0 if the command is incomplete. Nothing is recorded in that
// case, so parsing it again from its IAC does not record it twice.
qsizetype FakeBoardSession::parseCommand(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return 0;
    const auto verb = std::uint8_t(bytes[1]);
    if (verb >= WILL && verb <= DONT) {
        if (bytes.size() < 3)
            return 0;
        const TelnetEvent::Kind kind = verb == WILL ? TelnetEvent::Kind::Will
            : verb == WONT                          ? TelnetEvent::Kind::Wont
            : verb == DO                            ? TelnetEvent::Kind::Do
                                                    : TelnetEvent::Kind::Dont;
        record({ kind, std::uint8_t(bytes[2]), {} });
        return 3;
    }
    if (verb == SB) {
        QByteArray payload;
        // The payload starts after IAC, SB and the option. The loop stops one short of the end
        // because an IAC can only be judged with the byte that follows it.
        for (qsizetype i = 3; i + 1 < bytes.size(); ++i) {
            const auto byte = std::uint8_t(bytes[i]);
            if (byte != IAC) {
                payload.append(char(byte));
                continue;
            }
            const auto next = std::uint8_t(bytes[i + 1]);
            if (next == SE) {
                record({ TelnetEvent::Kind::Subnegotiation, std::uint8_t(bytes[2]), payload });
                // Here i is at the closing IAC: for 255 250 24 0 65 255 240 it is 5, and all 7
                // bytes are used.
                return i + 2;
            }
            // A doubled IAC stands for one data byte; an IAC before some other byte is dropped
            // together with that byte.
            if (next == IAC)
                payload.append(char(IAC));
            ++i;
        }
        return 0;
    }
    // Other commands count as two bytes long, and the event carries the verb in its option field.
    record({ TelnetEvent::Kind::Other, verb, {} });
    return 2;
}

qsizetype FakeBoardSession::parseFrame(QByteArrayView bytes)
{
    if (bytes.size() < 5)
        return 0;
    const std::uint32_t length = (std::uint32_t(std::uint8_t(bytes[1])) << 24)
        | (std::uint32_t(std::uint8_t(bytes[2])) << 16) | (std::uint32_t(std::uint8_t(bytes[3])) << 8)
        | std::uint32_t(std::uint8_t(bytes[4]));
    // Waits for the whole frame. With a length of 2 that is 7 bytes: the type, four length bytes
    // and the payload.
    if (bytes.size() < 5 + qsizetype(length))
        return 0;
    Frame frame { std::uint8_t(bytes[0]), bytes.sliced(5, length).toByteArray() };
    frames_.append(frame);
    emit frameReceived(frame);
    return 5 + qsizetype(length);
}

void FakeBoardSession::record(TelnetEvent event)
{
    // The order matters: the event is stored, then the automatic request is sent, then the signal
    // goes out. Handlers can thus query the records and rely on the request having been made.
    events_.append(event);
    if (respondsLikeTavrenBoard_ && event.kind == TelnetEvent::Kind::Will) {
        if (event.option == TTYPE)
            requestTerminalType();
        else if (event.option == NEW_ENVIRON)
            requestNewEnviron();
    }
    emit telnetEventReceived(event);
}

// Looks through the whole session, so a WILL still counts after a later WONT for the same option.
bool FakeBoardSession::hasEvent(TelnetEvent::Kind kind, std::uint8_t option) const
{
    for (const TelnetEvent& event : events_)
        if (event.kind == kind && event.option == option)
            return true;
    return false;
}

// Gives the names in the order they arrived, repeats included, without the leading IS byte.
QList<QByteArray> FakeBoardSession::terminalTypes() const
{
    QList<QByteArray> names;
    for (const TelnetEvent& event : events_)
        if (event.kind == TelnetEvent::Kind::Subnegotiation && event.option == TTYPE
            && event.payload.startsWith(char(IS)))
            names.append(event.payload.mid(1));
    return names;
}

QList<QPair<int, int>> FakeBoardSession::windowSizes() const
{
    QList<QPair<int, int>> sizes;
    for (const TelnetEvent& event : events_) {
        if (event.kind != TelnetEvent::Kind::Subnegotiation || event.option != NAWS
            || event.payload.size() != 4)
            continue;
        // Read as unsigned bytes, high byte first: 0 132 0 43 gives 132 by 43, where a signed char
        // would turn 132 negative.
        const auto* p = reinterpret_cast<const std::uint8_t*>(event.payload.constData());
        sizes.append({ p[0] << 8 | p[1], p[2] << 8 | p[3] });
    }
    return sizes;
}

std::optional<QByteArray> FakeBoardSession::environPayload() const
{
    // Searches from the end, so the client's latest full answer wins over earlier ones.
    for (auto it = events_.crbegin(); it != events_.crend(); ++it)
        if (it->kind == TelnetEvent::Kind::Subnegotiation && it->option == NEW_ENVIRON
            && it->payload.startsWith(char(IS)))
            return it->payload.mid(1);
    return std::nullopt;
}

std::optional<QList<FakeBoardSession::EnvironVariable>> FakeBoardSession::environVariables() const
{
    std::optional<QByteArray> payload = environPayload();
    if (!payload)
        return std::nullopt;
    return decodeEnviron(*payload);
}

QList<FakeBoardSession::EnvironVariable> FakeBoardSession::decodeEnviron(QByteArrayView payload)
{
    // VAR/USERVAR name [VALUE value], with ESC taking the next byte literally.
    QList<EnvironVariable> variables;
    // Points at the name or value now being filled; it is null until the first variable starts,
    // and ordinary bytes before that are skipped.
    QByteArray* target = nullptr;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const auto byte = std::uint8_t(payload[i]);
        // After ESC, a byte such as 1 is text of the name or value and does not start a value.
        if (byte == ESC && i + 1 < payload.size()) {
            if (target)
                target->append(payload[++i]);
            continue;
        }
        // Both kinds start a new entry, which keeps the byte as its type: 0 "A" 1 "x" 3 "B" gives
        // A with value x, then B with an empty value.
        if (byte == 0 || byte == 3) {
            variables.append({ byte, {}, {} });
            // The append may move the list's elements and leave the old pointer dangling, so
            // target is set anew straight after it.
            target = &variables.last().name;
        } else if (byte == 1 && !variables.isEmpty()) {
            target = &variables.last().value;
        } else if (target) {
            target->append(char(byte));
        }
    }
    return variables;
}

// MARK: board

FakeBoard::FakeBoard(QObject* parent)
    : QTcpServer(parent)
{
}

FakeBoard::~FakeBoard() = default;

bool FakeBoard::listen()
{
    tls_ = false;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

bool FakeBoard::listenTls(const QSslCertificate& certificate, const QSslKey& key)
{
    setCertificate(certificate, key);
    tls_ = true;
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

// Sockets get their certificate as they are accepted, so a change made while listening applies to
// later connections only.
void FakeBoard::setCertificate(const QSslCertificate& certificate, const QSslKey& key)
{
    certificate_ = certificate;
    key_ = key;
}

void FakeBoard::incomingConnection(qintptr descriptor)
{
    // Counted before any handshake, so connections whose TLS setup fails are included.
    ++connectionCount_;
    if (!tls_) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        startSession(socket);
        return;
    }
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(certificate_);
    socket->setPrivateKey(key_);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The session waits for encryption, so the greeting is not written before the handshake is
    // done. These handlers are connected before the handshake starts and so miss none of its
    // signals.
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { startSession(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        if (!socket->isEncrypted()) {
            ++failedHandshakes_;
            socket->deleteLater();
        }
    });
    socket->startServerEncryption();
}

void FakeBoard::startSession(QAbstractSocket* socket)
{
    // The session owns the socket now. Left connected, the handshake's handler could count a later
    // error, such as the client hanging up, as a failed handshake and delete the socket.
    QObject::disconnect(socket, &QAbstractSocket::errorOccurred, this, nullptr);
    auto* session = new FakeBoardSession(socket, respondsLikeTavrenBoard, this);
    sessions_.append(session);
    if (!greeting.isEmpty())
        session->send(greeting);
    if (statusReply)
        session->answerStatusExchange(*statusReply);
    // Comes last, after the greeting and the status handlers. The session's first read is queued,
    // so signal handlers connected in this callback still see the client's first bytes.
    if (onSession)
        onSession(session);
}

// Tests the condition before the first wait and then about every 5 ms. The nested event loop keeps
// the sockets working meanwhile, so the condition may depend on their signals.
bool FakeBoard::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeout.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::optional<FakeBoard::Certificate> FakeBoard::makeCertificate(
    const QString& directory, const QString& commonName, const QString& fileStem)
{
    Certificate made;
    made.certificatePath = QDir(directory).filePath(fileStem + ".crt");
    made.keyPath = QDir(directory).filePath(fileStem + ".key");
    QProcess openssl;
    openssl.start("openssl",
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            made.keyPath, "-out", made.certificatePath, "-days", "2", "-subj", "/CN=" + commonName, "-addext",
            "subjectAltName=DNS:" + commonName + ",IP:127.0.0.1" });
    // waitForFinished() also fails when openssl could not be started, so a machine without it
    // gives nullopt.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certificateFile(made.certificatePath);
    QFile keyFile(made.keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    made.certificate = QSslCertificate(&certificateFile, QSsl::Pem);
    // The algorithm has to match the EC key requested from openssl above, or the key comes out
    // null.
    made.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    if (made.certificate.isNull() || made.key.isNull())
        return std::nullopt;
    return made;
}

} // namespace tavren

// MARK: logo server

namespace tavren {

namespace {

// Talks in lines: PORT once at the start, REQUEST for each GET, SWAPPED after a swap. Each is
// flushed, as output to a pipe would otherwise sit in Python's buffer. A swap loads the new files
// into the context already in use, so later handshakes present them. The end of standard input
// ends the process.
const char* const logoServerScript = R"PY(
import functools, http.server, os, ssl, sys, threading
folder, certificate, key = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass
    def do_GET(self):
        print("REQUEST " + self.path, flush=True)
        super().do_GET()

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
server.socket = context.wrap_socket(server.socket, server_side=True)

def commands():
    for line in sys.stdin:
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "swap":
            context.load_cert_chain(parts[1], parts[2])
            print("SWAPPED", flush=True)
    os._exit(0)

threading.Thread(target=commands, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

FakeLogoServer::FakeLogoServer() = default;

FakeLogoServer::~FakeLogoServer()
{
    if (!process_)
        return;
    // Closing its input ends the script's command loop, which exits the process; the kill is for a
    // server that does not react within 3 seconds.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

QString FakeLogoServer::folder() const
{
    return folder_.path();
}

bool FakeLogoServer::start(const QString& certificatePath, const QString& keyPath)
{
    process_ = std::make_unique<QProcess>();
    // Python's error messages go to the test's own error output, which keeps output_ to the lines
    // parsed here.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tavren::endsWithTest(*process_);
    process_->start(debianPython(), { "-c", logoServerScript, folder_.path(), certificatePath, keyPath });
    if (!process_->waitForStarted(10000))
        return false;
    // Output may arrive in pieces, and half a line would give a wrong port, so this waits for the
    // line end too.
    FakeBoard::waitUntil(
        [&] {
            readOutput();
            return output_.contains("PORT ") && output_.contains('\n');
        },
        std::chrono::seconds(20));
    const qsizetype at = output_.indexOf("PORT ");
    if (at < 0)
        return false;
    // Skips the five characters of "PORT " and reads up to the line end: "PORT 41234" gives 41234.
    // Text that is not a number gives 0, which counts as a failed start.
    port_ = quint16(output_.mid(at + 5, output_.indexOf('\n', at) - at - 5).trimmed().toUInt());
    return port_ != 0;
}

bool FakeLogoServer::swapCertificate(const QString& certificatePath, const QString& keyPath)
{
    // output_ keeps earlier answers, so only a count above this one shows that this swap is done.
    const qsizetype before = output_.count("SWAPPED");
    process_->write(("swap\t" + certificatePath + "\t" + keyPath + "\n").toUtf8());
    return FakeBoard::waitUntil([&] {
        readOutput();
        return output_.count("SWAPPED") > before;
    });
}

void FakeLogoServer::putLogo(const QString& id, const QString& shape, const QByteArray& bytes)
{
    // The path under the folder is also the request path: id "a" and shape "b" are served as
    // /logo/a/b.png. Writing the same logo again replaces it.
    QDir(folder_.path()).mkpath("logo/" + id);
    QFile file(folder_.filePath("logo/" + id + "/" + shape + ".png"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList FakeLogoServer::requests()
{
    readOutput();
    QStringList paths;
    // Goes through all output since the start, so the list covers every request so far and not
    // just those since the last call.
    for (const QByteArray& line : output_.split('\n'))
        if (line.startsWith("REQUEST "))
            paths.append(QString::fromUtf8(line.mid(8)));
    return paths;
}

// The server prints each request before it answers, so every answered request has its line in the pipe:
// take all of it, not only what the event loop happened to read.
void FakeLogoServer::readOutput()
{
    // Without a started server there is no process to read from, and requests() then gives an
    // empty list.
    if (!process_)
        return;
    while (process_->waitForReadyRead(0)) { }
    output_ += process_->readAllStandardOutput();
}

} // namespace tavren
