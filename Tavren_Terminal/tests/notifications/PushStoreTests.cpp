/*
 * Checks how push data is kept as items in a secret store: the bytes of its records, the rules for
 * unread counts, seen ids and sound names, and removal. PushStore's functions take no store
 * argument, so the fixture installs in-memory ones through SecretStore before each test and takes
 * them out afterwards. Tests write through one function and read back either decoded or as raw
 * bytes, which pins the stored form as well as the result. The format and sound tests need no
 * store and run without the fixture.
 */
#include "notifications/PushStore.h"
#include "platform/InMemorySecretStore.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

const QUuid board = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid other = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

// Counts the writes that reach the store.
class CountingStore final : public SecretStore {
public:
    // Lookups, removals and listings pass through uncounted; only update and add raise the
    // counter, whether or not the inner store accepts them.
    SecretLookup find(const SecretQuery& query) override { return inner.find(query); }
    SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) override
    {
        ++writes;
        return inner.update(query, attributes);
    }
    SecretStatus add(const SecretItem& item) override
    {
        ++writes;
        return inner.add(item);
    }
    SecretStatus remove(const SecretQuery& query) override { return inner.remove(query); }
    SecretListing list() override { return inner.list(); }
    SecretListing searchWithoutUnlocking(const SecretQuery& query) override
    {
        return inner.searchWithoutUnlocking(query);
    }

    InMemorySecretStore inner;
    int writes = 0;
};

class PushStoreTest : public testing::Test {
protected:
    // The store gets plain pointers to the fixture's members, so TearDown must clear them before
    // those members are destroyed.
    void SetUp() override { SecretStore::replaceForTesting(&store_, &legacy_); }
    void TearDown() override { SecretStore::replaceForTesting(nullptr, nullptr); }

    // The marker keeps an absent item distinct from one that holds empty bytes.
    QByteArray raw(const QString& account) { return PushStore::read(account).value_or("<none>"); }

    CountingStore store_;
    InMemorySecretStore legacy_;
};

TEST(PushStoreFormats, SeenIdsAreSignedDecimalsOnly)
{
    const struct {
        QByteArray bytes;
        std::optional<qint64> seen;
    } cases[] = {
        { "12", 12 },
        { "+12", 12 },
        { "-3", -3 },
        { "12a", std::nullopt },
        { " 12", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "9223372036854775807", std::numeric_limits<qint64>::max() },
    };
    // The whole text must be a number: "12a" is refused rather than read as 12, and a leading
    // space is not skipped. The largest 64-bit value still parses, while a number beyond the range
    // gives nothing instead of wrapping or being clamped.
    for (const auto& each : cases)
        EXPECT_EQ(PushStore::parseSeen(each.bytes), each.seen) << each.bytes.constData();
}

TEST(PushStoreFormats, RecordsEncodeWithTheirKeysOnly)
{
    // An absent user leaves its key out rather than writing null. The keys come out in
    // alphabetical order and the UUID in upper case without braces, whatever the order of the
    // fields here.
    const PushStore::Board withoutUser { "h1", "a2V5", board, "Retro BBS", std::nullopt };
    EXPECT_EQ(withoutUser.encoded(),
        QByteArray(R"({"favorite":"0F8FAD5B-D9CB-469F-A165-70867728950E","handle":"h1","key":"a2V5",)"
                   R"("name":"Retro BBS"})"));
    EXPECT_EQ(PushStore::Board::decode(withoutUser.encoded()), withoutUser);
    PushStore::Board withUser = withoutUser;
    withUser.user = "Alice";
    EXPECT_EQ(PushStore::Board::decode(withUser.encoded()), withUser);

    // Every key but "user" is required, and each must hold text.
    for (const QByteArray& bad : { QByteArray(R"({"handle":"h","key":"k","name":"n"})"),
             QByteArray(R"({"handle":"h","key":"k","favorite":"not-a-uuid","name":"n"})"),
             QByteArray(
                 R"({"handle":1,"key":"k","favorite":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"n"})"),
             QByteArray("[]"), QByteArray("{") })
        EXPECT_FALSE(PushStore::Board::decode(bad)) << bad.constData();

    const PushStore::Device device { "dev", "s3cret", "00ff", "production" };
    EXPECT_EQ(device.encoded(),
        QByteArray(R"({"environment":"production","id":"dev","secret":"s3cret","token":"00ff"})"));
    EXPECT_EQ(PushStore::Device::decode(device.encoded()), device);
    // The environment is missing, and a device without it is refused as a whole.
    EXPECT_FALSE(PushStore::Device::decode(R"({"id":"dev","secret":"s","token":"t"})"));
}

