/*
 * Runs sealed pushes through the service against in-memory secret stores and checks the shown
 * content, the stored counts and seen ids, the log lines and the number of keyring searches. The
 * fixture installs its stores before each test and withdraws them afterwards, so a test must add
 * its boards before it processes a push. A store that can hang holds the work in a keyring call
 * while the expiry is tried. The tests without the fixture cover the request form, the sealed
 * box's format and the choice of sound.
 */
#include "pushservice/NotificationService.h"
#include "pushservice/PushPresenter.h"

#include "PushSealing.h"
#include "notifications/PushBox.h"
#include "notifications/PushStore.h"
#include "platform/InMemorySecretStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <condition_variable>
#include <syslog.h>
#include <thread>

namespace tavren {
namespace {

using namespace Qt::StringLiterals;

const QUuid lantern = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid harbor = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
// The same UUID as lantern, in the upper-case form that threads and user info are expected to
// carry.
const QString lanternText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
// Two different 32-byte keys, so that a box sealed for one board must fail to open with the
// other's.
const QByteArray lanternKey(32, '\x11');
const QByteArray harborKey(32, '\x22');

// Counts the searches that reach the keyring; `hang` holds every search until released.
class CountingStore final : public SecretStore {
public:
    SecretLookup find(const SecretQuery& query) override { return inner.find(query); }
    SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) override
    {
        return inner.update(query, attributes);
    }
    SecretStatus add(const SecretItem& item) override { return inner.add(item); }
    SecretStatus remove(const SecretQuery& query) override { return inner.remove(query); }
    // Counted as well, so that a change from searching to listing could not slip past the
    // one-search test.
    SecretListing list() override
    {
        ++searches;
        return inner.list();
    }
    SecretListing searchWithoutUnlocking(const SecretQuery& query) override
    {
        ++searches;
        std::unique_lock lock(mutex);
        // Set under the mutex before the wait, so a test can wait until a search is really held up
        // instead of relying on timing.
        entered = true;
        changed.notify_all();
        // Passes straight through while hang is false, which is the case in all tests but the
        // watchdog's.
        changed.wait(lock, [this] { return !hang; });
        return inner.searchWithoutUnlocking(query);
    }

    InMemorySecretStore inner;
    // Atomic because the count may be raised on another thread than the one that reads it.
    std::atomic<int> searches = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool hang = false;
    bool entered = false;
};

struct LogLine {
    int priority;
    QString text;
};

class NotificationServiceTest : public testing::Test {
protected:
    void SetUp() override { SecretStore::replaceForTesting(&store_, &legacy_); }
    // The stores are members of the fixture and go away with it, so their addresses are withdrawn
    // first.
    void TearDown() override { SecretStore::replaceForTesting(nullptr, nullptr); }

    // The sink takes a lock because the watchdog test logs from two threads. It refers to the
    // fixture, so a service built on it must not outlive the test.
    PushLog log()
    {
        return PushLog([this](int priority, const QString& text) {
            std::lock_guard lock(logMutex_);
            lines_.push_back({ priority, text });
        });
    }
    // Returns a copy made under the lock, which the caller can inspect while logging goes on.
    std::vector<LogLine> lines()
    {
        std::lock_guard lock(logMutex_);
        return lines_;
    }

    static void addBoard(
        const QUuid& favorite, const QString& handle, const QByteArray& key, const QString& name)
    {
        PushStore::save({ handle, QString::fromLatin1(key.toBase64()), favorite, name, std::nullopt });
    }
    // The fixed 12 bytes let the same key and plaintext seal to the same text on each run.
    static QString seal(const QByteArray& key, const QByteArray& plaintext)
    {
        return QString::fromLatin1(PushBox::seal(key, QByteArray(12, '\x05'), plaintext)->toBase64());
    }
    // The placeholder's values differ from what the tests expect after a rewrite: badge 1 shows
    // that no count was applied, and sound "default" shows whether the stored choice replaced it.
    static PushContent request(const QString& handle, const QString& ciphertext)
    {
        return PushContent(QJsonObject {
            { "title", "New message" },
            { "body", "You have a new message" },
            { "sound", "default" },
            { "badge", 1 },
            { "userInfo", QJsonObject { { "h", handle }, { "c", ciphertext } } },
        });
    }
    // Uses a new service for each push, so pushes in one test affect each other only through the
    // store.
    PushContent process(const PushContent& in)
    {
        NotificationService service(log());
        return service.process(in);
    }

