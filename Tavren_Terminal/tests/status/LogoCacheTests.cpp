/*
 * Runs the logo cache against a local HTTPS server and checks what it downloads, keeps on disk,
 * refuses and holds back after a failure. A request for a picture returns at once with what the
 * cache has and may start a download, so the tests ask, wait until the key is no longer loading,
 * and ask again. The server's request log shows whether the network was used, and a clock owned by
 * the fixture decides when a held-back key may be tried again. The last two groups need no server:
 * they check how names and URLs are built from board texts and which bytes are accepted as a
 * picture.
 */
#include "status/LogoCache.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"

#include "FakeBoard.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using Shape = LogoCache::Shape;

// Encodes a one-colour picture in memory. A different size or fill gives different bytes and so a
// different digest, which is how the tests make a new version of a logo. With Format_Mono the fill
// is a pixel value of 0 or 1, not a colour.
QByteArray png(int width, int height, QImage::Format format = QImage::Format_ARGB32, QRgb fill = 0xFF0E3A24)
{
    QImage image(width, height, format);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Certificates for the HTTPS peer, made once: the board's own and the one a reinstalled board presents.
struct Certificates {
    // Must stay the first member: the initialisers below write into this folder, and members are
    // initialised in the order of their declaration. The files vanish when the object is
    // destroyed, so it has to outlive the tests that serve them.
    QTemporaryDir dir;
    std::optional<FakeBoard::Certificate> board
        = FakeBoard::makeCertificate(dir.path(), "127.0.0.1", "board");
    std::optional<FakeBoard::Certificate> other
        = FakeBoard::makeCertificate(dir.path(), "127.0.0.1", "other");
};

// Gives each test its own server, trust store, cache folder and clock, while the certificates are
// shared by the whole suite because openssl has to run to make them. Caches are created inside the
// tests and hold pointers into the fixture, so they must be gone before it is.
class LogoCacheTest : public testing::Test {
protected:
    static void SetUpTestSuite() { certificates_ = new Certificates; }
    static void TearDownTestSuite() { delete certificates_; }

    void SetUp() override
    {
        // Checked first because the next line dereferences the certificate. A fatal failure here
        // also keeps the test body from running.
        ASSERT_TRUE(certificates_->board && certificates_->other) << "openssl req failed";
        ASSERT_TRUE(server.start(certificates_->board->certificatePath, certificates_->board->keyPath));
    }

    std::unique_ptr<LogoCache> makeCache()
    {
        // The cache reads the time through this callback, so adding to `now` ages its entries
        // without any waiting. Two caches made in one test share the folder but not their memory,
        // which is how a relaunch is played.
        return std::make_unique<LogoCache>(cacheDir.filePath("Logos"), &trust, [this] { return now; });
    }

    // Asks once, waits for the fetch that started (if one did) to end, then asks again.
    std::optional<QImage> fetch(LogoCache& cache, const QString& id, Shape shape, const QString& digest)
    {
        // The answer of this first call is dropped on purpose, since a picture that has to be
        // downloaded cannot be there yet. After a failed download the second call finds the key
        // held back and so adds no request.
        cache.image(server.host(), server.port(), id, shape, digest);
        const QString key = LogoCache::key(server.host(), id, shape, digest);
        EXPECT_TRUE(FakeBoard::waitUntil([&] { return !cache.isLoading(key); }, 30s));
        return cache.image(server.host(), server.port(), id, shape, digest);
    }

    // The requests the server has logged, once it has logged at least `atLeast`.
    QStringList requests(qsizetype atLeast = 0)
    {
        // A timeout is not reported here: the caller gets the shorter list and its own comparison
        // fails.
        FakeBoard::waitUntil([&] { return server.requests().size() >= atLeast; });
        return server.requests();
    }

    QStringList filesOnDisk() const { return QDir(cacheDir.filePath("Logos")).entryList(QDir::Files); }

    static Certificates* certificates_;
    QTemporaryDir configDir;
    // Order matters from here on: the settings need the path of configDir, and the trust store
    // needs the settings.
    Defaults settings { configDir.filePath("suite.conf") };
    CertificateTrust trust { settings };
    QTemporaryDir cacheDir;
    FakeLogoServer server;
    std::chrono::steady_clock::time_point now {};
};

Certificates* LogoCacheTest::certificates_ = nullptr;

TEST_F(LogoCacheTest, FetchesVerifiesStoresAndThenAnswersFromMemoryAndDisk)
{
    const QByteArray wide = png(64, 16);
    server.putLogo("board", "wide", wide);
    auto cache = makeCache();
    int published = 0;
    QObject::connect(cache.get(), &LogoCache::imageLoaded, [&](const QString&) { ++published; });

    // Starts the download but has nothing to return yet. The fetch that follows joins this
    // download, which is why one signal and one request are expected.
    EXPECT_FALSE(
        cache->image(server.host(), server.port(), "board", Shape::wide, LogoCache::digestName(wide)));
    const std::optional<QImage> fetched = fetch(*cache, "board", Shape::wide, LogoCache::digestName(wide));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->size(), QSize(64, 16));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(requests(1), QStringList { "/logo/board/wide.png" });
    EXPECT_EQ(filesOnDisk(),
        QStringList {
            LogoCache::fileName(server.host(), "board", Shape::wide, LogoCache::digestName(wide)) });

    // A later launch finds the file and never asks the board, not even without a port.
    auto relaunched = makeCache();
    // The new cache starts with empty memory, so without a port the picture can only come from the
    // file.
    EXPECT_TRUE(
        relaunched->image(server.host(), std::nullopt, "board", Shape::wide, LogoCache::digestName(wide)));
    // The condition is never true, so this spends the full 50 ms and gives a stray request time to
    // show up in the log before it is counted.
    FakeBoard::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LogoCacheTest, ANewVersionReplacesTheOldFileOfTheSameLogoOnly)
{
    // Same size, different fill: two versions of one logo that differ in their digest.
    const QByteArray first = png(32, 32), second = png(32, 32, QImage::Format_ARGB32, 0xFF800000);
    const QByteArray game = png(8, 8);
    server.putLogo("board", "square", first);
    server.putLogo("chess", "square", game);
    auto cache = makeCache();
    ASSERT_TRUE(fetch(*cache, "board", Shape::square, LogoCache::digestName(first)));
    ASSERT_TRUE(fetch(*cache, "chess", Shape::square, LogoCache::digestName(game)));
    server.putLogo("board", "square", second);
    ASSERT_TRUE(fetch(*cache, "board", Shape::square, LogoCache::digestName(second)));

    QStringList expected { LogoCache::fileName(
                               server.host(), "board", Shape::square, LogoCache::digestName(second)),
        LogoCache::fileName(server.host(), "chess", Shape::square, LogoCache::digestName(game)) };
    // The folder is listed by name, and these names are hashes whose order cannot be told
    // beforehand.
    expected.sort();
    EXPECT_EQ(filesOnDisk(), expected);
}