TEST_F(PushStoreTest, UnreadKeepsUuidKeysAndZeroCounts)
{
    PushStore::write("unread", QByteArray(R"({"not-a-board":4,"0F8FAD5B-D9CB-469F-A165-70867728950E":2})"));
    EXPECT_EQ(PushStore::unreadCounts(), (QHash<QUuid, qint64> { { board, 2 } }));

    // A zero is stored as an entry, not taken as a removal. The change starts from the filtered
    // map, so rewriting it also drops "not-a-board" from the stored bytes.
    PushStore::setUnread(0, other);
    EXPECT_EQ(raw("unread"),
        QByteArray(R"({"0F8FAD5B-D9CB-469F-A165-70867728950E":2,"7C9E6679-7425-40DE-944B-E07FC1F90AE7":0})"));

    // Values that are not integers spoil the map; what cannot be read is empty, not an error.
    for (const QByteArray& bad : { QByteArray(R"({"0F8FAD5B-D9CB-469F-A165-70867728950E":"2"})"),
             QByteArray(R"({"0F8FAD5B-D9CB-469F-A165-70867728950E":2.5})"), QByteArray("[1]"),
             QByteArray("x") }) {
        PushStore::write("unread", bad);
        EXPECT_TRUE(PushStore::unreadCounts().isEmpty()) << bad.constData();
    }
    // Two spellings of one board do not stop the reader.
    PushStore::write("unread",
        QByteArray(R"({"0F8FAD5B-D9CB-469F-A165-70867728950E":1,"0f8fad5b-d9cb-469f-a165-70867728950e":9})"));
    // Both spellings parse to the same QUuid, so one entry remains. Only the size is checked:
    // which of the counts 1 and 9 wins is left open.
    EXPECT_EQ(PushStore::unreadCounts().size(), 1);
}

TEST_F(PushStoreTest, SeenOnlyRisesAndSoundIsWrittenOnlyWhenItChanges)
{
    EXPECT_EQ(PushStore::lastSeen(board), 0);
    PushStore::markSeen(9, board);
    // 7 is below the stored 9, so the late, lower id changes nothing; the 10 further down does.
    PushStore::markSeen(7, board);
    EXPECT_EQ(raw("seen-0F8FAD5B-D9CB-469F-A165-70867728950E"), QByteArray("9"));
    PushStore::markSeen(10, board);
    EXPECT_EQ(PushStore::lastSeen(board), 10);

    PushStore::setSoundName("wing-flap");
    // Compared with a snapshot, because the first setSoundName has already raised the counter.
    const int before = store_.writes;
    PushStore::setSoundName("wing-flap");
    EXPECT_EQ(store_.writes, before) << "the same name is not written again";
    PushStore::setSoundName("none");
    EXPECT_EQ(raw("sound"), QByteArray("none"));
}

TEST_F(PushStoreTest, AbsentBytesLeaveTheItemAndRemovalTakesOneOrAll)
{
    PushStore::write("device", QByteArray("old"));
    PushStore::write("device", std::nullopt);
    EXPECT_EQ(raw("device"), QByteArray("old"));
    PushStore::save({ "h", "k", board, "One", std::nullopt });
    PushStore::save({ "h2", "k2", other, "Two", QString("bob") });
    EXPECT_EQ(PushStore::board(other)->user, QStringLiteral("bob"));
    // One item for the device and one for each of the two boards.
    EXPECT_EQ(store_.inner.items().size(), 3) << "a rewrite adds no second item";

    PushStore::remove(PushStore::boardAccount(board));
    EXPECT_FALSE(PushStore::board(board));
    EXPECT_TRUE(PushStore::board(other));
    // Without an account everything goes, here the device and the second board.
    PushStore::remove(std::nullopt);
    EXPECT_TRUE(store_.inner.items().isEmpty());
}

TEST(PushStoreSounds, NamesChooseNoneTheSystemsOrOurs)
{
    EXPECT_EQ(PushStore::notificationSound("none"), std::nullopt);
    EXPECT_EQ(PushStore::notificationSound("default"), (NotificationSound { true, QString() }));
    const std::optional<NotificationSound> ours = PushStore::notificationSound("wing-flap");
    // Stops the test here if there is no sound, since the next lines dereference it.
    ASSERT_TRUE(ours);
    EXPECT_FALSE(ours->isSystemDefault);
    EXPECT_EQ(ours->fileName(), QStringLiteral("wing-flap.wav"));
}

} // namespace
} // namespace tavren
