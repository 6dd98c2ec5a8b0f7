// Thumbnails of attachment cards and link-preview pictures against the board's HTTP end
// (tests/transfers/board_http_server.py), plain and over TLS with a self-signed certificate.  Time for the
// retry pauses and the stall time-out comes from a ManualScheduler.
#include "TransferTestSupport.h"

#include "chat/AttachmentThumbnails.h"
#include "chat/LinkPreviewPictures.h"
#include "chat/ThumbnailCache.h"
#include "platform/Scheduler.h"
#include "transfers/FileTransferManager.h"

#include <QSslSocket>

#include <gtest/gtest.h>

namespace tavren::test {
namespace {

using namespace std::chrono_literals;
using State = AttachmentThumbnailState;

class ChatCardPeer : public testing::Test {
protected:
    void SetUp() override
    {
        privateHome();
        manager_.setCertificateTrust(trust_.trust.get());
        manager_.setConnectedHost("127.0.0.1");
        thumbnails_.setLog([this](const QString& line) { log_ << line; });
        thumbnails_.setStallTimeout(5s);
        QObject::connect(&thumbnails_, &AttachmentThumbnails::stateChanged,
            [this](const QUuid& id) { history_.append(thumbnails_.state(id)); });
    }

    bool startBoard(const CertificateFiles* tls = nullptr) { return board_.start(served_.path(), tls); }

    ClientChatMessage picture(const QString& path, const QString& name = "cat.png", qint64 size = 20480)
    {
        ClientChatMessage message;
        message.id = QUuid::createUuid();
        message.type = "attachment";
        message.username = "bob";
        message.body = name;
        message.dbMessageId = ++nextId_;
        message.attachmentURL = QUrl(board_.url("127.0.0.1", path));
        message.attachmentSize = size;
        return message;
    }

    // Loads and runs the event loop until the state stops loading.
    State loadToEnd(const ClientChatMessage& message)
    {
        thumbnails_.load(message);
        EXPECT_TRUE(waitFor([&] { return !thumbnails_.state(message.id).isLoadingThumbnail; }));
        return thumbnails_.state(message.id);
    }

    qsizetype gets(const QString& path) const
    {
        qsizetype count = 0;
        for (const QJsonObject& event : const_cast<BoardHttpServer&>(board_).events("GET"))
            count += event["path"].toString() == path;
        return count;
    }

    QTemporaryDir served_;
    BoardHttpServer board_;
    TrustFixture trust_;
    FileTransferManager manager_;
    ManualScheduler clock_;
    ThumbnailCache cache_;
    AttachmentThumbnails thumbnails_ { &manager_, &clock_, &cache_ };
    QStringList log_;
    QList<State> history_;
    qint64 nextId_ = 800;
};

TEST_F(ChatCardPeer, APictureIsFetchedOnceAndThenComesFromTheCache)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    const QByteArray bytes = randomBytes(20480, 7);
    ASSERT_TRUE(writeFile(served_.filePath("cat.png"), bytes));
    const ClientChatMessage message = picture("/file/cat.png");

    const State loaded = loadToEnd(message);
    EXPECT_EQ(loaded, (State { bytes, false, false }));
    EXPECT_EQ(history_, (QList<State> { { std::nullopt, true, false }, { bytes, false, false } }));
    EXPECT_EQ(cache_.find(thumbnailCacheKey(message)), bytes);
    EXPECT_EQ(cache_.totalCost(), bytes.size());
    EXPECT_TRUE(log_.isEmpty());

    // Another conversation's list (or the same one reopened) finds it without a request; the loading flag
    // is never raised.
    AttachmentThumbnails reopened(&manager_, &clock_, &cache_);
    history_.clear();
    QObject::connect(&reopened, &AttachmentThumbnails::stateChanged,
        [&](const QUuid& id) { history_.append(reopened.state(id)); });
    reopened.load(message);
    EXPECT_EQ(history_, (QList<State> { { bytes, false, false } }));
    EXPECT_EQ(reopened.requestCount(), 0);
    // The server reports a file once it has sent it all.
    EXPECT_TRUE(waitFor([&] { return gets("/file/cat.png") == 1; }));
}

// Answers other than 200 with a body end the fetch at once, with the log line, and are never retried; the
// card fetches again (showing the file face) the next time it comes on screen.
TEST_F(ChatCardPeer, RefusedAnswersFailAfterOneAttempt)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        { "/status/404", "[AttachmentCard] thumbnail HTTP 404, 11 bytes: 127.0.0.1" },
        { "/status/204", "[AttachmentCard] thumbnail HTTP 204, 0 bytes: 127.0.0.1" },
        { "/empty", "[AttachmentCard] thumbnail HTTP 200, 0 bytes: 127.0.0.1" },
        { "/status/500", "[AttachmentCard] thumbnail HTTP 500, 11 bytes: 127.0.0.1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log_.clear();
        history_.clear();
        const ClientChatMessage message = picture(c.path);
        EXPECT_EQ(loadToEnd(message), (State { std::nullopt, false, true }));
        EXPECT_EQ(log_, QStringList { c.line });
        EXPECT_EQ(clock_.pendingCount(), 0u);
        thumbnails_.load(message);
        EXPECT_EQ(thumbnails_.state(message.id), (State { std::nullopt, true, true }));
        EXPECT_TRUE(waitFor([&] { return !thumbnails_.state(message.id).isLoadingThumbnail; }));
        EXPECT_EQ(thumbnails_.state(message.id), (State { std::nullopt, false, true }));
        EXPECT_EQ(gets(c.path), 2);
    }
}

