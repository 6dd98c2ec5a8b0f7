#pragma once

#include "EventLoopWait.h"
#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/SharedSuite.h"
#include "platform/SoundPlayer.h"
#include "shell/ui/TavrenClientApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tavren {

// The program's settings in a folder of their own, with the defaults the application registers at start,
// and a trust store over a shared suite of its own.
class SettingsFixture {
public:
    SettingsFixture()
        : defaults_(std::make_unique<Defaults>(dir_.filePath(QStringLiteral("tavren-terminal.conf"))))
        , suite_(
              std::make_unique<SharedSuite>(dir_.filePath(QStringLiteral("group.com.tavren.terminal.conf"))))
        , trust_(std::make_unique<CertificateTrust>(*suite_))
    {
        TavrenClientApp::registerDefaults(*defaults_);
    }

    Defaults& defaults() { return *defaults_; }
    SharedSuite& suite() { return *suite_; }
    CertificateTrust& trust() { return *trust_; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Defaults> defaults_;
    std::unique_ptr<SharedSuite> suite_;
    std::unique_ptr<CertificateTrust> trust_;
};

// The keys written, in order.
class ChangeRecorder {
public:
    explicit ChangeRecorder(Defaults& defaults)
    {
        QObject::connect(
            &defaults, &Defaults::changed, &context_, [this](const QString& key) { keys << key; });
    }

    QStringList keys;

private:
    QObject context_;
};

// What was played and previewed.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    void play(const QString& name) override { played << name; }
    void preview(const Source& source) override { previews << source; }

    QStringList played;
    QList<Source> previews;
};

// Runs the event loop until the condition holds; false when it still does not after `timeoutMs`.  Only a
// guard against a hang: no test depends on how fast anything is.
inline bool settingsWaitFor(const std::function<bool()>& condition, int timeoutMs = 20'000)
{
    return tavren::testing_wait::waitUntil(
        [&] {
            // Rows that went are deleted later: processEvents alone never gets to them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return condition();
        },
        std::chrono::milliseconds(timeoutMs));
}

} // namespace tavren
