/*
 * Remembers when conversations were closed and works out from the last message's time whether one
 * is still hidden. The constructor loads the whole stored map into a hash, and later calls change
 * that hash and raise a flag. Nothing reaches the settings until save(), so a caller that makes
 * changes on an object has to end with it. The older list is loaded at the first migration and has
 * its own flag, so save() writes the two values independently.
 */
#include "chat/ClosedDMStore.h"

#include "platform/Defaults.h"

#include <QVariantMap>

namespace tavren {

namespace {

// Gives an empty hash when nothing is stored or the stored value is not a map, so a missing and a
// malformed store look alike to the caller.
QHash<QString, double> readEntries(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantMap && stored.typeId() != QMetaType::QVariantHash)
        return {};
    QHash<QString, double> entries;
    const QVariantMap map = stored.toMap();
    for (auto each = map.constBegin(); each != map.constEnd(); ++each) {
        const int type = each.value().typeId();
        const bool isNumber = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
            || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
        if (!isNumber)
            return {}; // one wrong value makes the whole store unreadable
        entries.insert(each.key(), each.value().toDouble());
    }
    return entries;
}

// Milliseconds survive as the fraction: 1500 ms becomes 1.5.
double secondsSince1970(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// The entries are read with the member boardKey_, because the parameter has already been moved
// from; boardKey_ must stay declared before entries_ for this to work.
ClosedDMStore::ClosedDMStore(Defaults& defaults, QString boardKey)
    : defaults_(defaults)
    , boardKey_(std::move(boardKey))
    , entries_(readEntries(defaults.value(storeKey(boardKey_))))
{
}

// An existing entry is overwritten, even by an earlier time. Names are lower-cased here, in
// isClosed() and in reopen(), so the three must keep doing the same.
void ClosedDMStore::markClosed(const QString& user, const std::optional<QDateTime>& at, const QDateTime& now)
{
    entries_.insert(user.toLower(), secondsSince1970(at.value_or(now)));
    entriesChanged_ = true;
}

bool ClosedDMStore::isClosed(const QString& user, const std::optional<QDateTime>& lastMessageAt) const
{
    auto found = entries_.constFind(user.toLower());
    if (found == entries_.constEnd())
        return false;
    // Without a known last message the time counts as 0, so a closed conversation stays closed.
    // With a closing at 100.0, a message at 101.0 leaves it hidden and one at 101.5 shows it.
    const double last = lastMessageAt ? secondsSince1970(*lastMessageAt) : 0.0;
    return last <= found.value() + 1.0;
}

bool ClosedDMStore::reopen(const QString& user)
{
    if (entries_.remove(user.toLower()) == 0)
        return false;
    entriesChanged_ = true;
    return true;
}

// An engaged legacy_ means "already read", even when the list is empty. Reading again would bring
// back names that were migrated but not yet saved.
void ClosedDMStore::loadLegacy()
{
    if (legacy_)
        return;
    const QVariant stored = defaults_.value(legacyKey(boardKey_));
    // An INI file gives a one-item list back as plain text.
    if (stored.typeId() == QMetaType::QString)
        legacy_ = QStringList { stored.toString() };
    else if (stored.canConvert<QStringList>() && stored.isValid())
        legacy_ = stored.toStringList();
    else
        legacy_ = QStringList();
}

bool ClosedDMStore::migrateLegacy(const QString& channelName, const QString& otherUser,
    const std::optional<QDateTime>& at, const QDateTime& now)
{
    loadLegacy();
    if (!legacy_->contains(channelName))
        return false;
    // The old list holds no closing time, so the caller supplies one; it replaces any entry the
    // user already has.
    markClosed(otherUser, at, now);
    legacy_->removeAll(channelName);
    legacyChanged_ = true;
    return true;
}

void ClosedDMStore::save()
{
    if (entriesChanged_) {
        QVariantMap map;
        for (auto each = entries_.constBegin(); each != entries_.constEnd(); ++each)
            map.insert(each.key(), each.value());
        defaults_.setValue(storeKey(boardKey_), map);
        entriesChanged_ = false;
    }
    // legacy_ is set whenever this flag is, since migrateLegacy() raises it after loadLegacy() has
    // run.
    if (legacyChanged_) {
        defaults_.setValue(legacyKey(boardKey_), *legacy_);
        legacyChanged_ = false;
    }
}

// Returns by value: entries() refers into the temporary store, which is gone once the statement
// ends.
QHash<QString, double> ClosedDMStore::closedDMs(Defaults& defaults, const QString& boardKey)
{
    return ClosedDMStore(defaults, boardKey).entries();
}

void ClosedDMStore::markDMClosed(
    Defaults& defaults, const QString& user, const std::optional<QDateTime>& at, const QString& boardKey)
{
    ClosedDMStore store(defaults, boardKey);
    store.markClosed(user, at, QDateTime::currentDateTimeUtc());
    store.save();
}

bool ClosedDMStore::isDMClosed(Defaults& defaults, const QString& user,
    const std::optional<QDateTime>& lastMessageAt, const QString& boardKey)
{
    return ClosedDMStore(defaults, boardKey).isClosed(user, lastMessageAt);
}

void ClosedDMStore::reopenDM(Defaults& defaults, const QString& user, const QString& boardKey)
{
    ClosedDMStore store(defaults, boardKey);
    if (store.reopen(user))
        store.save();
}

} // namespace tavren