// A dropped line is tried again after 0.7 s and 1.4 s, then the card fails.
TEST_F(ChatCardPeer, ADroppedLineIsRetriedTwiceThenFails)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    ASSERT_TRUE(writeFile(served_.filePath("cat.png"), randomBytes(200'000, 3)));
    const ClientChatMessage message = picture("/cut/cat.png");
    thumbnails_.load(message);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(waitFor([&] { return log_.size() == attempt; })) << log_.join('\n').toStdString();
        EXPECT_EQ(log_.last(),
            QString("[AttachmentCard] thumbnail attempt %1 failed (-1005); retrying").arg(attempt))
            << log_.join('\n').toStdString();
        EXPECT_EQ(thumbnails_.requestCount(), attempt);
        clock_.advance(700ms * attempt - 1ms);
        EXPECT_EQ(thumbnails_.requestCount(), attempt);
        clock_.advance(1ms);
        EXPECT_TRUE(thumbnails_.state(message.id).isLoadingThumbnail);
    }
    ASSERT_TRUE(waitFor([&] { return !thumbnails_.state(message.id).isLoadingThumbnail; }));
    EXPECT_EQ(thumbnails_.requestCount(), 3);
    // Each attempt reached the board.  Qt's HTTP layer may send one of them again by itself, on a new line,
    // when the line it went out on closes before any answer, so the board can count more than three.
    EXPECT_GE(gets("/cut/cat.png"), 3);
    ASSERT_EQ(log_.size(), 3) << log_.join("\n").toStdString()
                              << " loaded: " << thumbnails_.state(message.id).thumbnailData.has_value();
    EXPECT_TRUE(log_.last().startsWith("[AttachmentCard] thumbnail failed: ")) << log_.last().toStdString();
    EXPECT_EQ(thumbnails_.state(message.id), (State { std::nullopt, false, true }));
}

// A board that takes the request and never answers times out (through the scheduler), three times.
TEST_F(ChatCardPeer, AStalledFetchTimesOutAndIsRetried)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    const ClientChatMessage message = picture("/stall");
    thumbnails_.load(message);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(waitFor([&] { return gets("/stall") == attempt; }));
        clock_.advance(5s);
        ASSERT_TRUE(waitFor([&] { return log_.size() == attempt; }));
        if (attempt < 3) {
            EXPECT_EQ(log_.last(),
                QString("[AttachmentCard] thumbnail attempt %1 failed (-1001); retrying").arg(attempt));
            clock_.advance(700ms * attempt);
        }
    }
    EXPECT_TRUE(log_.last().startsWith("[AttachmentCard] thumbnail failed: ")) << log_.last().toStdString();
    EXPECT_EQ(thumbnails_.state(message.id), (State { std::nullopt, false, true }));
    EXPECT_EQ(thumbnails_.requestCount(), 3);
}

// The body is held in memory, so a picture beyond 32 MiB is not taken, whether announced or not; the
// failure is final.
TEST_F(ChatCardPeer, APictureBeyondTheLimitIsAbortedAndNotRetried)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    for (const char* path : { "/big/41943040", "/unannounced/41943040" }) {
        SCOPED_TRACE(path);
        log_.clear();
        const ClientChatMessage message = picture(path);
        EXPECT_EQ(loadToEnd(message), (State { std::nullopt, false, true }));
        EXPECT_EQ(
            log_, QStringList { "[AttachmentCard] thumbnail failed: the picture is larger than 32 MiB" });
        EXPECT_EQ(clock_.pendingCount(), 0u);
        EXPECT_EQ(cache_.totalCost(), 0);
    }
    // Exactly at the limit is still a picture.
    EXPECT_EQ(loadToEnd(picture("/big/33554432")).thumbnailData->size(), 33554432);
}

