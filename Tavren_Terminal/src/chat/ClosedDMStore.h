#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

class Defaults;

// The direct-message conversations a user closed on one board: "closedDMs_" + board key holds lower-case
// user name -> seconds since 1970 (a double).  A conversation stays hidden until a message more than 1 s
// newer than its closing arrives.  The older "dismissedDMs_" + board key list of channel names is only
// read, shrunk and written back, as conversations are read.
//
// An object reads the store once and writes it once, from `save()`, however many changes were made; the
// static forms do one read and one write each, for callers with a single change.
class ClosedDMStore {
public:
    ClosedDMStore(Defaults& defaults, QString boardKey);

    static QString storeKey(const QString& boardKey) { return QStringLiteral("closedDMs_") + boardKey; }
    static QString legacyKey(const QString& boardKey) { return QStringLiteral("dismissedDMs_") + boardKey; }

    const QHash<QString, double>& entries() const { return entries_; }
    void markClosed(const QString& user, const std::optional<QDateTime>& at, const QDateTime& now);
    bool isClosed(const QString& user, const std::optional<QDateTime>& lastMessageAt) const;
    // True when an entry was removed.
    bool reopen(const QString& user);
    // Moves a conversation named in the legacy list into the store; true when it was named there.
    bool migrateLegacy(const QString& channelName, const QString& otherUser,
        const std::optional<QDateTime>& at, const QDateTime& now);
    // Writes what changed; nothing when nothing did.
    void save();

    static QHash<QString, double> closedDMs(Defaults& defaults, const QString& boardKey);
    static void markDMClosed(
        Defaults& defaults, const QString& user, const std::optional<QDateTime>& at, const QString& boardKey);
    static bool isDMClosed(Defaults& defaults, const QString& user,
        const std::optional<QDateTime>& lastMessageAt, const QString& boardKey);
    static void reopenDM(Defaults& defaults, const QString& user, const QString& boardKey);

private:
    void loadLegacy();

    Defaults& defaults_;
    QString boardKey_;
    QHash<QString, double> entries_;
    bool entriesChanged_ = false;
    std::optional<QStringList> legacy_; // read on first need
    bool legacyChanged_ = false;
};

} // namespace tavren
