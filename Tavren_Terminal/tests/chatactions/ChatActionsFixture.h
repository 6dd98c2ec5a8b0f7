/*
 * Builds the window from the bottom up: settings, session maker, application state, session and
 * then the view, each needing the ones before it. A test usually calls enterRoom(), feeds board
 * events in with event(), works the widgets and compares sent() with the expected frames. The
 * session, the view and line() share one manual clock, so timestamps and timers move only when a
 * test advances it. menuTitles() and findMenuAction() use the same "title > item" paths, so a
 * title read from a menu can be used to trigger its item, apart from the check mark.
 */
#pragma once

// A chat window over a real chat session on the scripted transport, inside a real application state; time
// is stepped by hand.  What the session sends is read back from the transport's recorded frames.

#include "AppStateFakes.h"
#include "ChatSessionFixture.h"
#include "ChatSessionMaker.h"

#include "boardsession/ui/ChatMenu.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatConversationHeader.h"
#include "chat/ui/ChatMessageActions.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatSidePanel.h"
#include "chat/ui/ClientChatView.h"
#include "transfers/FileChooser.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace tavren::test {

using namespace Qt::Literals::StringLiterals;

// A chooser that answers at once with the path it holds (none: cancelled).
class ScriptedFileChooser final : public FileChooser {
public:
    // The callback runs before this call returns, so a test must set the answer beforehand and can
    // check the outcome straight away.
    void chooseFile(const QString&, std::function<void(std::optional<QString>)> done) override
    {
        ++asked;
        done(answer);
    }
    std::optional<QString> answer;
    int asked = 0;
};

class ChatActionsTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        // Set before the application state is made, so that it finds the favorites marked as
        // already seeded.
        user_->setValue(AppState::favoritesSeededKey, true);
        // createChatSession() below works through this maker, so its clock and settings must be in
        // place by then.
        maker_.clock = &clock;
        maker_.defaults = user_.get();
        state_ = std::make_unique<AppState>(AppState::Services { user_.get(),
            { user_.get(), &suite_, &push_ }, std::make_unique<FakeStatusMonitor>(), &maker_, &clock });
        const auto id = state_->createChatSession(board(), u"alice"_s, u"secret"_s);
        ASSERT_TRUE(id);
        session = qobject_cast<ChatSession*>(state_->chatSession(*id));
        ASSERT_TRUE(session);
        // The maker notes the transport it made for the session, so the pointer can be fetched
        // only after createChatSession(). The fixture does not own it.
        transport = maker_.transport;
        view = std::make_unique<ClientChatView>(*session, *state_, std::function<void()>(), user_.get());
        view->resize(700, 600);
        view->show();
        // Replaces the view's file chooser, so that choosing a file in a test opens no dialog.
        view->composer()->setFileChooser(&chooser);
    }

    void TearDown() override
    {
        // The view holds references to the session and the application state, so it goes before
        // the base class tears down.
        view.reset();
        AppStateFixture::TearDown();
    }

    // SetUp() asks for the board through this, so a derived fixture can open its window on another
    // one.
    virtual Favorite board() const { return boardFavorite(); }

    // Connects, delivers the welcome, names the room and lets one second pass for work put on the
    // clock. Forgetting the sent frames comes last, so that those from connecting do not show up
    // in sent().
    void enterRoom(const QString& room)
    {
        transport->comeUp();
        transport->deliver("Welcome\r\n" + marker);
        event({ { "type", "channel" }, { "name", room } });
        clock.advance(1s);
        transport->forgetSent();
    }

    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }

    // Makes a message without handing it to the session, so chatMessages() stays as it is. Each
    // call gets a fresh id, and the time is counted back from the manual clock: the default of one
    // minute gives 60 seconds ago. Pass nullopt for a line without a number.
    ClientChatMessage line(const QString& type, const QString& user, const QString& body,
        std::optional<qint64> number = 4711, int minutesAgo = 1) const
    {
        ClientChatMessage message;
        message.id = QUuid::createUuid();
        message.type = type;
        message.username = user;
        message.body = body;
        message.dbMessageId = number;
        message.timestamp = clock.now().addSecs(-60 * minutesAgo);
        return message;
    }

    QStringList sent() const { return transport->sentRequests(); }

    ManualScheduler clock;
    ChatSessionMaker maker_;
    ScriptedFileChooser chooser;
    ChatSession* session = nullptr;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ClientChatView> view;
};

// The titles of a menu, submenus as "title > item", dividers as "--".
inline QStringList menuTitles(const QMenu* menu, const QString& prefix = {})
{
    QStringList titles;
    // A submenu adds no title of its own, only those of its items, so an empty one leaves no
    // trace. A divider inside a submenu keeps the prefix, as in "Mute Board > --".
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            titles.append(prefix + u"--"_s);
        else if (action->menu())
            titles.append(menuTitles(action->menu(), prefix + action->text() + u" > "_s));
        else
            titles.append(prefix + action->text() + (action->isChecked() ? u" \u2713"_s : QString()));
    }
    return titles;
}

// Splits at the first " > " and searches the matching submenu for the rest: "Mute Board > For 15
// Minutes" splits at 10, and sliced(13) leaves "For 15 Minutes". The first submenu with the title
// decides, with no return to later ones. Check marks are not part of the path. Gives null when
// nothing matches.
inline QAction* findMenuAction(const QMenu* menu, const QString& path)
{
    const qsizetype split = path.indexOf(u" > "_s);
    for (QAction* action : menu->actions()) {
        if (split >= 0 && action->menu() && action->text() == path.first(split))
            return findMenuAction(action->menu(), path.sliced(split + 3));
        if (split < 0 && !action->isSeparator() && action->text() == path)
            return action;
    }
    return nullptr;
}

} // namespace tavren::test