TEST_F(LogoCacheTest, AFailedFetchHoldsTheKeyBackForThreeHundredSeconds)
{
    const QByteArray picture = png(16, 16);
    const QByteArray notAPicture("these bytes are no picture");
    // A real picture of noise, which compresses to more than 4 MiB while its size is modest.
    QImage noise(1200, 1000, QImage::Format_ARGB32);
    // The fixed seed gives the same noise on each run. 1200 x 1000 pixels of 4 bytes are 4,800,000
    // bytes, above 4 MiB (4,194,304), and noise hardly compresses.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.bits()), noise.sizeInBytes() / 4);
    QByteArray huge;
    QBuffer hugeBuffer(&huge);
    hugeBuffer.open(QIODevice::WriteOnly);
    noise.save(&hugeBuffer, "PNG");
    ASSERT_GT(huge.size(), LogoCache::maxBodyBytes);
    ASSERT_TRUE(LogoCache::decode(huge)) << "only the size of the body may stop it";
    struct Case {
        const char* name;
        std::function<QString()> setUp; // serves something and returns the digest asked for
    };
    const Case cases[] = {
        { "404", [] { return QStringLiteral("0011223344556677"); } },
        { "wrong digest",
            [&] {
                server.putLogo("g1", "wide", picture);
                return QStringLiteral("0011223344556677");
            } },
        { "no picture",
            [&] {
                server.putLogo("g2", "wide", notAPicture);
                return LogoCache::digestName(notAPicture);
            } },
        { "body over 4 MiB",
            [&] {
                server.putLogo("g3", "wide", huge);
                return LogoCache::digestName(huge);
            } },
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        auto cache = makeCache();
        const QString logo = QStringLiteral("g%1").arg(id);
        const QString digest = c.setUp();
        // The log runs on through all rows, so each row counts from its own start. In the first
        // row it goes from 0 to 1 with the first attempt and to 2 with the retry; the second row
        // then starts at 2. The hold-back does not carry over, because each row has a new cache.
        const qsizetype before = server.requests().size();
        EXPECT_FALSE(fetch(*cache, logo, Shape::wide, digest)) << c.name;
        EXPECT_EQ(requests(before + 1).size(), before + 1) << c.name;
        EXPECT_TRUE(filesOnDisk().isEmpty()) << c.name;

        // The limit itself still counts as held back: at exactly 300 s nothing starts, at 301 s
        // the next request goes out.
        now += 300s;
        EXPECT_FALSE(cache->image(server.host(), server.port(), logo, Shape::wide, digest)) << c.name;
        EXPECT_FALSE(cache->isLoading(LogoCache::key(server.host(), logo, Shape::wide, digest))) << c.name;
        now += 1s;
        EXPECT_FALSE(fetch(*cache, logo, Shape::wide, digest)) << c.name;
        EXPECT_EQ(requests(before + 2).size(), before + 2) << c.name << ": retried after 300 s";
    }
}