    CountingStore store_;
    InMemorySecretStore legacy_;
    std::mutex logMutex_;
    std::vector<LogLine> lines_;
};

TEST_F(NotificationServiceTest, BuildsTitleThreadAndUserInfoFromThePayload)
{
    // The payloads are raw JSON, which lets a case give a key the wrong type or a number outside
    // the 64-bit range. The board's name appears in the title only where twoBoards is set.
    const struct {
        const char* what;
        QByteArray payload;
        bool twoBoards;
        QString boardName;
        QString title;
        QString thread;
        QJsonObject userInfo;
    } cases[] = {
        { "room message, one board", R"({"from":"alice","room":"lobby","body":"hi"})", false, "Lantern BBS",
            "alice in #lobby", lanternText + "/#lobby",
            { { "favorite", lanternText }, { "room", "lobby" } } },
        { "two boards drop a final \" BBS\"", R"({"from":"alice","room":"lobby"})", true, "Lantern BBS",
            "alice in #lobby \u00B7 Lantern", lanternText + "/#lobby",
            { { "favorite", lanternText }, { "room", "lobby" } } },
        { "the trim is case-sensitive", R"({"from":"alice","room":"lobby"})", true, "Lantern bbs",
            "alice in #lobby \u00B7 Lantern bbs", lanternText + "/#lobby",
            { { "favorite", lanternText }, { "room", "lobby" } } },
        { "direct message", R"({"from":"bob","dm":true,"room":"ignored"})", false, "Lantern", "bob",
            lanternText + "/@bob", { { "favorite", lanternText }, { "dm", "bob" } } },
        { "no room", R"({"from":"carol"})", false, "Lantern", "carol in #", lanternText + "/#",
            { { "favorite", lanternText } } },
        { "dm as text is a room message", R"({"from":"dave","dm":"yes","room":"x"})", false, "Lantern",
            "dave in #x", lanternText + "/#x", { { "favorite", lanternText }, { "room", "x" } } },
        { "a numeric id becomes pushID", R"({"from":"e","room":"r","id":41})", false, "Lantern", "e in #r",
            lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" }, { "pushID", 41 } } },
        { "a fractional id is absent", R"({"from":"e","room":"r","id":41.5})", false, "Lantern", "e in #r",
            lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" } } },
        { "an id beyond 64 bits is absent", R"({"from":"e","room":"r","id":1e300})", false, "Lantern",
            "e in #r", lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" } } },
        { "the largest id stays exact", R"({"from":"e","room":"r","id":9223372036854775807})", false,
            "Lantern", "e in #r", lanternText + "/#r",
            { { "favorite", lanternText }, { "room", "r" },
                { "pushID", std::numeric_limits<qint64>::max() } } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Without this, Harbor from an earlier two-board case would remain and add a board suffix
        // to the titles that follow.
        store_.inner.clear();
        addBoard(lantern, "h-lantern", lanternKey, each.boardName);
        if (each.twoBoards)
            addBoard(harbor, "h-harbor", harborKey, "Harbor");
        // The push is always sealed for Lantern; Harbor only raises the number of boards.
        const PushContent shown = process(request("h-lantern", seal(lanternKey, each.payload)));
        EXPECT_EQ(shown.title(), each.title);
        EXPECT_EQ(shown.threadIdentifier(), each.thread);
        EXPECT_EQ(shown.userInfo(), each.userInfo);
    }
}

TEST_F(NotificationServiceTest, EveryFailureShowsThePlaceholderUnchangedWithItsLogLine)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern BBS");
    addBoard(harbor, "h-harbor", harborKey, "Harbor");
    QByteArray flipped = *PushBox::seal(lanternKey, QByteArray(12, '\x05'), R"({"from":"a"})");
    // Changes a single bit of the last byte, which belongs to the tag, so the ciphertext is intact
    // but authentication has to fail.
    flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 1);
    // The cases cover the ways to fail in order: parts missing or of the wrong type, a handle
    // without a board, then boxes that do not open. 27 bytes is one short of the smallest box. The
    // JSON array decrypts but is not an object, and is logged as a failed decryption too.
    const struct {
        const char* what;
        PushContent in;
        QString line;
    } cases[] = {
        { "no ciphertext", PushContent(QJsonObject { { "userInfo", QJsonObject { { "h", "h-lantern" } } } }),
            "[extension] push has no handle or ciphertext" },
        { "a handle that is a number",
            PushContent(QJsonObject { { "userInfo", QJsonObject { { "h", 5 }, { "c", "AAAA" } } } }),
            "[extension] push has no handle or ciphertext" },
        { "unknown handle", request("h-nobody", seal(lanternKey, "{}")),
            "[extension] push not opened: no board for handle (2 boards)" },
        { "wrong key", request("h-lantern", seal(harborKey, R"({"from":"a"})")),
            "[extension] push not opened: doesn't decrypt (2 boards)" },
        { "flipped tag byte", request("h-lantern", QString::fromLatin1(flipped.toBase64())),
            "[extension] push not opened: doesn't decrypt (2 boards)" },
        { "27 bytes", request("h-lantern", QString::fromLatin1(QByteArray(27, 'x').toBase64())),
            "[extension] push not opened: doesn't decrypt (2 boards)" },
        { "not Base64", request("h-lantern", "@@not base64@@"),
            "[extension] push not opened: doesn't decrypt (2 boards)" },
        { "a JSON array", request("h-lantern", seal(lanternKey, R"(["from","a"])")),
            "[extension] push not opened: doesn't decrypt (2 boards)" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Cleared without the lock, as no other thread is logging at this point.
        lines_.clear();
        // Compares the whole content, so the handle and ciphertext in the user info must be
        // untouched too.
        EXPECT_EQ(process(each.in), each.in);
        const std::vector<LogLine> logged = lines();
        // Exactly two lines: the receipt, then the reason.
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0].text, "[extension] push received");
        EXPECT_EQ(logged[0].priority, LOG_NOTICE);
        EXPECT_EQ(logged[1].text, each.line);
        EXPECT_EQ(logged[1].priority, LOG_ERR);
    }
}

TEST_F(NotificationServiceTest, OnePushSearchesTheKeyringOnce)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern BBS");
    addBoard(harbor, "h-harbor", harborKey, "Harbor");
    // The unknown handle takes the failure path, which looks for the board a second time and must
    // do so in the list already read.
    for (const QString& handle : { QStringLiteral("h-lantern"), QStringLiteral("h-nobody") }) {
        // Reset after the boards are added, so that only the push is counted. The payload carries
        // an unread count and an id, so on the successful path storing and summing them must not
        // search either.
        store_.searches = 0;
        process(request(handle, seal(lanternKey, R"({"from":"a","room":"r","unread":2,"id":3})")));
        EXPECT_EQ(store_.searches, 1) << handle.toStdString();
    }
}

TEST_F(NotificationServiceTest, ALockedKeyringHasNoBoards)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern BBS");
    // Locked after the board was saved: the board exists but can't be seen, so the log reports 0
    // boards and an unknown handle rather than a failed decryption.
    store_.inner.setLocked(true);
    const PushContent in = request("h-lantern", seal(lanternKey, R"({"from":"a"})"));
    EXPECT_EQ(process(in), in);
    EXPECT_EQ(lines().back().text, "[extension] push not opened: no board for handle (0 boards)");
}

