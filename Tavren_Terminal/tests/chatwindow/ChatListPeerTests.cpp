// The message list over the chat session on the real Telnet client, against the scripted board's showcase
// (with the board's HTTP end serving its picture) and its dropping board.  The session's delays run on a
// manual clock; the bounds of the waits are only there so that a dead peer fails the test.
#include "ScriptedBoardProcess.h"

#include "ChatSessionFixture.h"

#include "boardsession/TelnetBoardTransport.h"
#include "chat/ChatSession.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ClientChatView.h"
#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Checks the condition about every 5 ms and runs the event loop in between. The condition comes
// first, so one that already holds returns true without serving any events. It may have side
// effects, such as moving a manual clock, and these happen once per round.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = boardBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        // Sockets, child processes and posted results need a running event loop. A plain sleep
        // here would keep the awaited change from arriving.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// board_http_server.py serving one picture; ends with the test.
class PictureServer {
public:
    // Must succeed before url() is of use, since the port is known only from the server's first
    // output line. Each failure along the way returns false and leaves the verdict to the test.
    bool start()
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 200));
        if (!image.save(dir_.filePath(u"sunset.png"_s)))
            return false;
        endsWithTest(process_);
        process_.start(u"/usr/bin/python3"_s,
            { QStringLiteral(TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/transfers/board_http_server.py"),
                u"--dir"_s, dir_.path() });
        if (!process_.waitForStarted(10000))
            return false;
        // Output can arrive in pieces, so this waits for a whole line. The 10 s bound applies to
        // each wait for more output, not to their sum.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                return false;
        }
        const QByteArray line = process_.readLine().trimmed(); // "PORT <n>"
        // For "PORT 8123" the space is at 4, so the text from 5 on, "8123", is read. Text that is
        // no number gives 0, which the return below reports as a failure.
        port_ = quint16(line.mid(line.indexOf(' ') + 1).toUInt());
        return port_ != 0;
    }
    // The server's input is closed first so that it can finish by itself. It is killed only if it
    // still runs after 2 s.
    ~PictureServer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000))
            process_.kill();
    }
    QString url() const { return u"http://127.0.0.1:%1/file/sunset.png"_s.arg(port_); }

private:
    // Declared before the process and so destroyed after it: the served directory outlasts the
    // server that reads from it.
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

class ChatListPeerTest : public testing::Test {
protected:
    // The raw pointer is taken before ownership moves through the services into the session, so it
    // is valid only while that session lives. The session's delays run on `clock`; the Telnet
    // client has `clientClock`, which no test here advances.
    void makeSession(quint16 port)
    {
        auto owned = std::make_unique<TelnetBoardTransport>();
        transport = owned.get();
        transport->client().setCertificateTrust(&trust);
        transport->client().setGuidelinesLookup([] { return true; });
        transport->client().setScheduler(clientClock);
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        session = std::make_unique<ChatSession>(
            boardFavorite(u"127.0.0.1"_s, port), u"alice"_s, u"secret"_s, std::move(services));
    }

    // The order of these members matters. The settings file lies in `dir`, `trust` works on
    // `defaults`, and the session, declared last, is destroyed before the clocks and settings it
    // was given.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"settings.conf"_s) };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    TelnetBoardTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
};

