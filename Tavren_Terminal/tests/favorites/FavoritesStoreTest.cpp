/*
 * Exercises the favourites store through load, add, update, move and remove, on settings files in
 * a temporary directory and secret stores held in memory. user_ carries the saved list, suite_ the
 * share list derived from it, and push_ notes the boards whose push records were to be forgotten.
 * A restart is played by building another store over the same files, which sees only what was
 * saved. Logins go through a global secret store that the fixture swaps in and out, so tests that
 * touch them belong in the fixture.
 */
#include "FavoritesTestSupport.h"

#include "connections/KeychainHelper.h"
#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "favorites/ShareBoard.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>

namespace tavren {
namespace {

// At namespace scope, so that it is in place before the first fixture is built and lasts until the
// program ends.
const test::PrivateConfigHome configHome;

using test::tavrenBoard;
using test::telnetBoard;

constexpr const char* key = FavoritesStore::standardStorageKey;

class FavoritesStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        SecretStore::replaceForTesting(&preferred_, &legacy_);
        KeychainHelper::resetForTesting();
    }
    // The global secret store points at members of this fixture, so it must be put back before
    // they are destroyed.
    void TearDown() override { SecretStore::replaceForTesting(nullptr, nullptr); }

    // A store loads its list while it is constructed, so a test prepares user_ and suite_ first
    // and calls this afterwards.
    std::unique_ptr<FavoritesStore> makeStore()
    {
        return std::make_unique<FavoritesStore>(key, FavoritesStore::Services { &user_, &suite_, &push_ });
    }

    std::unique_ptr<FavoritesStore> storeWith(const QList<Favorite>& favorites)
    {
        auto store = makeStore();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        for (const Favorite& favorite : favorites)
            EXPECT_TRUE(store->add(favorite));
        return store;
    }

    // The raw bytes let a test show that nothing was rewritten, which comparing decoded lists
    // would not.
    QByteArray stored() const { return user_.dataValue(key); }
    QList<ShareBoard> published() const { return ShareBoard::decode(suite_.dataValue(ShareBoard::listKey)); }

    // Builds the stored text without the store, for lists it would not write itself, such as ones
    // with damaged elements.
    static QByteArray storedList(std::initializer_list<QJsonValue> elements)
    {
        return QJsonDocument(QJsonArray(elements)).toJson(QJsonDocument::Compact);
    }

    QTemporaryDir dir_;
    Defaults user_ { dir_.filePath("user.conf") };
    Defaults suite_ { dir_.filePath("suite.conf") };
    InMemorySecretStore preferred_;
    InMemorySecretStore legacy_;
    test::RecordingPushForgetting push_;
};

TEST_F(FavoritesStoreTest, NothingStoredGivesAnEmptyListAndLeavesTheShareListAlone)
{
    // An absent list is not the same as an unreadable one: nothing was loaded, so nothing is
    // published and the share list keeps its bytes. An unreadable value empties it, as a later
    // test shows.
    suite_.setValue(ShareBoard::listKey, QByteArray("[\"left by the share program\"]"));
    const auto store = makeStore();
    EXPECT_TRUE(store->favorites().isEmpty());
    EXPECT_FALSE(user_.contains(key));
    EXPECT_EQ(suite_.dataValue(ShareBoard::listKey), QByteArray("[\"left by the share program\"]"));
}

TEST_F(FavoritesStoreTest, TheListSurvivesARestartInOrder)
{
    Favorite shell = telnetBoard("Shell", "", 0);
    // Set before the add, since port 0 is refused for a telnet board.
    shell.connectionProtocol = ConnectionProtocol::localShell;
    shell.shellPath = "/bin/sh";
    const QList<Favorite> list { telnetBoard("A", "a.example.com"), tavrenBoard("B", "b.example.com", "bob"),
        shell };
    // The store returned here is dropped at once, so the checks below see only what reached the
    // settings.
    storeWith(list);

    const QJsonDocument document = QJsonDocument::fromJson(stored());
    ASSERT_TRUE(document.isArray());
    EXPECT_EQ(document.array().size(), 3);
    EXPECT_FALSE(stored().contains('\n')) << "written compactly";
    const auto reloaded = makeStore();
    EXPECT_EQ(reloaded->favorites(), list);

    // Handed an element of its own list.
    reloaded->remove(reloaded->favorites()[1]);
    EXPECT_EQ(reloaded->favorites(), (QList<Favorite> { list[0], list[2] }));
}

