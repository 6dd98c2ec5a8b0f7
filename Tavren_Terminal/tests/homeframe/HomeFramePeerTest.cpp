// The home window's tabs against the scripted boards over the real Telnet client: the chat tab's embedded
// chat view on a live chat session (tests/peers/fakeboard/scripted_board.py), and a row's mark-read on a
// background mail session (mail_board.py) whose idle close runs on the manual scheduler.  The bounds of
// the waits are only there so that a dead peer fails the test.
#include "BoardMailSession.h"
#include "HomeFrameFixture.h"
#include "MailBoardProcess.h"

#include "boardsession/TelnetBoardTransport.h"
#include "chat/ChatSession.h"
#include "chat/ui/ClientChatView.h"
#include "connections/CertificateTrust.h"
#include "home/HomeMailSessions.h"
#include "home/ui/BoardListRow.h"
#include "home/ui/ChatRow.h"
#include "home/ui/HomeInsetList.h"
#include "home/ui/InboxMailList.h"
#include "home/ui/InboxMailModel.h"
#include "home/ui/SidebarBadgeDelegate.h"
#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "mail/ui/MailRowButton.h"
#include "mail/ui/MailRowControls.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using boardstatus::MailItem;
using boardstatus::Room;
using boardstatus::Status;
using test::loopbackBoardTransport;
using test::MailBoardProcess;
using test::ScriptedBoardProcess;
using test::waitUntil;

// Whether the board was sent a request of `type` for message `id` that `matches`.
bool boardHeard(
    const MailBoardProcess& board, const QString& type, qint64 id,
    const std::function<bool(const QJsonObject&)>& matches = [](const QJsonObject&) { return true; })
{
    for (const QJsonObject& sent : board.frames()) {
        if (sent.value("type") == type && sent.value("id").toInteger() == id && matches(sent))
            return true;
    }
    return false;
}

QStringList peerButtonTexts(const MailRowControls& controls)
{
    QStringList texts;
    for (const MailRowButton* button : controls.buttons())
        texts.append(button->text());
    return texts;
}

// Real chat and mail sessions on the Telnet client, every other kind a fake; their delays on manual clocks.
struct PeerSessions final : SessionFactory {
    explicit PeerSessions(Defaults& defaults)
        : defaults(defaults)
    {
    }

    std::unique_ptr<TelnetBoardTransport> transport() { return loopbackBoardTransport(trust, clientClock); }
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& f) override
    {
        return fakes.makeTerminalSession(f);
    }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override
    {
        return fakes.makeLocalTerminalSession();
    }
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        ChatSession::Services services;
        services.transport = transport();
        services.scheduler = &sessionClock;
        services.defaults = &defaults;
        return std::make_unique<ChatSession>(f, u, p, std::move(services));
    }
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        MailSession::Services services;
        services.transport = transport();
        services.scheduler = &sessionClock;
        services.defaults = &defaults;
        return std::make_unique<MailSession>(f, u, p, std::move(services));
    }
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        return fakes.makeForumsSession(f, u, p);
    }

    Defaults& defaults;
    CertificateTrust trust { defaults };
    ManualScheduler sessionClock;
    ManualScheduler clientClock;
    test::FakeSessionFactory fakes;
};

class HomeFramePeerTest : public test::HomeFrameFixture {
protected:
    // A Tavren board on the peer's port with the peer's login in the keyring.
    Favorite peerBoard(const QString& name, quint16 port)
    {
        Favorite board = test::tavrenBoard(name, u"127.0.0.1"_s, u"alice"_s);
        board.port = port;
        board.usesTLS = false;
        board.connectionProtocol = ConnectionProtocol::telnet;
        EXPECT_TRUE(
            KeychainHelper::saveCredential(board.host, int(board.port), false, u"alice"_s, u"secret"_s));
        return board;
    }

    void launchOn(const QList<Favorite>& boards)
    {
        storeFavorites(boards);
        peers = std::make_unique<PeerSessions>(sessionDefaults);
        launchHome(peers.get());
    }

    void TearDown() override
    {
        frame_.reset();
        state_.reset();
        HomeFrameFixture::TearDown();
    }

    Defaults sessionDefaults { dir_.filePath("sessions.conf") };
    std::unique_ptr<PeerSessions> peers;
};

TEST_F(HomeFramePeerTest, TheChatTabEmbedsTheChatViewOfALiveSession)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start());
    const Favorite owl = peerBoard(u"Owl"_s, board.port());
    launchOn({ owl });
    monitor->setStatuses({ { owl.id, Status { .chatRooms = { Room { .room = u"lobby"_s } } } } });
    // A filler that shows chat in the home window: a session of the state, its id handed back.
    recorder.chatAnswer = [&](const Favorite& favorite) { return state_->createChatSession(favorite); };
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::chat);
    qobject_cast<ChatRow*>(frame.chatTab()->list()->rowsOf(0)[0])->click();

    ChatTab* tab = frame.chatTab();
    ASSERT_TRUE(tab->showsEmbedded());
    auto* view = qobject_cast<ClientChatView*>(tab->embeddedView());
    ASSERT_TRUE(view);
    const QUuid id = *frame.router().chat();
    auto* session = qobject_cast<ChatSession*>(state_->chatSession(id));
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitUntil([&] { return session->isChatConnected(); }));
    EXPECT_TRUE(view->isVisibleTo(&frame));

    // Leaving the pane clears the selection, then ends the session; the list comes back.
    view->cancelConnecting();
    EXPECT_FALSE(frame.router().chat());
    EXPECT_EQ(recorder.endedChats, QList<QUuid> { id });
    EXPECT_EQ(state_->chatSession(id), nullptr);
    EXPECT_FALSE(tab->showsEmbedded());
}

