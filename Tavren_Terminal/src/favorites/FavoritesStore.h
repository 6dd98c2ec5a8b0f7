#pragma once

#include "favorites/Favorite.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tavren {

class Defaults;
class PushForgetting;

// The user's favourites in display order, for the life of the application: read from the user settings at
// start, written back after every change as one JSON array under `storageKey`.  It keeps two things outside
// the list in step with it: the keyring logins of deleted favourites and the board list of the share program.
//
// Main thread only.  `favoritesChanged` follows every change of the list.
class FavoritesStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char* standardStorageKey = "com.tavren.client.favorites";
    // Appended to the storage key: where a stored list that could not be read in full is set aside before the
    // first save replaces it.
    static constexpr const char* unreadableSuffix = ".unreadable";

    struct Services {
        Defaults* defaults = nullptr; // where the list lives
        Defaults* shareSuite = nullptr; // where the share program's board list goes
        PushForgetting* push = nullptr; // forgets a deleted board's push registration
    };

    // The standard user settings, the shared suite and the standard push clean-up.
    static Services standardServices();

    explicit FavoritesStore(const QString& storageKey, QObject* parent = nullptr);
    FavoritesStore(const QString& storageKey, const Services& services, QObject* parent = nullptr);

    const QList<Favorite>& favorites() const { return favorites_; }
    QString storageKey() const { return storageKey_; }
    std::optional<Favorite> favorite(const QUuid& id) const;

    // Replaces the list with the stored one, keeping every element that decodes; called by the constructor.
    void load();
    // Writes the list and republishes the share list.
    void save();

    // Appends and saves.  False, and nothing changes, for a favourite whose port cannot be stored.
    bool add(const Favorite& favorite);
    // Replaces the stored favourite of the same id in place and saves.  False, and nothing changes, when the
    // id is not stored or the port cannot be stored.
    bool update(const Favorite& favorite);
    // Removes every element of the favourite's id, with its keyring login (unless another favourite shares
    // it) and its push registration, and saves.
    void remove(const Favorite& favorite);
    // Moves the element at `from` so that it lands before the element now at `destination` (an offset
    // 0…size), and saves.  Nothing happens for a position outside the list.
    void move(qsizetype from, qsizetype destination);

    QString unreadableKey() const { return storageKey_ + QLatin1String(unreadableSuffix); }

signals:
    void favoritesChanged();

private:
    void backfillUsernames();
    void setAsideUnreadable();
    bool sharesLogin(const Favorite& deleted) const;
    void publishShareList();

    QString storageKey_;
    Services services_;
    QList<Favorite> favorites_;
    // The stored bytes of a load that dropped elements, until the first save sets them aside.
    std::optional<QByteArray> unreadable_;
};

} // namespace tavren
