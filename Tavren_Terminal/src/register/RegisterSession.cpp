#include "register/RegisterSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "connections/TelnetClient.h"
#include "platform/Scheduler.h"

#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

#include <openssl/rand.h>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 firstPort = 1;
constexpr qint64 lastPort = 65535;

// Qt objects shared with a delayed close are deleted from the event loop, never from inside one of their
// own callbacks.
template <typename T> std::shared_ptr<T> sharedLater(T* object)
{
    return std::shared_ptr<T>(object, [](T* each) { each->deleteLater(); });
}

std::uint8_t secureRandomByte()
{
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) == 1)
        return byte;
    // OpenSSL could not seed itself; the system's generator is just as unpredictable.
    return static_cast<std::uint8_t>(QRandomGenerator::system()->generate());
}

bool containsDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool containsLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

RegisterSession::RegisterSession(RegisterBoard board, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , board_(std::move(board))
    , scheduler_(scheduler ? *scheduler : Scheduler::system())
    , telnetClient_(sharedLater(new TelnetClient))
{
}

RegisterSession::~RegisterSession()
{
    // A close after "logoff" may still hold the client; nothing of it may call back into this session.
    telnetClient_->onDataReceived = nullptr;
    telnetClient_->onConnectionLost = nullptr;
    telnetClient_->onConnectionFailed = nullptr;
}

// MARK: connecting

void RegisterSession::connect()
{
    TelnetClient& client = *telnetClient_;
    client.autoLoginUsername.reset();
    client.autoLoginPassword.reset();
    client.isRegisterOnly = true;
    client.isBinaryMode = false;
    markerTail_.clear();
    packetClient_.reset();
    installCallbacks();

    if (board_.port < firstPort || board_.port > lastPort) {
        Log::debug([&] {
            return "[RegisterSession] port " + std::to_string(board_.port) + " of "
                + board_.host.toStdString() + " cannot be connected";
        });
        client.disconnect();
        // Reported as a connection that failed, from the event loop like every outcome of `connect`.
        QMetaObject::invokeMethod(this, &RegisterSession::handleConnectionFailed, Qt::QueuedConnection);
        return;
    }
    client.connect(board_.host, static_cast<quint16>(board_.port), board_.usesTLS, true);
}

void RegisterSession::installCallbacks()
{
    QPointer<RegisterSession> self(this);
    telnetClient_->onDataReceived = [self](const QByteArray& bytes) {
        if (self)
            self->handlePreMagicData(bytes);
    };
    telnetClient_->onConnectionLost = [self] {
        if (self)
            self->handleConnectionLost();
    };
    telnetClient_->onConnectionFailed = [self] {
        if (self)
            self->handleConnectionFailed();
    };
}

void RegisterSession::disconnect()
{
    if (std::shared_ptr<PacketClient> packets = packetClient_) {
        sendRequest({ { "type"_L1, "logoff"_L1 } });
        std::shared_ptr<TelnetClient> client = telnetClient_;
        const quint64 generation = client->connectionGeneration();
        // The task holds both clients, so the close happens even when the session is dropped meanwhile; a
        // `connect` in between started a connection of its own, which this close leaves alone.
        scheduler_.schedule(logoffCloseDelay, nullptr, [client, packets, generation] {
            if (client->connectionGeneration() == generation)
                client->disconnect();
        });
    } else {
        telnetClient_->disconnect();
    }
    if (isConnected_) {
        isConnected_ = false;
        emit changed();
    }
}

// MARK: waiting for packet mode

void RegisterSession::handlePreMagicData(const QByteArray& chunk)
{
    if (packetClient_) {
        packetClient_->receive(chunk);
        return;
    }
    // Only the last bytes before the chunk can hold the start of a marker split across chunks; the text
    // before the marker is never shown, so nothing else of it is kept.
    QByteArray window = markerTail_;
    window.append(chunk);
    const std::optional<PacketClient::Range> marker = PacketClient::findMagic(window);
    if (!marker) {
        markerTail_ = window.right(markerTailSize);
        return;
    }
    markerTail_.clear();
    enterPacketMode(window.sliced(marker->end));
}

void RegisterSession::enterPacketMode(const QByteArray& firstBytes)
{
    telnetClient_->isBinaryMode = true;
    packetClient_ = sharedLater(new PacketClient(telnetClient_.get()));
    QPointer<RegisterSession> self(this);
    packetClient_->onPacket = [self](PacketClient::PacketType type, const QByteArray& payload) {
        if (self)
            self->handlePacket(type, payload);
    };
    std::weak_ptr<PacketClient> packets = packetClient_;
    telnetClient_->onDataReceived = [packets](const QByteArray& bytes) {
        if (std::shared_ptr<PacketClient> client = packets.lock())
            client->receive(bytes);
    };
    // What came with the marker is handled first, so a policy that travels with it is in place before the
    // session counts as connected.
    if (!firstBytes.isEmpty())
        packetClient_->receive(firstBytes);
    isConnected_ = true;
    connectionError_.reset();
    emit changed();
}

// MARK: requests

void RegisterSession::sendRequest(const QJsonObject& request)
{
    if (packetClient_)
        packetClient_->send(PacketClient::PacketType::json, json::compact(request));
}

void RegisterSession::checkUsername(const QString& username)
{
    if (!isConnected_)
        return;
    isChecking_ = true;
    sendRequest({ { "type"_L1, "check"_L1 }, { "username"_L1, username } });
    emit changed();
}

void RegisterSession::registerAccount(const QString& username, const QString& password,
    const std::optional<QString>& email, const std::optional<QString>& realName,
    const std::optional<QString>& location, const QString& language)
{
    if (!isConnected_)
        return;
    isRegistering_ = true;
    lastError_.reset();
    QJsonObject request { { "type"_L1, "register"_L1 }, { "username"_L1, username },
        { "password"_L1, password }, { "language"_L1, language } };
    const std::pair<QLatin1StringView, const std::optional<QString>*> optional[]
        = { { "email"_L1, &email }, { "realName"_L1, &realName }, { "location"_L1, &location } };
    for (const auto& [key, value] : optional) {
        if (*value && !(*value)->isEmpty())
            request.insert(key, **value);
    }
    sendRequest(request);
    emit changed();
}

void RegisterSession::deleteAccount(const QString& username, const QString& password)
{
    if (!isConnected_)
        return;
    isDeleting_ = true;
    lastError_.reset();
    sendRequest({ { "type"_L1, "deleteAccount"_L1 }, { "username"_L1, username }, { "password"_L1, password },
        { "language"_L1, languageCode(QLocale()) } });
    emit changed();
}

void RegisterSession::clearAvailability()
{
    if (!availability_)
        return;
    availability_.reset();
    emit changed();
}

// MARK: events

void RegisterSession::handlePacket(PacketClient::PacketType type, const QByteArray& payload)
{
    if (type != PacketClient::PacketType::json)
        return;
    const std::optional<QJsonObject> event = json::parseObject(payload);
    if (!event || event->isEmpty())
        return;
    const std::optional<QString> kind = json::text(*event, "type"_L1);
    if (!kind)
        return;
    applyEvent(*kind, *event);
}

void RegisterSession::applyEvent(const QString& type, const QJsonObject& event)
{
    if (type == "policy"_L1) {
        policy_ = RegistrationPolicy::fromJson(event);
    } else if (type == "checkResult"_L1) {
        isChecking_ = false;
        availability_ = Availability { json::text(event, "username"_L1).value_or(QString()),
            json::flag(event, "available"_L1).value_or(false), json::text(event, "reason"_L1) };
    } else if (type == "registered"_L1) {
        isRegistering_ = false;
        registeredUsername_ = json::text(event, "username"_L1);
    } else if (type == "accountDeleted"_L1) {
        isDeleting_ = false;
        // Always set, so the event marks the deletion as done even without a name.
        deletedUsername_ = json::text(event, "username"_L1).value_or(QString());
    } else if (type == "error"_L1) {
        applyError(event);
    } else {
        Log::debug([&] { return "[RegisterSession] unhandled packet: " + loggableType(type); });
        return;
    }
    emit changed();
}

void RegisterSession::applyError(const QJsonObject& event)
{
    isRegistering_ = false;
    isChecking_ = false;
    isDeleting_ = false;
    const QString message
        = json::text(event, "message"_L1).value_or(QString::fromLatin1(unknownServerErrorText));
    // Boards from before deletion in the app answer the request as an unknown command.
    if (json::text(event, "for"_L1) == "deleteAccount"_L1 && message.startsWith("Unknown command"_L1))
        lastError_ = QString::fromLatin1(deletionUnsupportedText);
    else
        lastError_ = message;
}

// MARK: the connection's end

void RegisterSession::handleConnectionLost()
{
    const bool wasConnected = isConnected_;
    isConnected_ = false;
    // A board that closes after creating or deleting an account ends well; an earlier error stays.
    const bool report = !registeredUsername_ && !deletedUsername_ && !connectionError_;
    if (report)
        connectionError_ = QString::fromLatin1(connectionLostText);
    if (report || wasConnected)
        emit changed();
}

void RegisterSession::handleConnectionFailed()
{
    connectionError_ = QString::fromLatin1(couldNotConnectText);
    emit changed();
}

// MARK: passwords

const QString& RegisterSession::passwordAlphabet()
{
    static const QString alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789"_s;
    return alphabet;
}

QString RegisterSession::generatePassword()
{
    return generatePassword(&secureRandomByte);
}

QString RegisterSession::generatePassword(const std::function<std::uint8_t()>& randomByte)
{
    const QString& alphabet = passwordAlphabet();
    const auto size = static_cast<unsigned>(alphabet.size());
    // The largest multiple of the alphabet's size that fits a byte: bytes from it on would favour the first
    // characters, so they are drawn again.
    const unsigned limit = 256 / size * size;
    auto draw = [&] {
        unsigned byte = randomByte();
        while (byte >= limit)
            byte = randomByte();
        return alphabet[qsizetype(byte % size)];
    };
    QString password;
    password.reserve(19);
    for (int group = 0; group < 4; ++group) {
        if (group > 0)
            password.append(u'-');
        for (int each = 0; each < 4; ++each)
            password.append(draw());
    }
    if (!containsDigit(password))
        password[0] = u'7';
    if (!containsLetter(password))
        password[0] = u'K';
    return password;
}

// MARK: texts

QString RegisterSession::languageCode(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString::fromLatin1(RegistrationPolicy::defaultLanguageCode);
    const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    return code.isEmpty() ? QString::fromLatin1(RegistrationPolicy::defaultLanguageCode) : code;
}

std::string RegisterSession::loggableType(const QString& type)
{
    // A board's text in the log must not move the cursor or colour the terminal that shows the log.
    QString out;
    out.reserve(type.size());
    for (const QChar c : type) {
        if (c.category() == QChar::Other_Control)
            out += u"\\x"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else if (c == u'\\')
            out += u"\\\\"_s;
        else
            out += c;
    }
    return out.toStdString();
}

} // namespace tavren