TEST_F(FavoritesStoreTest, OneDamagedElementCostsOnlyThatElementAndIsSetAsideBeforeTheNextSave)
{
    const Favorite good = telnetBoard("Good", "good.example.com");
    QJsonObject noDate = telnetBoard("No date", "x").toJson();
    noDate.remove("createdAt");
    QJsonObject newer = telnetBoard("Newer", "y").toJson();
    newer.insert("connectionProtocol", "mosh");
    // Four elements, of which one decodes: the others lack a date, name an unknown protocol, or
    // are no object at all.
    const QByteArray original = storedList({ noDate, good.toJson(), newer, 42 });
    user_.setValue(key, original);

    test::LogCapture log;
    const auto store = makeStore();
    EXPECT_EQ(store->favorites(), QList<Favorite> { good });
    EXPECT_TRUE(log.text().contains("[FavoritesStore] failed to decode favorites: "));
    EXPECT_TRUE(log.text().contains("createdAt"));
    EXPECT_EQ(stored(), original) << "a load never rewrites the stored bytes";
    EXPECT_FALSE(user_.contains(store->unreadableKey()));

    ASSERT_TRUE(store->add(telnetBoard("Added", "z")));
    // The save writes only Good and Added, so without this copy the three unreadable elements
    // would be lost. The copy has to be made before the list is overwritten.
    EXPECT_EQ(user_.dataValue(store->unreadableKey()), original);
    EXPECT_EQ(makeStore()->favorites().size(), 2);

    // Set aside once: a later save does not touch the copy.
    user_.setValue(store->unreadableKey(), QByteArray("kept"));
    store->save();
    EXPECT_EQ(user_.dataValue(store->unreadableKey()), QByteArray("kept"));
}

TEST_F(FavoritesStoreTest, AStoredValueThatIsNoListLoadsEmptyAndEmptiesTheShareList)
{
    // An entry is put there first, so that the "[]" below proves the list was emptied and not
    // merely absent.
    suite_.setValue(
        ShareBoard::listKey, ShareBoard::encode({ { QUuid::createUuid(), "n", "h", 23, false, "u" } }));
    user_.setValue(key, QByteArray("{not json"));
    const auto store = makeStore();
    EXPECT_TRUE(store->favorites().isEmpty());
    EXPECT_EQ(suite_.dataValue(ShareBoard::listKey), QByteArray("[]"));
    EXPECT_EQ(stored(), QByteArray("{not json"));
    // A save without any change is enough to overwrite the stored value, so it too must set the
    // old bytes aside first.
    store->save();
    EXPECT_EQ(user_.dataValue(store->unreadableKey()), QByteArray("{not json"));
}

TEST_F(FavoritesStoreTest, UpdateReplacesInPlaceAndIgnoresUnknownIds)
{
    const Favorite a = telnetBoard("A", "a"), b = telnetBoard("B", "b"), c = telnetBoard("C", "c");
    const auto store = storeWith({ a, b, c });
    Favorite renamed = b;
    renamed.name = "Renamed";
    EXPECT_TRUE(store->update(renamed));
    EXPECT_EQ(store->favorites(), (QList<Favorite> { a, renamed, c }));
    EXPECT_EQ(makeStore()->favorites()[1].name, "Renamed");

    const QByteArray before = stored();
    // Attached after the successful update, so the count covers the refused one alone.
    QSignalSpy changes(store.get(), &FavoritesStore::favoritesChanged);
    EXPECT_FALSE(store->update(telnetBoard("Stranger", "s")));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(FavoritesStoreTest, PortsThatCannotBeStoredAreRefused)
{
    const Favorite a = telnetBoard("A", "a");
    const auto store = storeWith({ a });
    const QByteArray before = stored();
    // 65559 cut to 16 bits would be 23, a valid port, so it must be refused before any narrowing.
    EXPECT_FALSE(store->add(telnetBoard("Too big", "b", 65536 + 23)));
    Favorite zero = a;
    zero.port = 0;
    EXPECT_FALSE(store->update(zero));
    // A refused update leaves the list in memory as it was too, not just the stored bytes.
    EXPECT_EQ(store->favorites(), QList<Favorite> { a });
    EXPECT_EQ(stored(), before);
}

TEST_F(FavoritesStoreTest, DeletingRemovesTheLoginUnlessAnotherSpellingOfTheHostSharesIt)
{
    struct Case {
        const char* what;
        QString otherHost;
        QString otherUser;
        bool loginKept;
    };
    // Host names compare without regard to case and user names with it, so "Alice" does not keep
    // the login of "alice".
    const Case cases[] = {
        { "host differs in case only", "BBS.Example.COM", "alice", true },
        { "user differs in case", "bbs.example.com", "Alice", false },
        { "another host", "other.example.com", "alice", false },
    };
    for (const Case& c : cases) {
        preferred_.clear();
        // Without this the next store would load the previous case's favourites along with its
        // own.
        user_.remove(key);
        ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "alice", "pw"));
        Favorite deleted = telnetBoard("Mine", "bbs.example.com");
        deleted.username = "alice";
        Favorite other = telnetBoard("Other", c.otherHost);
        other.username = c.otherUser;
        const auto store = storeWith({ deleted, other });

        store->remove(deleted);
        EXPECT_EQ(store->favorites(), QList<Favorite> { other }) << c.what;
        EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false, QString("alice")).has_value(),
            c.loginKept)
            << c.what;
        // push_ is not cleared between the cases, so only its last entry belongs to this one.
        EXPECT_EQ(push_.forgotten.last(), deleted.id);
    }
}

