#pragma once

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavren {

// The program's user settings: an INI file read through QSettings, with defaults registered at start-up that
// answer for keys the file does not hold.  `standard()` is the file "tavren/tavren-terminal.conf" under the
// XDG config home (so tests move it by setting XDG_CONFIG_HOME before first use).
//
// Every method may be called from any thread; `changed` is emitted on the calling thread after a write.
class Defaults : public QObject {
    Q_OBJECT

public:
    // A change applied by `modify`: given the stored value (invalid when the key is absent), it returns the
    // new value (an invalid QVariant removes the key), or nothing to leave the key as it is.
    using Change = std::function<std::optional<QVariant>(const QVariant& stored)>;
    // One key's change, for changing several keys in one write.
    struct KeyChange {
        QString key;
        Change change;
    };

    explicit Defaults(const QString& filePath, QObject* parent = nullptr);
    ~Defaults() override;

    static Defaults& standard();
    static QString standardFilePath();

    QString filePath() const;

    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Whether the file holds the key (registered defaults do not count).
    bool contains(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString stringValue(const QString& key) const;
    QByteArray dataValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    // All the values in one write of the file.
    void setValues(const QVariantMap& values);
    // Removing keys the file does not hold writes nothing.
    void remove(const QString& key);
    void remove(const QStringList& keys);

    // Read-modify-write of one key as one step: no other writer of this object (or, for the shared suite, of
    // the file) runs between the read and the write.  False when a write was due and did not reach the file.
    bool modify(const QString& key, const Change& change);
    // The same for several keys as one step and one write; each change sees its own key's stored value.
    bool modify(const QList<KeyChange>& changes);

signals:
    void changed(const QString& key);

protected:
    struct Outcome {
        QStringList written; // the keys written or removed
        bool ok = true; // false when the write did not reach the file
    };

    virtual QVariant readStored(const QString& key) const;
    virtual bool containsStored(const QString& key) const;
    virtual Outcome modifyStored(const QList<KeyChange>& changes);

    // Applies the changes to `settings` without syncing it; the keys that changed, in order.
    static QStringList apply(QSettings& settings, const QList<KeyChange>& changes);

private:
    QString filePath_;
    mutable QMutex mutex_; // guards settings_ and registered_
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};

} // namespace tavren