TEST_F(HomeFramePeerTest, ARowsMarkReadGoesThroughABackgroundSessionThatEndsAMinuteLater)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start({ "--emails", "5", "--total", "5" }));
    const Favorite owl = peerBoard(u"Owl"_s, board.port());
    launchOn({ owl });
    monitor->setStatuses({ { owl.id,
        Status { .mail = 1,
            .recentMail
            = { MailItem { .id = 101, .from = u"bob"_s, .subject = u"Hello"_s, .unread = true } } } } });
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    ASSERT_EQ(tab->recentMail().size(), 1);
    const QList<qint64> before {
        frame.sidebar()->item(1)->data(SidebarBadgeDelegate::countRole).toLongLong()
    };
    EXPECT_EQ(before, QList<qint64> { 1 });

    // The row's Mark as Read.
    tab->mailActions().setUnread(tab->mailTarget(tab->recentMail()[0]), false);
    ASSERT_EQ(state_->mailSessions().size(), 1u);
    MailSession* session = qobject_cast<MailSession*>(state_->mailSessions().begin()->get());
    ASSERT_TRUE(session);
    const QUuid id = session->id();
    EXPECT_TRUE(session->isBackground);
    // The count drops at once, before the board has heard anything.
    EXPECT_EQ(monitor->status(owl)->mail, 0);
    EXPECT_EQ(frame.sidebar()->item(1)->data(SidebarBadgeDelegate::countRole).toLongLong(), 0);
    EXPECT_EQ(
        qobject_cast<BoardListRow*>(frame.inboxTab()->list()->rowsOf(1)[0])->subtitle(), u"No new mail"_s);

    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject& sent : board.frames()) {
            if (sent.value("type") == "markUnread")
                return sent.value("id").toInteger() == 101 && sent.value("unread") == false;
        }
        return false;
    }));
    scheduler_->advance(59s);
    EXPECT_EQ(state_->mailSession(id), session);
    scheduler_->advance(1s);
    EXPECT_EQ(recorder.endedMails, QList<QUuid> { id });
    EXPECT_EQ(state_->mailSession(id), nullptr);
    EXPECT_FALSE(frame.mailSessions().lastAction().contains(owl.id));
}

// The inbox's rows as the user works them: a hover button and the right-click menu, each reaching the board
// through the background session at once, the row and the counts following before the board answers.
TEST_F(HomeFramePeerTest, TheInboxRowsHoverButtonAndMenuReachTheBoard)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start({ "--emails", "5", "--total", "5" }));
    const Favorite owl = peerBoard(u"Owl"_s, board.port());
    launchOn({ owl });
    monitor->setStatuses({ { owl.id,
        Status { .mail = 1,
            .recentMail = { MailItem { .id = 100,
                                .from = u"bob"_s,
                                .subject = u"Message 0"_s,
                                .at = 800'000'200.0,
                                .unread = true },
                MailItem { .id = 101,
                    .from = u"bob"_s,
                    .subject = u"Message 1"_s,
                    .at = 800'000'100.0,
                    .unread = false } } } } });
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    QListView* list = tab->messageList();
    const InboxMailModel* rows = tab->messageModel();
    MailRowControls* controls = tab->rowControls();
    ASSERT_EQ(rows->rowCount(), 2);

    // The read row's leading button marks it unread; its buttons follow, as in the mail window.
    QTest::mouseMove(list->viewport(), list->visualRect(rows->index(1)).center());
    ASSERT_EQ(peerButtonTexts(*controls), (QStringList { u"Unread"_s, u"Trash"_s, u"Move"_s, u"More"_s }));
    QTest::mouseClick(controls->buttons().first(), Qt::LeftButton);
    ASSERT_EQ(state_->mailSessions().size(), 1u);
    auto* session = qobject_cast<MailSession*>(state_->mailSessions().begin()->get());
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isBackground);
    EXPECT_EQ(monitor->status(owl)->mail, 2);
    EXPECT_TRUE(rows->email(1).isUnread);
    EXPECT_EQ(QModelIndex(controls->hoveredIndex()), rows->index(1));
    EXPECT_EQ(peerButtonTexts(*controls), (QStringList { u"Read"_s, u"Trash"_s, u"Move"_s, u"More"_s }));
    ASSERT_TRUE(waitUntil([&] {
        return boardHeard(board, u"markUnread"_s, 101,
            [](const QJsonObject& sent) { return sent.value("unread") == true; });
    }));

    // The unread row's menu trashes it: the row goes and the count drops at once.
    const QRect first = list->visualRect(rows->index(0));
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, first.center(), list->viewport()->mapToGlobal(first.center()));
    QCoreApplication::sendEvent(list->viewport(), &click);
    QMenu* menu = controls->lastMenu();
    ASSERT_TRUE(menu);
    QAction* trash = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Trash"_s)
            trash = action;
    }
    ASSERT_TRUE(trash);
    trash->trigger();
    menu->close();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->email(0).id, 101);
    EXPECT_EQ(monitor->status(owl)->mail, 1);
    ASSERT_TRUE(waitUntil([&] { return boardHeard(board, u"delete"_s, 100); }));

    // Both actions used the one background session, which ends a minute after the last.
    EXPECT_EQ(state_->mailSessions().size(), 1u);
    const QUuid id = session->id();
    scheduler_->advance(60s);
    EXPECT_EQ(recorder.endedMails, QList<QUuid> { id });
}

} // namespace
} // namespace tavren
