/*
 * Reads look in the stored settings first and fall back to the registered defaults, while setters
 * and removals become lists of changes that go through modify to modifyStored. There the mutex is
 * held across read, change and sync, which makes the whole list one step. modify emits changed
 * once that lock is released, so a slot may call back into this object. A subclass can replace the
 * three virtual storage methods and keep the fallback and the signals.
 */
#include "platform/Defaults.h"

#include <QMutexLocker>
#include <QStandardPaths>

namespace tavren {

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , filePath_(filePath)
    , settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

Defaults::~Defaults() = default;

Defaults& Defaults::standard()
{
    static Defaults* const instance = new Defaults(standardFilePath()); // lives as long as the process
    return *instance;
}

QString Defaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tavren/tavren-terminal.conf");
}

QString Defaults::filePath() const
{
    return filePath_;
}

void Defaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker locker(&mutex_);
    // A key registered a second time takes the later value.
    for (auto each = defaults.constBegin(); each != defaults.constEnd(); ++each)
        registered_.insert(each.key(), each.value());
}

QVariant Defaults::value(const QString& key) const
{
    QVariant stored = readStored(key);
    if (stored.isValid())
        return stored;
    // Locked only after readStored has returned, because that method takes the same non-recursive
    // mutex and would deadlock if it were already held here.
    QMutexLocker locker(&mutex_);
    return registered_.value(key);
}

bool Defaults::contains(const QString& key) const
{
    return containsStored(key);
}

bool Defaults::boolValue(const QString& key) const
{
    return value(key).toBool();
}

QString Defaults::stringValue(const QString& key) const
{
    return value(key).toString();
}

QByteArray Defaults::dataValue(const QString& key) const
{
    return value(key).toByteArray();
}

// Text that is not a number gives 0, just like a key with neither a stored value nor a default.
qint64 Defaults::integerValue(const QString& key) const
{
    return value(key).toLongLong();
}

// An invalid value removes the key, since apply reads it that way.
void Defaults::setValue(const QString& key, const QVariant& value)
{
    modify(key, [&](const QVariant&) { return std::optional<QVariant>(value); });
}

void Defaults::setValues(const QVariantMap& values)
{
    QList<KeyChange> changes;
    for (auto each = values.constBegin(); each != values.constEnd(); ++each)
        changes.append(
            { each.key(), [value = each.value()](const QVariant&) { return std::optional(value); } });
    modify(changes);
}

void Defaults::remove(const QString& key)
{
    remove(QStringList { key });
}

void Defaults::remove(const QStringList& keys)
{
    QList<KeyChange> changes;
    // The invalid QVariant inside the optional means "remove"; an empty optional would mean "leave
    // as it is".
    for (const QString& key : keys)
        changes.append({ key, [](const QVariant&) { return std::optional<QVariant>(QVariant()); } });
    modify(changes);
}

bool Defaults::modify(const QString& key, const Change& change)
{
    return modify(QList<KeyChange> { { key, change } });
}

bool Defaults::modify(const QList<KeyChange>& changes)
{
    const Outcome outcome = modifyStored(changes);
    for (const QString& key : outcome.written)
        emit changed(key);
    return outcome.ok;
}

QVariant Defaults::readStored(const QString& key) const
{
    QMutexLocker locker(&mutex_);
    return settings_->value(key);
}

bool Defaults::containsStored(const QString& key) const
{
    QMutexLocker locker(&mutex_);
    return settings_->contains(key);
}

Defaults::Outcome Defaults::modifyStored(const QList<KeyChange>& changes)
{
    // The changes run with the mutex held, so a change must not call this object's own methods.
    QMutexLocker locker(&mutex_);
    Outcome outcome { apply(*settings_, changes) };
    // Every write takes a lock file and flushes the file to the disk, each a wait on the disk; a change that
    // leaves the file as it is pays for none of it.
    if (outcome.written.isEmpty())
        return outcome;
    settings_->sync();
    // Read after sync, since a failure to write the file shows up only then.
    outcome.ok = settings_->status() == QSettings::NoError;
    return outcome;
}

QStringList Defaults::apply(QSettings& settings, const QList<KeyChange>& changes)
{
    QStringList written;
    for (const KeyChange& each : changes) {
        // Each read sees the changes before it: with 1 stored, two increments of the same key give
        // 2 and then 3, and the key is listed twice.
        const std::optional<QVariant> next = each.change(settings.value(each.key));
        if (!next)
            continue;
        // Setting a value equal to the stored one still counts as written.
        if (next->isValid())
            settings.setValue(each.key, *next);
        else if (settings.contains(each.key))
            settings.remove(each.key);
        else
            continue;
        written.append(each.key);
    }
    return written;
}

} // namespace tavren
