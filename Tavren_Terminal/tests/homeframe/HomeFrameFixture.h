/*
 * Assembles the home frame with its collaborators so that tests can drive it and then read what it
 * asked for. A test calls launchHome first, which builds the settings, monitor, scheduler and
 * state, and then makeFrame, which wires the frame to them and to the recorder's actions. Calls
 * from the frame land in the recorder, whose answers the test chooses. Teardown runs the other
 * way, with the frame released before the state it refers to.
 */
#pragma once

// An application state over private settings and an in-memory keyring, with a real status monitor filled by
// `setStatuses`, the given session factory (fakes by default), a manual scheduler, a notifier of its own,
// and board actions that record what they are asked and end sessions through the state.

#include "AppStateFakes.h"

#include "app/AppState.h"
#include "home/ClosedDMStatusChat.h"
#include "home/HomeRouter.h"
#include "home/ui/HomeFrame.h"
#include "notifications/ChatNotifier.h"
#include "status/FavoriteStatusMonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tavren::test {

// The actions it hands out capture its address, so it must stay in place and outlive the frame
// that holds them.
struct HomeRecorder {
    struct ChatRequest {
        QString board;
        std::optional<QString> room;
        std::optional<QString> dm;
        // Equality lets a test compare a whole list of requests in one expectation.
        friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
    };
    struct MailRequest {
        QString board;
        std::optional<BoardActions::MailReference> message;
        friend bool operator==(const MailRequest&, const MailRequest&) = default;
    };

    // Set by launchHome. While it is null, the end actions only record the id.
    AppState* state = nullptr;
    // Read at the moment of each call, so a test may replace it even after the frame has been
    // made. By default no session is given.
    std::function<std::optional<QUuid>(const Favorite&)> chatAnswer
        = [](const Favorite&) { return std::nullopt; };
    std::function<std::optional<QUuid>(const Favorite&)> mailAnswer
        = [](const Favorite&) { return std::nullopt; };
    QList<ChatRequest> chats;
    QList<MailRequest> mails;
    QList<QUuid> endedChats;
    QList<QUuid> endedMails;
    int refreshes = 0;
    std::function<void()> beforeEnd; // called as an end action starts

    BoardActions actions()
    {
        BoardActions a;
        a.refresh = [this] { ++refreshes; };
        a.hasCredentials = [](const Favorite&) { return true; };
        a.chatSession = [this](const Favorite& f, const std::optional<QString>& room,
                            const std::optional<QString>& dm) {
            // Recorded before the answer is asked for, so refused requests appear in the list too.
            chats.append({ f.name, room, dm });
            return chatAnswer(f);
        };
        a.mailSession = [this](const Favorite& f, const std::optional<BoardActions::MailReference>& message) {
            mails.append({ f.name, message });
            return mailAnswer(f);
        };
        // beforeEnd runs first, while the id is not yet recorded and this action has not closed
        // the session, so a test can look at the frame in that state.
        a.endChat = [this](const QUuid& id) {
            if (beforeEnd)
                beforeEnd();
            endedChats.append(id);
            if (state)
                state->closeChatSession(id);
        };
        a.endMail = [this](const QUuid& id) {
            if (beforeEnd)
                beforeEnd();
            endedMails.append(id);
            if (state)
                state->closeMailSession(id);
        };
        return a;
    }
};

class HomeFrameFixture : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ChatNotifier::Services notifierServices;
        notifierServices.defaults = &notifierDefaults_;
        notifier_ = std::make_unique<ChatNotifier>(std::move(notifierServices));
    }
    void TearDown() override
    {
        // The frame refers to the state and holds the plain monitor pointer, so it goes first.
        frame_.reset();
        monitor = nullptr;
        AppStateFixture::TearDown();
    }

    // The state over the stored favourites, with a real monitor and `factory` (the fakes when none).
    AppState& launchHome(SessionFactory* factory = nullptr)
    {
        // The old state points at user_ and the scheduler, so it must be gone before they are
        // replaced.
        state_.reset();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = user_.get();
        setup.services = StatusServices::inactive();
        // Replaces just the chat part of the inactive services, over the same settings as the
        // monitor.
        setup.services.chat = std::make_shared<ClosedDMStatusChat>(*user_);
        auto made = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
        // Ownership moves into the state below, so the plain pointer is taken beforehand; it is
        // valid only as long as that state.
        monitor = made.get();
        factory_ = FakeSessionFactory();
        scheduler_ = std::make_unique<ManualScheduler>();
        state_
            = std::make_unique<AppState>(AppState::Services { user_.get(), { user_.get(), &suite_, &push_ },
                std::move(made), factory ? factory : &factory_, scheduler_.get() });
        recorder.state = state_.get();
        return *state_;
    }

    // Needs launchHome to have run. Defaults, notifier and scheduler are overwritten with the
    // fixture's own, while other services the caller passes, such as a chat view factory, are
    // kept.
    HomeFrame& makeFrame(HomeFrame::Services services = {})
    {
        services.defaults = user_.get();
        services.notifier = notifier_.get();
        services.scheduler = scheduler_.get();
        frame_ = std::make_unique<HomeFrame>(*state_, monitor, recorder.actions(), std::move(services));
        frame_->resize(960, 640);
        return *frame_;
    }

    // Delivers the click's data straight to the notifier, then runs pending events so that queued
    // reactions are done when it returns.
    void clickNotification(const QVariantMap& userInfo)
    {
        notifier_->didReceive(userInfo, [] {});
        QCoreApplication::processEvents();
    }

    // Declared before the notifier, which keeps a pointer to it, so that it is destroyed later.
    Defaults notifierDefaults_ { dir_.filePath("notifier.conf") };
    std::unique_ptr<ChatNotifier> notifier_;
    FavoriteStatusMonitor* monitor = nullptr;
    HomeRecorder recorder;
    std::unique_ptr<HomeFrame> frame_;
};

} // namespace tavren::test
