#pragma once

#include "platform/Defaults.h"

#include <atomic>
#include <memory>

namespace tavren {

// The settings suite "group.com.tavren.terminal" that the application, the share program and the
// notification service all read and write: the INI file "tavren/group.com.tavren.terminal.conf" under the XDG
// config home.  Several processes write it, so every write takes a lock file, re-reads the file and applies
// only its own change; every read sees the file as it is now.
class SharedSuite final : public Defaults {
    Q_OBJECT

public:
    static constexpr const char* suiteName = "group.com.tavren.terminal";

    explicit SharedSuite(const QString& filePath, QObject* parent = nullptr);

    // The suite at its standard place, or nothing when its folder cannot be made or written.
    static std::unique_ptr<SharedSuite> open();
    static QString standardFilePath();
    // The suite at its standard place, opened once per process at first use; the standard user settings when
    // it cannot be opened.
    static Defaults& shared();

    // How long a writer waits for another one before it gives up its change (and `modify` returns false).
    void setLockTimeout(int milliseconds);

protected:
    QVariant readStored(const QString& key) const override;
    bool containsStored(const QString& key) const override;
    Outcome modifyStored(const QList<KeyChange>& changes) override;

private:
    // Longer than any write takes.
    std::atomic<int> lockTimeoutMs_ { 10'000 };
};

} // namespace tavren