TEST_F(NotificationServiceTest, TheBadgeSumsEveryBoardAndOnlyAnIntegerUnreadCounts)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern");
    // Harbor has a count but is not registered as a board here; its 4 is still summed with the
    // push's 3, giving 7.
    PushStore::setUnread(4, harbor);
    const PushContent shown = process(request("h-lantern", seal(lanternKey, R"({"from":"a","unread":3})")));
    EXPECT_EQ(shown.badge(), 7);
    EXPECT_EQ(PushStore::unreadCounts(), (QHash<QUuid, qint64> { { lantern, 3 }, { harbor, 4 } }));

    // A string, a fraction and a number beyond 64 bits: each has to leave both the placeholder's
    // badge and the 3 stored above as they are.
    for (const QByteArray& unread : { QByteArray(R"("5")"), QByteArray("2.5"), QByteArray("1e300") }) {
        SCOPED_TRACE(unread.constData());
        // The value is spliced in as raw JSON, so the quotes around 5 make it a string.
        const PushContent kept
            = process(request("h-lantern", seal(lanternKey, R"({"from":"a","unread":)" + unread + "}")));
        EXPECT_EQ(kept.badge(), 1); // the placeholder's
        EXPECT_EQ(PushStore::unreadCounts().value(lantern), 3);
    }
}