TEST_F(ChatCardPeer, OnlyWebAddressesAreFetched)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    ClientChatMessage message = picture("/file/cat.png");
    for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/cat.png", "tavren://chat/x" }) {
        log_.clear();
        message.id = QUuid::createUuid();
        message.attachmentURL = QUrl(url);
        EXPECT_EQ(loadToEnd(message), (State { std::nullopt, false, true })) << url;
        EXPECT_EQ(log_, QStringList { "[AttachmentCard] thumbnail failed: not an http or https address" });
    }
    EXPECT_EQ(thumbnails_.requestCount(), 0);
}

// The board's own self-signed certificate is pinned on first use for its thumbnails; the same certificate
// is refused for a picture of another site (Qt's own checks) and for a host that isn't the board's.
TEST_F(ChatCardPeer, FirstUseOnlyForTheBoardsOwnHost)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS";
    const TestTls* tls = testTls();
    ASSERT_NE(tls, nullptr);
    ASSERT_TRUE(startBoard(&tls->board)) << board_.output().toStdString();
    const QByteArray bytes = randomBytes(5000, 9);
    ASSERT_TRUE(writeFile(served_.filePath("cat.png"), bytes));

    EXPECT_EQ(loadToEnd(picture("/file/cat.png")), (State { bytes, false, false }));
    EXPECT_TRUE(log_.isEmpty()) << log_.join('\n').toStdString();

    LinkPreviewPictures pictures("127.0.0.1", &clock_);
    ClientLinkPreview preview { QUuid::createUuid(), "https://example.org/a", {}, {}, {},
        board_.url("127.0.0.1", "/file/cat.png"), {} };
    pictures.load(preview);
    EXPECT_TRUE(pictures.state(preview.id).isLoadingThumbnail);
    ASSERT_TRUE(waitFor([&] { return !pictures.state(preview.id).isLoadingThumbnail; }));
    EXPECT_FALSE(pictures.state(preview.id).thumbnailData);
    EXPECT_TRUE(waitFor([&] { return gets("/file/cat.png") == 1; }));

    const QList<QSslCertificate> chain { tls->board.load() };
    EXPECT_TRUE(manager_.trustDelegate().judge("pictures.test", board_.port(), chain).has_value());
    EXPECT_FALSE(manager_.trustDelegate().judge("127.0.0.1", board_.port(), chain).has_value());
}

TEST_F(ChatCardPeer, LinkPreviewPicturesTakeOnly200WithABodyAndAreNotRetried)
{
    ASSERT_TRUE(startBoard()) << board_.output().toStdString();
    const QByteArray bytes = randomBytes(3000, 4);
    ASSERT_TRUE(writeFile(served_.filePath("site.jpg"), bytes));
    LinkPreviewPictures pictures("127.0.0.1", &clock_);
    QList<LinkPreviewPictures::State> seen;
    const auto load = [&](const QString& path) {
        ClientLinkPreview preview { QUuid::createUuid(), "https://example.org/a", "Title", {}, {},
            board_.url("localhost", path), {} };
        pictures.load(preview);
        EXPECT_TRUE(waitFor([&] { return !pictures.state(preview.id).isLoadingThumbnail; }));
        return pictures.state(preview.id);
    };
    EXPECT_EQ(load("/file/site.jpg").thumbnailData, bytes);
    for (const char* path : { "/status/204", "/empty", "/status/404", "/big/41943040", "/cut/site.jpg" })
        EXPECT_EQ(load(path), LinkPreviewPictures::State {}) << path;
    EXPECT_EQ(clock_.pendingCount(), 0u);
    EXPECT_EQ(gets("/cut/site.jpg"), 1);

    // Redirects pass the same gate: to the board's own host, followed; elsewhere on this computer, or to
    // another scheme, not.
    const auto redirect = [&](const QString& target) {
        return "/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(target));
    };
    EXPECT_EQ(load(redirect(board_.url("127.0.0.1", "/file/site.jpg"))).thumbnailData, bytes);
    EXPECT_EQ(load(redirect(board_.url("localhost", "/file/site.jpg"))), LinkPreviewPictures::State {});
    EXPECT_EQ(load(redirect("file:///etc/passwd")), LinkPreviewPictures::State {});

    // Absent or unusable addresses never start a fetch.
    const int before = pictures.requestCount();
    for (const std::optional<QString>& address : { std::optional<QString>(),
             std::optional<QString>("not a url"), std::optional<QString>("file:///etc/passwd") }) {
        ClientLinkPreview preview { QUuid::createUuid(), "https://example.org", {}, {}, {}, address, {} };
        pictures.load(preview);
        EXPECT_EQ(pictures.state(preview.id), LinkPreviewPictures::State {});
    }
    EXPECT_EQ(pictures.requestCount(), before);
}

} // namespace
} // namespace tavren::test