TEST_F(LogoCacheTest, ASwappedCertificateIsRefusedAndHeldBack)
{
    const QByteArray first = png(16, 16), second = png(20, 20);
    server.putLogo("board", "wide", first);
    server.putLogo("board", "square", second);
    auto cache = makeCache();
    // The first contact has to succeed, because only a certificate that is already pinned can be
    // contradicted by the swap below.
    ASSERT_TRUE(fetch(*cache, "board", Shape::wide, LogoCache::digestName(first))); // pins the certificate

    ASSERT_TRUE(server.swapCertificate(certificates_->other->certificatePath, certificates_->other->keyPath));
    // Another shape with another digest is neither in memory nor on disk, so the cache has to
    // connect again and meets the new certificate.
    EXPECT_FALSE(fetch(*cache, "board", Shape::square, LogoCache::digestName(second)));
    EXPECT_TRUE(trust.refusal(server.host()).has_value());
    const QString key = LogoCache::key(server.host(), "board", Shape::square, LogoCache::digestName(second));
    now += 300s;
    cache->image(server.host(), server.port(), "board", Shape::square, LogoCache::digestName(second));
    EXPECT_FALSE(cache->isLoading(key));
    now += 1s;
    cache->image(server.host(), server.port(), "board", Shape::square, LogoCache::digestName(second));
    // Checked right after the call, with no wait between, so the new attempt is seen while it is
    // still under way.
    EXPECT_TRUE(cache->isLoading(key));
}

TEST_F(LogoCacheTest, NothingIsFetchedWithoutADigestOrAPortAndOnceWhileLoading)
{
    const QByteArray picture = png(16, 16);
    server.putLogo("chess", "square", picture);
    auto cache = makeCache();
    const QString digest = LogoCache::digestName(picture);
    // A missing digest, an empty digest and a missing port each leave nothing to ask for. The
    // comparison of the whole log at the end also proves that none of these calls sent a request.
    EXPECT_FALSE(cache->image(server.host(), server.port(), "chess", Shape::square, std::nullopt));
    EXPECT_FALSE(cache->image(server.host(), server.port(), "chess", Shape::square, QString()));
    EXPECT_FALSE(cache->image(server.host(), std::nullopt, "chess", Shape::square, digest));
    EXPECT_FALSE(cache->isLoading(LogoCache::key(server.host(), "chess", Shape::square, digest)));

    cache->image(server.host(), server.port(), "chess", Shape::square, digest);
    // Asked again before the first download can finish; the call inside fetch makes it three, and
    // still one request may go out.
    cache->image(server.host(), server.port(), "chess", Shape::square, digest);
    EXPECT_TRUE(fetch(*cache, "chess", Shape::square, digest));
    FakeBoard::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.requests(), QStringList { "/logo/chess/square.png" });
}

TEST(LogoCacheNames, DigestUrlAndFileNamesKeepBoardTextsInTheirPlace)
{
    // The first 8 bytes of the SHA-256 of "abc", written as 16 hex digits.
    EXPECT_EQ(LogoCache::digestName(QByteArrayView("abc")), "ba7816bf8f01cfea");
    EXPECT_EQ(LogoCache::key("bbs.example", "chess", Shape::wide, "00ff"), "bbs.example-chess-wide-00ff");

    struct Case {
        const char* host;
        int port;
        const char* id;
        std::optional<QString> url;
    };
    // The slashes, question mark, equals sign and hash of an id are percent-encoded, so the id
    // stays one path segment. Encoding leaves dots alone, so ".." would still climb a level and
    // gets no URL at all. Ports 0 and 65536 lie just outside the valid range of 1 to 65535.
    const Case cases[] = {
        { "bbs.example", 2302, "board", "https://bbs.example:2302/logo/board/wide.png" },
        { "::1", 443, "chess", "https://[::1]:443/logo/chess/wide.png" },
        { "bbs.example", 2302, "../../admin?x=1#y",
            "https://bbs.example:2302/logo/..%2F..%2Fadmin%3Fx%3D1%23y/wide.png" },
        { "bbs.example", 2302, "..", std::nullopt },
        { "bbs.example", 2302, "", std::nullopt },
        { "bbs.example", 0, "chess", std::nullopt },
        { "bbs.example", 65536, "chess", std::nullopt },
        { "bad host/", 2302, "chess", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = LogoCache::logoUrl(c.host, c.port, c.id, Shape::wide);
        EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.url)
            << c.id;
    }

    // Whatever the host, id and digest contain, the name is two blocks of 64 hex digits, so no
    // slash or dot from a board can lead out of the cache folder.
    const QString name = LogoCache::fileName("../etc", "a/b", Shape::square, "../../x");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}-[0-9a-f]{64}\\.png$").match(name).hasMatch())
        << name.toStdString();
}

TEST(LogoCacheDecoding, APictureThatClaimsTooManyPixelsIsNeverDecoded)
{
    EXPECT_TRUE(LogoCache::decode(png(64, 64)));
    // 5000 x 4000 is 20,000,000 pixels, but at one bit each only 2,500,000 bytes even before
    // compression. The body is therefore small, and the pixel count is what has to stop it.
    EXPECT_FALSE(LogoCache::decode(png(5000, 4000, QImage::Format_Mono, 0)));
    EXPECT_FALSE(LogoCache::decode("GIF89a but not really"));
}

} // namespace
} // namespace tavren