TEST_F(FavoritesStoreTest, DeletingWithoutAUserNameKeepsLoginsButForgetsPushAndEveryCopyOfTheId)
{
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "alice", "pw"));
    const Favorite anonymous = telnetBoard("Anonymous", "bbs.example.com");
    // A second element with the same id can only come from stored data written by hand, as here.
    // Loading keeps both, and one removal has to take both out.
    Favorite copy = anonymous;
    copy.name = "Same id";
    const Favorite kept = telnetBoard("Kept", "k");
    user_.setValue(key, storedList({ anonymous.toJson(), kept.toJson(), copy.toJson() }));
    const auto store = makeStore();
    ASSERT_EQ(store->favorites().size(), 3);
    // Load filled in the user name from the keyring; the caller's copy has none.
    store->remove(anonymous);

    EXPECT_EQ(store->favorites().size(), 1);
    EXPECT_EQ(store->favorites()[0].id, kept.id);
    // The login to delete is named by the record passed in. That one has no user name, so the
    // store cannot tell whose login is meant and leaves it alone.
    EXPECT_TRUE(KeychainHelper::loadCredential("bbs.example.com", 23, false));
    // Two elements went, but the id is forgotten once.
    EXPECT_EQ(push_.forgotten, QList<QUuid> { anonymous.id });
    EXPECT_EQ(makeStore()->favorites().size(), 1);
}

TEST_F(FavoritesStoreTest, LoadFillsMissingUserNamesFromTheKeyringAndSavesOnce)
{
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 2301, true, "carol", "pw"));
    Favorite board = tavrenBoard("Board", "BBS.example.com", "x");
    board.username.reset();
    // Same host, port and TLS as the saved login, so the protocol alone keeps the shell from being
    // filled in.
    Favorite shell = telnetBoard("Shell", "bbs.example.com", 2301);
    shell.usesTLS = true;
    shell.connectionProtocol = ConnectionProtocol::localShell;
    const Favorite unknown = telnetBoard("Unknown", "nowhere.example.com");
    user_.setValue(key, storedList({ board.toJson(), shell.toJson(), unknown.toJson() }));

    // Attached after the list is put in place, so it counts the store's own writes. However many
    // names a load fills in, it should save once at the end.
    QSignalSpy writes(&user_, &Defaults::changed);
    const auto store = makeStore();
    EXPECT_EQ(store->favorites()[0].username, QString("carol"));
    EXPECT_FALSE(store->favorites()[1].username) << "a local shell is never filled in";
    EXPECT_FALSE(store->favorites()[2].username);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(makeStore()->favorites()[0].username, QString("carol"));
    EXPECT_EQ(published().size(), 1) << "the filled-in board is now shareable";

    // Nothing to fill in: nothing is written.
    writes.clear();
    makeStore();
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(FavoritesStoreTest, TheShareListHoldsTavrenTelnetBoardsWithAUserName)
{
    // Each of the three boards left out fails one condition: this one runs over SSH, the next has
    // an empty user name, and Plain is not marked as a Tavren board.
    Favorite overSSH = tavrenBoard("SSH", "s", "sam");
    overSSH.connectionProtocol = ConnectionProtocol::ssh;
    overSSH.port = 22;
    overSSH.usesTLS = false;
    Favorite noName = tavrenBoard("No name", "n", "");
    noName.connectionProtocol = ConnectionProtocol::telnet;
    noName.usesTLS = false;
    Favorite plain = telnetBoard("Plain", "p");
    plain.username = "pat";
    const Favorite shared = tavrenBoard("Shared", "Shared.Example.com", "sue");
    const auto store = storeWith({ overSSH, noName, plain, shared });

    const QList<ShareBoard> boards = published();
    ASSERT_EQ(boards.size(), 1);
    EXPECT_EQ(boards[0], (ShareBoard { shared.id, "Shared", "Shared.Example.com", 2301, true, "sue" }));
    const QJsonObject object
        = QJsonDocument::fromJson(suite_.dataValue(ShareBoard::listKey)).array()[0].toObject();
    // The exact key list guards against a further field slipping into data that another program
    // reads. QJsonObject returns its keys sorted, hence the alphabetical order.
    EXPECT_EQ(object.keys(), (QStringList { "host", "id", "name", "port", "username", "usesTLS" }));
    EXPECT_FALSE(suite_.dataValue(ShareBoard::listKey).contains("password"));

    noName.username = "nina";
    ASSERT_TRUE(store->update(noName));
    EXPECT_EQ(published().size(), 2) << "filling in the name publishes it";
    // The share list follows the order of the favourites, so this board, second in the store,
    // comes before Shared, which is fourth.
    EXPECT_EQ(published()[0].id, noName.id);
}

