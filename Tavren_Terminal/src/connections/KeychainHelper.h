#pragma once

#include <QString>

#include <atomic>
#include <optional>

namespace tavren {

class SecretStore;

// The saved login (user name and password) of a board address: host, port and whether TLS is used.  Logins
// live in the keyring; the fallback entries that older versions kept in the user settings are only read,
// moved into the keyring and removed.  Every operation is static and synchronous.
class KeychainHelper {
public:
    KeychainHelper() = delete;

    static constexpr const char* description = "BBS Password";
    static constexpr const char* fallbackKeyPrefix = "tavren.credential.";

    struct Login {
        QString username;
        QString password;
        friend bool operator==(const Login&, const Login&) = default;
    };

    enum class Store { Preferred, Legacy };

    // Items of one service in one store, optionally of one user name only.
    struct Query {
        Store store;
        QString service;
        std::optional<QString> account;
    };

    // For callers to show when a save returns false.
    static constexpr const char* saveFailedMessage = "The login could not be saved because no keyring is "
                                                     "available. Start a keyring service (such as GNOME "
                                                     "Keyring) and try again.";

    // Saves under the lower-cased host; true when a keyring store took it.  Nothing is ever written
    // elsewhere.
    static bool saveCredential(
        const QString& server, int port, bool usesTLS, const QString& username, const QString& password);
    // The saved login of the board (of that user name when one is given), moved to its canonical place.
    static std::optional<Login> loadCredential(
        const QString& server, int port, bool usesTLS, const std::optional<QString>& account = std::nullopt);
    // Deletes the login of that user under the canonical and the as-typed name, and its fallback entry.
    static void deleteCredential(const QString& server, int port, bool usesTLS, const QString& account);

    // "tavren-bbs://" + host exactly as given + ":" + port [+ "?tls=1"].
    static QString serviceName(const QString& server, int port, bool usesTLS);

    static Query syncedQuery(const QString& service, const std::optional<QString>& account = std::nullopt);
    static Query legacyQuery(const QString& service, const std::optional<QString>& account = std::nullopt);
    static std::optional<Login> read(const Query& query);
    static void migrateToKeychain(const QString& service, const QString& username, const QString& password);
    static void removeFallback(const QString& service, const std::optional<QString>& account);

    // Set once the preferred store has answered that it cannot be used; never cleared while the process runs.
    static bool syncedKeychainUnavailable();
    static void resetForTesting();

private:
    static SecretStore& storeOf(Store store);
    static std::atomic<bool> syncedKeychainUnavailable_;
};

} // namespace tavren
