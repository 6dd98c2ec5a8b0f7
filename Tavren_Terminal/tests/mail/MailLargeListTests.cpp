// A folder listing too large to read on the main thread: decoded on a pool thread, applied in the board's
// order, and dropped when the user has left that folder meanwhile.

#include "MailSessionFixture.h"

#include <QThread>
#include <QThreadPool>

#include <mutex>

using namespace tavren;
using namespace tavren::test;

namespace {

// A listing of `count` messages, numbered from `firstId`, every one unread.
QJsonObject largeListing(const QString& folder, int count, qint64 firstId = 1)
{
    QJsonArray emails;
    for (int i = 0; i < count; ++i)
        emails.append(QJsonObject { { "id", firstId + i }, { "fromUsername", "bob" },
            { "toUsername", "alice" }, { "subject", "message number " + QString::number(i) },
            { "isUnread", true }, { "date", "2024-03-01T10:00:00Z" } });
    return { { "type", "emailList" }, { "folder", folder }, { "totalCount", count }, { "emails", emails } };
}

constexpr int largeCount = 1500;

} // namespace

TEST_F(MailSessionTest, ALargeListingIsReadOffTheMainThreadAndKeepsTheBoardsOrder)
{
    connectFully();
    std::mutex mutex;
    QList<QThread*> decodedOn;
    session->onOffThreadDecode = [&] {
        std::lock_guard lock(mutex);
        decodedOn.append(QThread::currentThread());
    };
    const QJsonObject listing = largeListing("inbox", largeCount);
    ASSERT_GE(
        QJsonDocument(listing).toJson(QJsonDocument::Compact).size(), MailSession::offThreadDecodeBytes);

    event(listing);
    // The message the board sends next marks its entry read only once the list is there.
    event({ { "type", "emailDetail" }, { "id", 7 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "message number 6" }, { "body", "hello" } });
    EXPECT_TRUE(session->emailList().isEmpty());
    EXPECT_FALSE(session->selectedEmail());
    EXPECT_TRUE(session->isDecodingPacket());

    ASSERT_TRUE(waitFor([&] { return !session->isDecodingPacket() && session->selectedEmail(); }));
    ASSERT_EQ(session->emailList().size(), largeCount);
    EXPECT_EQ(session->totalEmailCount(), largeCount);
    EXPECT_EQ(session->selectedEmail()->id, 7);
    EXPECT_FALSE(session->emailList()[6].isUnread);
    EXPECT_TRUE(session->emailList()[5].isUnread);
    std::lock_guard lock(mutex);
    ASSERT_EQ(decodedOn.size(), 1);
    EXPECT_NE(decodedOn.first(), QThread::currentThread());
}

TEST_F(MailSessionTest, AListingOfAFolderTheUserHasLeftIsDropped)
{
    connectFully();
    event(largeListing("inbox", largeCount));
    ASSERT_TRUE(session->isDecodingPacket());
    // The user moves on to Sent before the inbox is read.
    session->loadSent();
    ASSERT_TRUE(waitFor([&] { return !session->isDecodingPacket(); }));
    EXPECT_TRUE(session->emailList().isEmpty());
    EXPECT_EQ(session->emailFolder(), "sent");
    EXPECT_TRUE(session->isLoadingList());
    EXPECT_TRUE(mailLog().contains("[MailSession] Dropped a listing of inbox, another folder is shown"));

    event(largeListing("sent", 3, 900));
    EXPECT_EQ(session->emailList().size(), 3);
    EXPECT_FALSE(session->isLoadingList());
}

TEST_F(MailSessionTest, AListingBeingReadWhenTheSessionConnectsAnewNeverArrives)
{
    connectFully();
    event(largeListing("inbox", largeCount));
    ASSERT_TRUE(session->isDecodingPacket());
    session->connect();
    EXPECT_FALSE(session->isDecodingPacket());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(session->emailList().isEmpty());
}