TEST_F(FavoritesStoreTest, TheShareListIsWrittenOnlyWhenItsBytesChange)
{
    QSignalSpy suiteWrites(&suite_, &Defaults::changed);
    const Favorite plain = telnetBoard("Plain", "p");
    const auto store = storeWith({ plain });
    EXPECT_EQ(suite_.dataValue(ShareBoard::listKey), QByteArray("[]"))
        << "the empty list is written, not removed";
    // Adding a board that is not shareable still turns the absent list into "[]", and that is the
    // one write. The save and the second plain board produce the same bytes and add none.
    EXPECT_EQ(suiteWrites.count(), 1);
    store->save();
    ASSERT_TRUE(store->add(telnetBoard("Plain 2", "q")));
    EXPECT_EQ(suiteWrites.count(), 1);

    const Favorite a = tavrenBoard("A", "a", "ann"), b = tavrenBoard("B", "b", "ben");
    ASSERT_TRUE(store->add(a));
    ASSERT_TRUE(store->add(b));
    EXPECT_EQ(suiteWrites.count(), 3);
    store->save();
    EXPECT_EQ(suiteWrites.count(), 3);

    // The plain boards hold indexes 0 and 1, so A is at 2 and B at 3. Order is part of the bytes,
    // so a swap counts as a change.
    store->move(3, 2); // b before a
    EXPECT_EQ(suiteWrites.count(), 4);
    EXPECT_EQ(published()[0].id, b.id);
}

TEST_F(FavoritesStoreTest, TheStandardPushCleanUpRemovesOnlyThatBoardsRecord)
{
    const Favorite board = tavrenBoard("A", "a", "ann");
    const QString mine = "board-" + Favorite::idText(board.id);
    const QString otherBoard = "board-" + Favorite::idText(QUuid::createUuid());
    for (const QString& account : { mine, otherBoard, QString("device") })
        ASSERT_EQ(preferred_.add({ "com.tavren.push", account, "{}", std::nullopt, std::nullopt }),
            SecretStatus::Ok);
    // The same account under another service. Deleting must match the service and the account
    // together, or this item would go too.
    ASSERT_EQ(preferred_.add({ "elsewhere", mine, "x", std::nullopt, std::nullopt }), SecretStatus::Ok);

    PushStoreForgetting().forgetBoard(board);
    QStringList left;
    for (const SecretItem& item : preferred_.items())
        left << item.service + " " + item.account;
    EXPECT_EQ(left,
        (QStringList { "com.tavren.push " + otherBoard, "com.tavren.push device", "elsewhere " + mine }));
    PushStoreForgetting().forgetBoard(board); // nothing left to delete: no harm
}

TEST(ShareBoardList, ReadersSeeAnEmptyListForAnythingUndecodable)
{
    const ShareBoard board { QUuid::createUuid(), "n", "h", 23, false, "u" };
    EXPECT_EQ(ShareBoard::decode(ShareBoard::encode({ board })), QList<ShareBoard> { board });
    QJsonObject noUser = board.toJson();
    noUser.remove("username");
    // The last input holds one good board and one without a user name, and still reads as empty: a
    // single bad element voids the share list, whereas the favourites list loses only that
    // element.
    for (const QByteArray& bytes : { QByteArray(), QByteArray("{}"), QByteArray("[1]"),
             QJsonDocument(QJsonArray { board.toJson(), noUser }).toJson() })
        EXPECT_TRUE(ShareBoard::decode(bytes).isEmpty()) << bytes.toStdString();
}

} // namespace
} // namespace tavren
