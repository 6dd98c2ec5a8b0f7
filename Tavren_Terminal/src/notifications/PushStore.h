#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

// What a notification plays: the system's own sound, or one of ours by name.
struct NotificationSound {
    bool isSystemDefault = false;
    QString name; // empty for the system sound

    // Our sounds are WAV files named after the sound.
    QString fileName() const { return name + QStringLiteral(".wav"); }
    friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

// The keyring items that the application and the push service (tavren-push-service) share: the relay's
// registration of this device, one record per registered board, the sound name, the unread chat counts and
// the highest push id seen per board.  Both programs compile this file, so the layout below is fixed:
// service "com.tavren.push", accounts "device", "board-" + UUID, "sound", "unread" and "seen-" + UUID.
//
// Keyring errors are never reported: a failed read gives the empty result (no record, an empty map, 0).
// Synchronous; the application calls it on the main thread.
class PushStore {
public:
    static constexpr const char* service = "com.tavren.push";
    static constexpr const char* deviceAccount = "device";
    static constexpr const char* soundAccount = "sound";
    static constexpr const char* unreadAccount = "unread";
    static constexpr const char* boardAccountPrefix = "board-";
    static constexpr const char* seenAccountPrefix = "seen-";
    // What the push service plays when no sound name is stored.
    static constexpr const char* defaultSoundName = "wing-flap";

    // The application's registration with the push relay.
    struct Device {
        QString id;
        QString secret;
        QString token;
        QString environment;

        QByteArray encoded() const;
        // Every key must hold text.
        static std::optional<Device> decode(const QByteArray& bytes);
        friend bool operator==(const Device&, const Device&) = default;
    };

    // One board's push registration: the relay's handle and the key the board encrypts with.
    struct Board {
        QString handle;
        QString key; // Base64 of 32 random bytes, with padding
        QUuid favorite;
        QString name;
        std::optional<QString> user; // the key is left out when absent

        QByteArray encoded() const;
        // Every key but "user" must be present; "favorite" must be a UUID text.
        static std::optional<Board> decode(const QByteArray& bytes);
        friend bool operator==(const Board&, const Board&) = default;
    };

    PushStore() = delete;

    static QString boardAccount(const QUuid& favoriteID);
    static QString seenAccount(const QUuid& favoriteID);

    // Every item of the service, or the one of `account`.
    static SecretQuery query(const std::optional<QString>& account);
    static std::optional<QByteArray> read(const QString& account);
    // Absent bytes leave the item as it is.  The item is replaced in place, so that the other program never
    // finds it missing in between.
    static void write(const QString& account, const std::optional<QByteArray>& bytes);
    // Deletes the item of `account`, or every item of the service.
    static void remove(const std::optional<QString>& account);

    static std::optional<Board> board(const QUuid& favoriteID);
    static void save(const Board& board);
    static std::optional<Device> device();
    static void saveDevice(const Device& device);

    // Writes "sound" only when the stored name differs.
    static void setSoundName(const QString& name);

    // A board's unread count as stored and summed: what a board says, clamped to 0…unreadLimit, so that no
    // board can make a badge of a negative or absurd number, nor a sum that overflows.
    static constexpr qint64 unreadLimit = 99'999;
    static qint64 clampUnread(qint64 count);

    // Entries whose key is not a UUID text are left out; a value that is not an integer spoils the map.
    // Values are clamped as they are read.
    static QHash<QUuid, qint64> unreadCounts();
    // Rewrites the whole map with the board's count set, clamped (0 is kept as an entry).
    static void setUnread(qint64 count, const QUuid& favoriteID);

    // 0 when there is no item or it is not a decimal number with an optional sign.
    static qint64 lastSeen(const QUuid& favoriteID);
    // Raises the stored id; a smaller or equal one changes nothing.
    static void markSeen(qint64 id, const QUuid& favoriteID);

    // "none": no sound; "default": the system's; any other name: our sound of that name.
    static std::optional<NotificationSound> notificationSound(const QString& name);

    // What the push service needs of the store.  A push is handled with one search of the keyring, whose
    // boards the caller keeps for the look-up, the failure count and the title.

    // Every board registration, in the keyring's order.  The search never asks to unlock the keyring (the
    // push service starts in the background, where a prompt would come out of nowhere): a locked keyring
    // has no boards.
    static QList<Board> allBoards();
    // A "board-" item whose data decode as a registration; nothing for the service's other items.
    static std::optional<Board> decodeBoard(const SecretItem& item);
    // The first of `boards` with exactly this handle.
    static std::optional<Board> board(const QString& handle, const QList<Board>& boards);

    struct Opened {
        Board board;
        QJsonObject payload;
    };
    // The board of `handle` and its push opened: the key and `ciphertext` are standard Base64, the box
    // opens with the key and holds a JSON object.  Nothing on any failure.
    static std::optional<Opened> open(
        const QList<Board>& boards, const QString& handle, const QString& ciphertext);
    // The sound name chosen in the application: "wing-flap" when no name is stored.
    static QString soundName();

    // The decimal form of "seen-" items; nothing for anything else.
    static std::optional<qint64> parseSeen(const QByteArray& bytes);
    // The form of "unread"; nothing when the bytes are not such an object.
    static std::optional<QHash<QUuid, qint64>> parseUnread(const QByteArray& bytes);
    static QByteArray encodeUnread(const QHash<QUuid, qint64>& counts);
};

} // namespace tavren
