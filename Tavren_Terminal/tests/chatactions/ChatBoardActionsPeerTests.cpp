// The chat window over the real Telnet client against the scripted board, which records every frame it
// gets: the user's actions arrive as the exact "message" frames, and shares reach the transfers' HTTP peer
// at the address the board gives for each "/share".
#include "AppStateFakes.h"
#include "ChatSessionFixture.h"
#include "ChatSessionMaker.h"
#include "ScriptedBoardProcess.h"
#include "TransferTestSupport.h"

#include "boardsession/TelnetBoardTransport.h"
#include "boardsession/ui/ChatMenu.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatMessageActions.h"
#include "chat/ui/ChatSidePanel.h"
#include "chat/ui/ClientChatView.h"
#include "chat/ui/DropReceivingView.h"
#include "connections/CertificateTrust.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferManager.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

// Encodes a real PNG in memory, so the pasted pictures can be decoded and need no files beside the
// test.
QByteArray boardPeerPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The window is opened by the test and not in SetUp(), so that a test can first start other
// servers and pass their addresses to the board.
class ChatBoardActionsPeerTest : public AppStateFixture {
protected:
    // Starts the board and opens the window on it, in the room "lobby".
    void open(QStringList boardArguments = {})
    {
        // The board comes first because the favorite below needs the port it listens on.
        ASSERT_TRUE(board.start(boardArguments));
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        user_->setValue(AppState::favoritesSeededKey, true);
        trust_ = std::make_unique<CertificateTrust>(*user_);
        maker_.clock = &clock;
        maker_.defaults = user_.get();
        // Puts the real Telnet client in place of the scripted transport. The lambda keeps a plain
        // pointer to the trust store, which the fixture owns, and must be set before
        // createChatSession() asks for a transport.
        maker_.makeTransport = [trust = trust_.get()] {
            auto telnet = std::make_unique<TelnetBoardTransport>();
            telnet->client().setCertificateTrust(trust);
            telnet->client().setGuidelinesLookup([] { return true; });
            return std::unique_ptr<BoardTransport>(std::move(telnet));
        };
        state_ = std::make_unique<AppState>(AppState::Services { user_.get(),
            { user_.get(), &suite_, &push_ }, std::make_unique<FakeStatusMonitor>(), &maker_, &clock });
        const auto id
            = state_->createChatSession(boardFavorite(u"127.0.0.1"_s, board.port()), u"alice"_s, u"secret"_s);
        ASSERT_TRUE(id);
        session = qobject_cast<ChatSession*>(state_->chatSession(*id));
        ASSERT_TRUE(session);
        view = std::make_unique<ClientChatView>(*session, *state_, std::function<void()>(), user_.get());
        view->resize(700, 600);
        view->show();
        // The connection is a real socket, so this waits in real time with the event loop running.
        // The manual clock stands still throughout and is not advanced in these tests.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->isChatConnected(); }, 30000));
        // This sends the "/join #lobby" that framesAfterJoin() looks for as its starting point.
        view->sidePanel()->openChannel(u"lobby"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->chatChannelName() == u"lobby"_s; }, 30000));
    }

    void TearDown() override
    {
        // The view refers to the session and the state, so it is destroyed before them.
        view.reset();
        AppStateFixture::TearDown();
    }

    // The board's frames from the first "/join" on, once it has recorded `count` more.
    QStringList framesAfterJoin(qsizetype count)
    {
        QStringList after;
        const bool enough = QTest::qWaitFor(
            [&] {
                const QStringList all = board.frames();
                // Read anew on each poll. If no join is recorded yet, indexOf() gives -1 and
                // mid(0) returns all frames.
                after = all.mid(all.indexOf(u"/join #lobby"_s) + 1);
                return after.size() >= count;
            },
            30000);
        // On a timeout the test fails with the frames that did arrive, and they are still
        // returned. More frames than asked for are returned too, so comparing the whole list also
        // catches surplus ones.
        EXPECT_TRUE(enough) << after.join(u" | "_s).toStdString();
        return after;
    }

    ScriptedBoardProcess board;
    ManualScheduler clock;
    ChatSessionMaker maker_;
    std::unique_ptr<CertificateTrust> trust_;
    ChatSession* session = nullptr;
    std::unique_ptr<ClientChatView> view;
};

// The time is passed in from the fixture's clock, which this free function cannot reach.
ClientChatMessage boardPeerLine(const QString& user, const QString& body, qint64 number, const QDateTime& at)
{
    ClientChatMessage message;
    message.id = QUuid::createUuid();
    message.type = u"message"_s;
    message.username = user;
    message.body = body;
    message.dbMessageId = number;
    message.timestamp = at;
    return message;
}

