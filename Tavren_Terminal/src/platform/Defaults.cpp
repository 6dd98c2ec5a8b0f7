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
    for (auto each = defaults.constBegin(); each != defaults.constEnd(); ++each)
        registered_.insert(each.key(), each.value());
}

QVariant Defaults::value(const QString& key) const
{
    QVariant stored = readStored(key);
    if (stored.isValid())
        return stored;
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

qint64 Defaults::integerValue(const QString& key) const
{
    return value(key).toLongLong();
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    modify(key, [&](const QVariant&) { return std::optional<QVariant>(value); });
}

void Defaults::remove(const QString& key)
{
    modify(key, [](const QVariant&) { return std::optional<QVariant>(QVariant()); });
}

bool Defaults::modify(const QString& key, const Change& change)
{
    const Outcome outcome = modifyStored(key, change);
    if (outcome.wrote)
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

Defaults::Outcome Defaults::modifyStored(const QString& key, const Change& change)
{
    QMutexLocker locker(&mutex_);
    const std::optional<QVariant> next = change(settings_->value(key));
    if (!next)
        return {};
    if (next->isValid())
        settings_->setValue(key, *next);
    else
        settings_->remove(key);
    settings_->sync();
    return { true, settings_->status() == QSettings::NoError };
}

} // namespace tavren
