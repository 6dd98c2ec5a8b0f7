#pragma once

#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "terminal/TerminalSession.h"

#include "NotificationTestSupport.h"
#include "TerminalTestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace tavren::test {

// Settings in a file of their own, a keyring in memory, a notification centre that records, and a session
// to a board that is never dialled unless the test connects it.
class BoardFixture {
public:
    explicit BoardFixture(Favorite favorite = board(QStringLiteral("bbs.example"), 2323))
        : defaults_(std::make_unique<Defaults>(dir_.filePath("settings.conf")))
    {
        ChatNotifier::registerDefaults(*defaults_);
        ChatNotifier::Services services;
        services.defaults = defaults_.get();
        services.center = &center_;
        services.badge = &badge_;
        notifier_ = std::make_unique<ChatNotifier>(services);
        TerminalSession::Services sessionServices;
        sessionServices.scheduler = &scheduler_;
        session_ = std::make_unique<TerminalSession>(favorite, sessionServices);
    }

    Defaults& defaults() { return *defaults_; }
    FakeCenter& center() { return center_; }
    ChatNotifier& notifier() { return *notifier_; }
    ManualScheduler& scheduler() { return scheduler_; }
    TerminalSession& session() { return *session_; }
    void dropSession() { session_.reset(); }

private:
    KeyringScope keyring_;
    QTemporaryDir dir_;
    std::unique_ptr<Defaults> defaults_;
    FakeCenter center_;
    FakeBadge badge_;
    std::unique_ptr<ChatNotifier> notifier_;
    ManualScheduler scheduler_;
    std::unique_ptr<TerminalSession> session_;
};

} // namespace tavren::test