TEST_F(ChatBoardActionsPeerTest, TheUsersActionsReachTheBoardAsTheirCommands)
{
    open();
    const ClientChatMessage bobs = boardPeerLine(u"bob"_s, u"hi"_s, 4711, clock.now());
    const ClientChatMessage own = boardPeerLine(u"alice"_s, u"old"_s, 42, clock.now());
    // Takes ownership of the menu and keeps it until the action has run. Each part of the path but
    // the last steps into a submenu, and the last is triggered: "Add Reaction > \U0001F44D"
    // descends once and then sends "/react +1 4711".
    const auto choose = [](QMenu* menu, const QString& path) {
        std::unique_ptr<QMenu> owned(menu);
        QMenu* at = menu;
        const QStringList steps = path.split(u" > "_s);
        for (qsizetype step = 0; step < steps.size(); ++step) {
            for (QAction* action : at->actions()) {
                if (action->text() != steps[step])
                    continue;
                if (step + 1 < steps.size())
                    at = action->menu();
                else
                    action->trigger();
                // After a match the rest of this menu's actions must not be compared, since the
                // walk has moved on to the submenu or is finished.
                break;
            }
        }
    };
    ChatComposer& composer = *view->composer();
    choose(view->messageActions()->contextMenu(bobs), u"Add Reaction > \U0001F44D"_s);
    composer.startEditing(own);
    composer.setInput(u"new text"_s);
    composer.submitInput();
    // The local copy still has the body "old", so the box is filled with "old" again, and
    // submitting it unchanged must send nothing.
    composer.startEditing(own);
    composer.submitInput(); // unchanged: nothing
    ClientChatMessage unnumbered = bobs;
    // Without a number there is nothing for "/react" to refer to, so the click on the chip must
    // leave no frame.
    unnumbered.dbMessageId.reset();
    view->messageActions()->chipClicked(unnumbered, u"+1"_s); // nothing
    choose(view->sidePanel()->boardMenu(), u"Mute Board > Until I Turn It Back On"_s);
    choose(view->sidePanel()->boardMenu(), u"Notifications for Channels > Nothing"_s);
    choose(view->messageActions()->contextMenu(own), u"Delete Message"_s);
    // The space at the end is trimmed before sending. As the last step, this line also closes the
    // list: a stray frame from the two silent steps would stand before it and break the
    // comparison.
    composer.setInput(u"done "_s);
    composer.submitInput();
    EXPECT_EQ(framesAfterJoin(6),
        (QStringList { u"/react +1 4711"_s, u"/edit 42 new text"_s, u"/mute board forever"_s,
            u"/notify board default"_s, u"/delete 42"_s, u"done"_s }));
}

TEST_F(ChatBoardActionsPeerTest, PastedPicturesAndADroppedFileAreSharedOneAfterAnother)
{
    // Declared before the server, so the folder is removed only after the server is gone.
    QTemporaryDir served;
    BoardHttpServer server;
    ASSERT_TRUE(server.start(served.path()));
    // The upload server has to run already, because its address is given to the board as a start
    // argument.
    open({ u"--upload-url"_s, server.url(u"localhost"_s, u"/upload"_s) });
    view->composer()->uploadPastedImage(boardPeerPng(QSize(2600, 900)), u"png"_s);
    // Both pictures are pasted in the same second of the standing clock, so they would get the
    // same name. The second is told apart by a "-2", as the expected names show.
    view->composer()->uploadPastedImage(boardPeerPng(QSize(30, 20)), u"png"_s);
    QFile notes(dir_.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("dropped");
    notes.close();
    ASSERT_TRUE(view->findChild<DropReceivingView*>(u"chatDropArea"_s)
                    ->receive({ QUrl::fromLocalFile(notes.fileName()) }));

    // Waits for three uploads at the HTTP server, up to two minutes since they run one after
    // another, and prints the server's output if they do not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.events(u"POST"_s).size() >= 3; }, 120000))
        << server.output().toStdString();
    QStringList handed;
    // The transfers are listed in the order they were handed over, which must be that of the
    // pastes and the drop.
    for (const FileTransfer& transfer : session->fileTransferManager().transfers())
        handed.append(transfer.filename);
    const QString seconds = QString::number(clock.now().toSecsSinceEpoch());
    EXPECT_EQ(handed,
        (QStringList { u"Photo-"_s + seconds + u"-shared.png"_s, u"Photo-"_s + seconds + u"-2-shared.png"_s,
            u"notes.txt"_s }));
    // Each file asks the board for its own address, so three files mean three "/share" frames, and
    // the queue is empty once the last has been handed on.
    EXPECT_EQ(framesAfterJoin(3).count(u"/share"_s), 3);
    EXPECT_TRUE(session->queuedChatFiles().isEmpty());
}

} // namespace
} // namespace tavren