// A board's count is clamped to 0…99,999 before it is stored or summed, whatever it says.
TEST_F(NotificationServiceTest, CountsAreClampedBeforeTheyAreStoredOrSummed)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern");
    // The extremes show that clamping comes before the sum, which could otherwise overflow; 99999
    // and 100000 sit on either side of the upper limit.
    const struct {
        const char* unread;
        qint64 stored;
    } cases[] = {
        { "-9223372036854775807", 0 },
        { "-1", 0 },
        { "9223372036854775807", 99'999 },
        { "100000", 99'999 },
        { "99999", 99'999 },
        { "0", 0 },
        { "42", 42 },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.unread);
        // Drops the counts of the previous case, so that each case starts with none stored.
        PushStore::remove(QStringLiteral("unread"));
        // The largest integer is stored as 99,999, so a push with 42 has to show 42 + 99,999 =
        // 100,041.
        PushStore::setUnread(std::numeric_limits<qint64>::max(), harbor);
        const PushContent shown = process(request(
            "h-lantern", seal(lanternKey, QByteArray(R"({"from":"a","unread":)") + each.unread + "}")));
        EXPECT_EQ(PushStore::unreadCounts(),
            (QHash<QUuid, qint64> { { lantern, each.stored }, { harbor, 99'999 } }));
        EXPECT_EQ(shown.badge(), each.stored + 99'999);
    }
    // A count some older writer stored unclamped reads back clamped.
    PushStore::write(
        "unread", R"({")" + harbor.toString(QUuid::WithoutBraces).toUpper().toUtf8() + R"(":-5})");
    // The -5 was written straight into the store, past setUnread, so it is the reading side that
    // turns it into 0.
    EXPECT_EQ(PushStore::unreadCounts().value(harbor), 0);
}

TEST_F(NotificationServiceTest, ControlAndBidiCharactersNeverReachTheNotification)
{
    // The board's name carries an override and a bell character itself; the expected " · Lantern"
    // shows that the suffix is filtered too.
    addBoard(lantern, "h-lantern", lanternKey, "Lantern\u202E\u0007");
    addBoard(harbor, "h-harbor", harborKey, "Harbor");
    // In "one\ntwo\r\tthree" the line feed gives one space and the carriage return and tab give
    // two, while U+0085 and U+007F vanish. Of the escape sequence only the escape character goes,
    // so "[31m" stays as plain text.
    const struct {
        const char* what;
        QString from;
        QString body;
        QString title;
        QString shownBody;
    } cases[] = {
        { "an override turning the words round", u"mallory\u202E"_s, u"pay \u202Etnuocca\u202C now"_s,
            u"mallory in #r · Lantern"_s, u"pay tnuocca now"_s },
        { "isolates and embeddings", u"\u2066a\u2069\u202Ab\u202B"_s, u"\u2067x\u2068y"_s,
            u"ab in #r · Lantern"_s, u"xy"_s },
        { "control characters and line breaks", u"a\u0000\u001B[31mb"_s, u"one\ntwo\r\tthree\u0085\u007F"_s,
            u"a[31mb in #r · Lantern"_s, u"one two  three"_s },
        { "right-to-left text and its marks stay", u"\u05D0\u200F"_s, u"\u05E9\u05DC\u05D5\u05DD"_s,
            u"\u05D0\u200F in #r · Lantern"_s, u"\u05E9\u05DC\u05D5\u05DD"_s },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Built through QJsonDocument, which escapes control characters as JSON requires.
        const QJsonObject payload { { "from", each.from }, { "room", "r" }, { "body", each.body } };
        const PushContent shown = process(
            request("h-lantern", seal(lanternKey, QJsonDocument(payload).toJson(QJsonDocument::Compact))));
        EXPECT_EQ(shown.title(), each.title);
        EXPECT_EQ(shown.body(), each.shownBody);
        // The thread and the conversation the click opens keep the sender's name as it came.
        EXPECT_TRUE(shown.threadIdentifier().endsWith("/#r"));
    }
}

TEST_F(NotificationServiceTest, TheSeenIdOnlyRises)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern");
    // With 50 already seen, a push with id 41 still carries its own id in the user info but must
    // not lower the stored one; 51 raises it.
    PushStore::markSeen(50, lantern);
    const PushContent shown = process(request("h-lantern", seal(lanternKey, R"({"from":"a","id":41})")));
    EXPECT_EQ(shown.userInfo().value("pushID").toInteger(), 41);
    EXPECT_EQ(PushStore::lastSeen(lantern), 50);
    process(request("h-lantern", seal(lanternKey, R"({"from":"a","id":51})")));
    EXPECT_EQ(PushStore::lastSeen(lantern), 51);
}

TEST_F(NotificationServiceTest, TheSoundItemReplacesThePlaceholdersSound)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern");
    // With no stored choice the result is "wing-flap", although the placeholder asks for
    // "default". The choice "none" must come out as an explicit null.
    const struct {
        std::optional<QByteArray> item;
        QJsonValue sound;
    } cases[] = {
        { std::nullopt, "wing-flap" },
        { "none", QJsonValue::Null },
        { "default", "default" },
        { "chime", "chime" },
    };
    for (const auto& each : cases) {
        // Removed before each case, so the first one really runs without a stored choice.
        PushStore::remove(QStringLiteral("sound"));
        if (each.item)
            PushStore::setSoundName(QString::fromUtf8(*each.item));
        const PushContent shown = process(request("h-lantern", seal(lanternKey, R"({"from":"a"})")));
        // Reads the raw JSON, because sound() answers nothing both for null and for a missing key
        // and could not tell them apart.
        EXPECT_EQ(shown.json().value("sound"), each.sound) << each.item.value_or("<none>").constData();
    }
}

TEST_F(NotificationServiceTest, TheLogNamesTheBoardButNeverWhatThePushSaid)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern BBS");
    addBoard(harbor, "h-harbor", harborKey, "Harbor");
    // Sender, room and body all contain "secret", so one search of each log line covers the three.
    process(request("h-lantern",
        seal(lanternKey, R"({"from":"secret-sender","room":"secret-room","body":"secret-body"})")));
    const std::vector<LogLine> logged = lines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].text, "[extension] push shown for Lantern BBS");
    EXPECT_EQ(logged[1].priority, LOG_NOTICE);
    for (const LogLine& line : logged)
        EXPECT_FALSE(line.text.contains("secret")) << line.text.toStdString();
}

TEST_F(NotificationServiceTest, TheWatchdogShowsThePlaceholderOnceWhileTheKeyringHangs)
{
    addBoard(lantern, "h-lantern", lanternKey, "Lantern");
    // Set before the work thread starts, so it needs no lock here.
    store_.hang = true;
    NotificationService service(log());
    std::vector<PushContent> delivered;
    const PushContent in = request("h-lantern", seal(lanternKey, R"({"from":"a","room":"r"})"));
    // This thread stands in for the program's main thread, stuck in the keyring, while the test's
    // own thread plays the watchdog.
    std::thread work(
        [&] { service.didReceive(in, [&](const PushContent& content) { delivered.push_back(content); }); });
    {
        std::unique_lock lock(store_.mutex);
        // Without this wait the expiry could come before the request was stored, and would then
        // deliver nothing.
        store_.changed.wait(lock, [this] { return store_.entered; });
    }
    service.timeWillExpire();
    // Read without a lock: the expiry called the handler on this very thread, and the work thread
    // is still held in its search.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front(), in);
    {
        std::lock_guard lock(store_.mutex);
        // Changed under the mutex, so the waiting search can't miss it between testing its
        // condition and going to sleep.
        store_.hang = false;
    }
    store_.changed.notify_all();
    // Joined before the second check, so the push has been opened and its late delivery dropped by
    // then; the count must still be 1.
    work.join();
    EXPECT_EQ(delivered.size(), 1u);
    // Index 0 is the receipt, logged before the keyring is searched, and the expiry comes next
    // because the search was still held.
    EXPECT_EQ(lines().at(1).text, "[extension] time expired; showing the placeholder");
    EXPECT_EQ(lines().at(1).priority, LOG_ERR);
}

TEST_F(NotificationServiceTest, ExpiryBeforeARequestDeliversNothing)
{
    // With no handler stored, hasDelivered must stay false: the program's watchdog callback ends
    // the process only when it is true, and nothing has been printed yet.
    NotificationService service(log());
    service.timeWillExpire();
    EXPECT_FALSE(service.hasDelivered());
}

TEST(PushRequestForm, OnlyAnObjectWithAContentObjectIsARequest)
{
    // In turn: no bytes, an array, a "content" of the wrong type, no "content" at all, and an
    // object cut off before its last brace.
    for (const QByteArray& bad : { QByteArray(""), QByteArray("[]"), QByteArray(R"({"content":[]})"),
             QByteArray(R"({"title":"x"})"), QByteArray("{\"content\":{}") }) {
        EXPECT_FALSE(PushContent::parseRequest(bad)) << bad.constData();
    }
    const auto good = PushContent::parseRequest(R"({"content":{"title":"t","extra":1}})");
    ASSERT_TRUE(good);
    // "extra" passes through although the service has no use for it, and comes first because
    // QJsonObject keeps its keys sorted.
    EXPECT_EQ(good->encodedRequest(), R"({"content":{"extra":1,"title":"t"}})");
}

TEST(PushBoxPeer, OpensWhatPythonsCryptographySealed)
{
    const QString key = QString::fromLatin1(lanternKey.toBase64());
    // Sealing with another implementation checks the box's format itself; a round trip through
    // PushBox alone would also pass if both directions shared a mistake.
    const QString sealed = testing_push::sealWithPython(key, R"({"from":"peer"})");
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_EQ(PushBox::open(lanternKey, QByteArray::fromBase64(sealed.toLatin1())), R"({"from":"peer"})");
    // A key one byte short is refused, even though the box is valid.
    EXPECT_FALSE(PushBox::open(lanternKey.left(31), QByteArray::fromBase64(sealed.toLatin1())));
    // An empty message is 28 bytes: the smallest box.
    const std::optional<QByteArray> empty = PushBox::seal(lanternKey, QByteArray(12, '\0'), {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 28);
    // An opened empty message is an empty byte array, which is different from the nothing that a
    // failure returns.
    EXPECT_EQ(PushBox::open(lanternKey, *empty), QByteArray());
}

TEST(PushPresenterSound, OurSoundsPlayFromTheirFilesElseTheSystemSound)
{
    QTemporaryDir folder;
    QFile wav(folder.path() + "/wing-flap.wav");
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // The content does not matter, because the look-up only asks whether a file of that name
    // exists.
    wav.write("RIFF");
    wav.close();
    // The connection is not connected to a bus, which is enough here because choosing a sound does
    // not use it.
    const PushPresenter presenter(QDBusConnection(QString()), { folder.path() });
    const auto soundOf = [&](const QJsonValue& sound) {
        return presenter.soundOf(PushContent(QJsonObject { { "sound", sound } }));
    };
    EXPECT_EQ(soundOf("wing-flap"), (NotificationSound { false, "wing-flap" }));
    EXPECT_EQ(soundOf("chime"), (NotificationSound { true, {} }));
    // The slash alone rules this name out before a folder is searched, so it falls back to the
    // system's sound like the unknown "chime".
    EXPECT_EQ(soundOf("../wing-flap"), (NotificationSound { true, {} }));
    EXPECT_EQ(soundOf("default"), (NotificationSound { true, {} }));
    // Null means silence and must not be turned into the system's sound.
    EXPECT_EQ(soundOf(QJsonValue::Null), std::nullopt);
    EXPECT_EQ(presenter.soundFile({ false, "wing-flap" }), wav.fileName());
}

} // namespace
} // namespace tavren
