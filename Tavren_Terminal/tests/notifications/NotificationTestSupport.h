#pragma once

#include "EventLoopWait.h"
#include "notifications/ChatNotifier.h"
#include "notifications/NotificationCenter.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace tavren {

// The board the push and status tests register and count for.
inline const QUuid testBoardID = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));

// Waits for the event loop to make `condition` true; the limit only keeps a broken test from hanging.
template <typename Condition> bool waitUntil(Condition condition, int limitMs = 20'000)
{
    return tavren::testing_wait::waitUntil(condition, std::chrono::milliseconds(limitMs));
}

// A notification centre that shows what its delegate lets through.
class FakeCenter final : public NotificationCenter {
public:
    void setDelegate(NotificationCenterDelegate* delegate) override { delegate_ = delegate; }
    void requestAuthorization() override { ++authorizations; }
    void add(const NotificationRequest& request) override
    {
        added.append(request);
        if (!delegate_) {
            shown.append(request);
            return;
        }
        delegate_->willPresent(request, [this, request](Presentation presentation) {
            if (presentation == Presentation::bannerListAndSound)
                shown.append(request);
        });
    }
    NotificationCenterDelegate* delegate() const { return delegate_; }

    QList<NotificationRequest> added;
    QList<NotificationRequest> shown;
    int authorizations = 0;

private:
    NotificationCenterDelegate* delegate_ = nullptr;
};

class FakeBadge final : public DockBadge {
public:
    void setBadgeLabel(const std::optional<QString>& label) override { labels.append(label); }
    QList<std::optional<QString>> labels;
};

// Settings in a file of their own and the push store in memory, for one test.
class NotificationFixture {
public:
    NotificationFixture()
        : defaults_(std::make_unique<Defaults>(dir_.filePath("settings.conf")))
    {
        SecretStore::replaceForTesting(&secrets_, &legacy_);
        ChatNotifier::registerDefaults(*defaults_);
        defaults_->registerDefaults({ { "mailBadgeEnabled", true } });
    }
    ~NotificationFixture() { SecretStore::replaceForTesting(nullptr, nullptr); }

    Defaults& defaults() { return *defaults_; }
    InMemorySecretStore& secrets() { return secrets_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Defaults> defaults_;
    InMemorySecretStore secrets_;
    InMemorySecretStore legacy_;
};

} // namespace tavren
