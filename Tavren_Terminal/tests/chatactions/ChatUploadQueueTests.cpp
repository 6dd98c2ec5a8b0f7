// The session's uploads wait in order: one "/share" at a time, the next after the board's answer, none left
// over from a connection that ended, and none waiting forever.
#include "ChatSessionFixture.h"

#include "TavrenANSI/Log.h"

#include <QFile>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

// Plays the board's part against a ChatSession on a scripted transport and a clock the tests
// advance, and checks which file is pending, which requests went out and what reached the
// uploader. Each test enters packet mode, requests uploads and answers through ready(); the
// address in an answer goes to the file pending at that moment. The recorder keeps the file name
// and the address path, in the order of the calls.
struct RecordingUploader final : AttachmentUploader {
    void uploadChatAttachment(const QUrl& file, const QUrl& address) override
    {
        uploads.append({ file.fileName(), address.path() });
    }
    QList<std::pair<QString, QString>> uploads;
};

class ChatUploadQueueTest : public ChatSessionTest {
protected:
    ChatUploadQueueTest()
    {
        auto owned = std::make_unique<ScriptedTransport>();
        // Taken before the move: the services and then the session own the transport, so this
        // pointer is good only as long as the session lives.
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        services.uploader = &uploader;
        session = std::make_unique<ChatSession>(boardFavorite(), "alice", "secret", std::move(services));
    }

    void ready(const QString& path)
    {
        event({ { "type", "uploadReady" }, { "url", "https://bbs.example" + path } });
    }
    static QUrl file(const QString& name) { return QUrl::fromLocalFile(u"/tmp/chat/"_s + name); }

    RecordingUploader uploader;
};

TEST_F(ChatUploadQueueTest, EachFileWaitsForTheAnswerToTheShareBeforeIt)
{
    enterPacketMode();
    session->requestChatUpload(file(u"a.png"_s));
    session->requestChatUpload(file(u"b.png"_s));
    session->requestChatUpload(file(u"c.txt"_s));
    // Three files are requested but one request is out: b.png and c.txt wait in the queue until
    // a.png has its answer.
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/share"_s });
    EXPECT_EQ(session->pendingChatFileURL(), file(u"a.png"_s));
    ready(u"/up/1"_s);
    ready(u"/up/2"_s);
    // Each answer releases the next request: one at the start and one after each of two answers
    // make three, with c.txt now pending.
    EXPECT_EQ(transport->sentRequests(), (QStringList { u"/share"_s, u"/share"_s, u"/share"_s }));
    ready(u"/up/3"_s);
    const QList<std::pair<QString, QString>> expected { { u"a.png"_s, u"/up/1"_s },
        { u"b.png"_s, u"/up/2"_s }, { u"c.txt"_s, u"/up/3"_s } };
    EXPECT_EQ(uploader.uploads, expected);
    EXPECT_FALSE(session->pendingChatFileURL());
    EXPECT_TRUE(session->queuedChatFiles().isEmpty());
    // The last answer finds the queue empty, so no fourth request follows.
    EXPECT_EQ(transport->sentRequests().size(), 3);
}

TEST_F(ChatUploadQueueTest, AFileWithoutAnAnswerIsDroppedAfterThirtySecondsWithALogLine)
{
    QTemporaryDir logDir;
    Log::resetForTesting();
    Log::setLogFilePath(logDir.filePath("client.log").toStdString());
    Log::setDebugLogging(true);
    enterPacketMode();
    session->requestChatUpload(file(u"lost.png"_s));
    session->requestChatUpload(file(u"next.png"_s));
    // One millisecond short of the limit the first file must still be pending. The next
    // millisecond reaches the limit exactly, which drops it and sends the request for next.png.
    clock.advance(ChatSession::uploadAnswerLimit - 1ms);
    EXPECT_EQ(session->pendingChatFileURL(), file(u"lost.png"_s));
    clock.advance(1ms);
    EXPECT_EQ(session->pendingChatFileURL(), file(u"next.png"_s));
    EXPECT_EQ(transport->sentRequests(), (QStringList { u"/share"_s, u"/share"_s }));
    ready(u"/up/9"_s);
    EXPECT_EQ(uploader.uploads, (QList<std::pair<QString, QString>> { { u"next.png"_s, u"/up/9"_s } }));
    Log::setDebugLogging(false);
    QFile log(logDir.filePath("client.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[ChatSession] No uploadReady for lost.png in 30 s"));
    Log::resetForTesting();
}

TEST_F(ChatUploadQueueTest, TheQueueEmptiesWhenTheConnectionEndsAndNothingIsAskedWithoutOne)
{
    enterPacketMode();
    session->requestChatUpload(file(u"a.png"_s));
    session->requestChatUpload(file(u"b.png"_s));
    transport->lose();
    EXPECT_TRUE(session->queuedChatFiles().isEmpty());
    EXPECT_FALSE(session->pendingChatFileURL());
    // Forgets the "/share" sent for a.png, so the check below sees only what c.png causes.
    transport->forgetSent();
    session->requestChatUpload(file(u"c.png"_s));
    EXPECT_TRUE(session->queuedChatFiles().isEmpty());
    EXPECT_TRUE(transport->sentRequests().isEmpty());
    // An answer meant for the old connection finds nothing to send.
    ready(u"/up/late"_s);
    EXPECT_TRUE(uploader.uploads.isEmpty());
}

} // namespace
} // namespace tavren
