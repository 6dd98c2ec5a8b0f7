#pragma once

#include "connections/PacketClient.h"
#include "connections/TelnetClient.h"
#include "register/RegisterBoard.h"
#include "register/RegistrationPolicy.h"

#include <QByteArray>
#include <QLocale>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavren {

class Scheduler;

// The client side of account management on a Tavren board: a register-only Telnet connection of its own,
// switched to TVP packets once the board sends the marker, over which it receives the board's policy,
// checks names, creates accounts and deletes them.  It never logs in: a deletion carries its credentials in
// its own request.  Everything it learns is published on the main thread, followed by `changed`.
//
// The sign-up sheet and each account deletion own one session and end it with `disconnect()`.  Requests
// are refused (nothing sent, nothing changed) while not connected; the session has no timeouts of its own
// for them, its owners decide how long to wait.
class RegisterSession : public QObject {
    Q_OBJECT

public:
    struct Availability {
        QString username; // the name the board says it checked
        bool available = false;
        std::optional<QString> reason;

        friend bool operator==(const Availability&, const Availability&) = default;
    };

    // The pause between "logoff" and the close, so that the board reads the goodbye first.
    static constexpr std::chrono::milliseconds logoffCloseDelay { 200 };
    // The marker is four bytes: this much of a chunk's end may hold its start.
    static constexpr qsizetype markerTailSize = 3;

    static constexpr const char* connectionLostText = "Connection lost.";
    static constexpr const char* couldNotConnectText = "Could not connect to the BBS.";
    static constexpr const char* unknownServerErrorText = "Unknown server error";
    static constexpr const char* deletionUnsupportedText
        = "This board can't delete accounts from the app yet. Open it in the terminal and choose D "
          "(Defaults), then D (Delete Account).";

    // `scheduler` runs the close after "logoff"; the standard one when null.
    explicit RegisterSession(RegisterBoard board, Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    ~RegisterSession() override;

    const RegisterBoard& board() const { return board_; }
    // The session's own connection; tests set its timers and pin store.
    TelnetClient& telnetClient() { return *telnetClient_; }
    PacketClient* packetClient() const { return packetClient_.get(); }

    // Opens the connection (register-only, no automatic login, certificate checked).  A port outside
    // 1…65535 opens nothing: the failure is reported from the event loop as any other failed connection.
    void connect();
    // Says "logoff" when in packet mode and closes 0.2 s later; at once otherwise.  Published values stay.
    void disconnect();
    void checkUsername(const QString& username);
    // "email", "realName" and "location" are sent only when present and not empty.
    void registerAccount(const QString& username, const QString& password,
        const std::optional<QString>& email, const std::optional<QString>& realName,
        const std::optional<QString>& location, const QString& language);
    // The request names the language of the user's locale.
    void deleteAccount(const QString& username, const QString& password);

    bool isConnected() const { return isConnected_; }
    const std::optional<QString>& connectionError() const { return connectionError_; }
    const std::optional<RegistrationPolicy>& policy() const { return policy_; }
    const std::optional<Availability>& availability() const { return availability_; }
    // The sign-up form forgets the answer when the typed name changes.
    void clearAvailability();
    bool isChecking() const { return isChecking_; }
    bool isRegistering() const { return isRegistering_; }
    const std::optional<QString>& registeredUsername() const { return registeredUsername_; }
    bool isDeleting() const { return isDeleting_; }
    const std::optional<QString>& deletedUsername() const { return deletedUsername_; }
    const std::optional<QString>& lastError() const { return lastError_; }

    // Driven by the connection's callbacks; public so that tests can feed exact chunks and packets.
    void handlePreMagicData(const QByteArray& chunk);
    void handlePacket(PacketClient::PacketType type, const QByteArray& payload);
    void handleConnectionLost();
    void handleConnectionFailed();

    // A new password of four groups of four characters from an alphabet without look-alikes, joined by
    // "-", always with a letter and a digit.  Drawn from OpenSSL's random generator.
    static QString generatePassword();
    // The same over a source of random bytes, for tests that force the draws.
    static QString generatePassword(const std::function<std::uint8_t()>& randomByte);
    static const QString& passwordAlphabet();

    // The ISO 639 code of the locale's language; "en" when it has none.
    static QString languageCode(const QLocale& locale);
    // The "type" member of a board's packet as the debug log shows it: control characters escaped.
    static std::string loggableType(const QString& type);

signals:
    // Any published value changed.
    void changed();

private:
    void enterPacketMode(const QByteArray& firstBytes);
    void sendRequest(const QJsonObject& request);
    void applyEvent(const QString& type, const QJsonObject& event);
    void applyError(const QJsonObject& event);
    void installCallbacks();

    RegisterBoard board_;
    Scheduler& scheduler_;
    // Shared with the close that follows "logoff", which outlives the session when it is dropped at once.
    std::shared_ptr<TelnetClient> telnetClient_;
    std::shared_ptr<PacketClient> packetClient_;
    QByteArray markerTail_; // the last bytes before the marker, which may hold its beginning

    bool isConnected_ = false;
    std::optional<QString> connectionError_;
    std::optional<RegistrationPolicy> policy_;
    std::optional<Availability> availability_;
    bool isChecking_ = false;
    bool isRegistering_ = false;
    std::optional<QString> registeredUsername_;
    bool isDeleting_ = false;
    std::optional<QString> deletedUsername_;
    std::optional<QString> lastError_;
};

} // namespace tavren