TEST_F(ChatListPeerTest, TheShowcaseShowsEveryKindAndItsPictureGrowsItsLineAtTheBottom)
{
    PictureServer pictures;
    ASSERT_TRUE(pictures.start());
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ u"--scenario"_s, u"showcase"_s, u"--picture-url"_s, pictures.url() }));
    makeSession(board.port());
    session->connect();
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    const ChatMessageList& messages = session->chatMessages();
    // The reaction to 1014 is waited for as well as the line count, because it is a change to a
    // line already there. The index is tested before it is dereferenced.
    ASSERT_TRUE(waitFor([&] {
        return messages.size() >= 18 && messages.firstIndexOfNumber(1014)
            && !messages.at(*messages.firstIndexOfNumber(1014)).reactions.isEmpty();
    }));
    QSet<QString> kinds;
    for (qsizetype i = 0; i < messages.size(); ++i)
        kinds.insert(messages.at(i).type);
    for (const char* kind :
        { "message", "emote", "system", "join", "leave", "whisper", "dm", "mention", "attachment" })
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
    EXPECT_EQ(session->lastReadMessageId(), 1003);

    clock.advance(ChatMessageListView::firstScrollDelay);
    ASSERT_TRUE(view.isAtBottom());
    const qsizetype pictureAt = *messages.firstIndexOfNumber(1014);
    // Message index and row are different numbers, as the list can have a paging row in front, so
    // the row is looked up.
    const int row = view.entries().rowOfMessage(pictureAt);
    // The picture's line is on screen: its card fetches the bytes from the board's HTTP end and grows.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    AttachmentCardView* card = nullptr;
    // Two kinds of time are needed here: the picture's bytes come over a real connection, while
    // the session's scheduler moves only by hand. Each round therefore advances the clock, has the
    // list work out its visible rows and looks for a card that has finished decoding.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(10ms);
        view.visibleRows();
        for (auto* each : view.viewport()->findChildren<AttachmentCardView*>())
            if (each->message().body == u"sunset.png" && each->hasDecodedPicture())
                card = each;
        return card != nullptr;
    }));
    // A decoded picture does not mean the line has its new height yet, so this is a wait of its
    // own.
    ASSERT_TRUE(waitFor([&] { return view.lineRect(row).height() > card->sizeHint().height(); }));
    EXPECT_TRUE(view.isAtBottom()) << "a picture growing at the bottom keeps the list there";

    // A click on the picture previews it: the window's preview gets the bytes, the actions their message.
    QString previewed;
    QByteArray previewBytes;
    view.setPreviewHandler([&](const QByteArray& bytes, const QString& name) {
        previewBytes = bytes;
        previewed = name;
    });
    QSignalSpy requested(&view, &ChatMessageListView::attachmentPreviewRequested);
    card->click();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.front().front().toUuid(), messages.at(pictureAt).id);
    EXPECT_EQ(previewed, u"sunset.png"_s);
    // Decoding the bytes once more shows that the handler was given image data and not just the
    // name.
    EXPECT_FALSE(QImage::fromData(previewBytes).isNull());
}

TEST_F(ChatListPeerTest, TheDroppingBoardRefusesEveryReconnectUntilTheWindowOffersTryAgain)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ u"--scenario"_s, u"dropping"_s }));
    makeSession(board.port());
    // The room is set before connect(), so that the session knows it when the connection comes up.
    session->joinRoomOnConnect = u"lobby"_s;
    session->connect();
    ASSERT_TRUE(waitFor([&] { return session->chatChannelName() == u"lobby"_s; }));
    ASSERT_TRUE(waitFor([&] { return session->isReconnecting(); })) << "the line dropped";
    // Ends early if the session gives up. Otherwise it makes one pass per allowed attempt, and the
    // check after the loop decides.
    for (int attempt = 1; attempt <= ChatSession::maxReconnectAttempts && !session->hasGivenUp(); ++attempt) {
        SCOPED_TRACE(attempt);
        clock.advance(ChatSession::reconnectDelay(attempt));
        // The refusal comes over a real socket, but the session looks at the outcome on the manual
        // clock, so both must move. The wait is over when the session has stopped reconnecting or
        // counts a later attempt.
        ASSERT_TRUE(waitFor([&] {
            clock.advance(ChatSession::reconnectCheckDelay);
            return !session->isReconnecting() || session->reconnectAttempt() > attempt;
        }));
    }
    EXPECT_TRUE(session->hasGivenUp());
    EXPECT_TRUE(board.hasRecord("listening", false));
}

} // namespace
} // namespace tavren
