/*
 * Drives a PushRegistrar through device and handle registration against a scripted HTTPS relay,
 * then checks three things: the requests the relay saw, the records left in the push store, and
 * the payload offered for a board. Each test starts relay and registrar with start(), puts the
 * store into the state it needs, hands over a token and waits with settle() for the registration
 * to end. The store lives in memory and the settings in a temporary file, so tests share nothing.
 * Requests run on the event loop, so a result can be checked only after waiting.
 */
#include "FakeRelay.h"
#include "NotificationTestSupport.h"

#include "favorites/Favorite.h"
#include "notifications/PushRegistrar.h"
#include "notifications/PushStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tavren {
namespace {

const QString boardText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QByteArray token = QByteArray::fromHex("00ab10ff");
// Its token differs from the one the tests hand over, so a registrar that finds this device has to
// tell the relay about the new token.
const PushStore::Device storedDevice { "d1", "s1", "0000", "production" };

// One scripted answer as the relay expects it, [status, body]. reply(204) gives [204, null], an
// answer without a body.
QJsonArray reply(int status, const QJsonValue& body = QJsonValue::Null)
{
    return QJsonArray { status, body };
}

// A board that qualifies for push: a Tavren board reached over TLS. Tests change one property at a
// time to see the payload refused or the handle renewed.
Favorite tlsBoard(std::optional<QString> user = QString("Alice"))
{
    Favorite favorite;
    favorite.id = testBoardID;
    favorite.name = "Retro BBS";
    favorite.host = "bbs.example";
    favorite.port = 992;
    favorite.usesTLS = true;
    favorite.isTavren = true;
    favorite.username = std::move(user);
    return favorite;
}

class PushRegistrarTest : public testing::Test, protected NotificationFixture {
protected:
    // A registrar talking to a relay that answers with `script`.
    void start(const QJsonObject& script)
    {
        relay_ = std::make_unique<FakeRelay>(script);
        // An ASSERT leaves only the function it stands in, so tests wrap start() in
        // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null registrar.
        ASSERT_TRUE(relay_->isRunning());
        defaults().setValue(PushRegistrar::relayURLKey, relay_->url().toString());
        PushRegistrar::Services services;
        services.defaults = &defaults();
        services.tls = relay_->tls();
        registrar_ = std::make_unique<PushRegistrar>(std::move(services));
        QObject::connect(registrar_.get(), &PushRegistrar::registrationFinished, [this] { ++finished_; });
    }

    // Runs the event loop until `count` more registrations have ended.
    bool settle(int count = 1)
    {
        // Counts from the moment of the call: with finished_ at 1, settle() waits for 2. A
        // registration that ended earlier does not satisfy it, so call it after each step that
        // starts one.
        const int target = finished_ + count;
        return waitUntil([&] { return finished_ >= target; });
    }

    std::unique_ptr<FakeRelay> relay_;
    std::unique_ptr<PushRegistrar> registrar_;
    int finished_ = 0;
};

// The first registration goes out without authorization, since there is no credential yet, and the
// returned id and secret are stored together with the token they were made for.
TEST_F(PushRegistrarTest, FirstTokenRegistersTheDeviceAndTheSameTokenSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "POST /v1/devices",
        QJsonArray { reply(201, QJsonObject { { "device", "d9" }, { "secret", "s9" } }) } } }));
    registrar_->didRegisterForRemoteNotifications(token);
    EXPECT_EQ(registrar_->apnsToken(), QStringLiteral("00ab10ff"));
    ASSERT_TRUE(settle());
    const QList<FakeRelay::Request> requests = relay_->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].authorization, QString());
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body,
        (QJsonObject {
            { "token", "00ab10ff" }, { "environment", "production" }, { "topic", "com.tavren.terminal" } }));
    EXPECT_EQ(PushStore::device(), (PushStore::Device { "d9", "s9", "00ab10ff", "production" }));

    registrar_->didRegisterForRemoteNotifications(token);
    // The signal comes even when there is nothing to send, so the wait ends here too, and the
    // relay still has just the one request.
    ASSERT_TRUE(settle());
    EXPECT_EQ(relay_->requests().size(), 1);
}

TEST_F(PushRegistrarTest, UnusableDeviceRepliesStoreNothing)
{
    // In turn: a secret that is a number, a missing secret, a complete body with status 200
    // instead of 201, a server error, and a body that is not an object. None of them may leave a
    // device behind or the registrar busy.
    for (const QJsonArray& answer : { reply(201, QJsonObject { { "device", "d9" }, { "secret", 5 } }),
             reply(201, QJsonObject { { "device", "d9" } }),
             reply(200, QJsonObject { { "device", "d" }, { "secret", "s" } }), reply(500),
             reply(201, "not json") }) {
        // Every round gets a new relay and registrar, because the script holds a single answer.
        ASSERT_NO_FATAL_FAILURE(start({ { "POST /v1/devices", QJsonArray { answer } } }));
        registrar_->didRegisterForRemoteNotifications(token);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(PushStore::device()) << QJsonDocument(answer).toJson().constData();
        EXPECT_FALSE(registrar_->isRegistering());
    }
}

TEST_F(PushRegistrarTest, NewTokenUpdatesTheDeviceKeepingItsCredential)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "PUT /v1/devices/self", QJsonArray { reply(204) } } }));
    PushStore::saveDevice(storedDevice);
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());
    const QList<FakeRelay::Request> requests = relay_->requests();
    ASSERT_EQ(requests.size(), 1);
    // The credential is the stored id and secret joined by a dot, "d1" and "s1" giving "d1.s1".
    EXPECT_EQ(requests[0].authorization, "Bearer d1.s1");
    EXPECT_EQ(requests[0].body, (QJsonObject { { "token", "00ab10ff" }, { "environment", "production" } }));
    // Only the token changes. The id and secret survive, and with them the handles made under this
    // device.
    EXPECT_EQ(PushStore::device(), (PushStore::Device { "d1", "s1", "00ab10ff", "production" }));
}

// A 401 means the relay no longer knows the device, so handles, sound, unread counts and seen ids
// made under it are all dropped. The new device is requested within the same registration: one
// settle() covers both the PUT and the POST.
TEST_F(PushRegistrarTest, RejectedDeviceWipesTheStoreAndRegistersAnew)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "PUT /v1/devices/self", QJsonArray { reply(401) } },
        { "POST /v1/devices",
            QJsonArray { reply(201, QJsonObject { { "device", "d2" }, { "secret", "s2" } }) } } }));
    PushStore::saveDevice(storedDevice);
    PushStore::save({ "h1", "k", testBoardID, "Retro BBS", std::nullopt });
    PushStore::setSoundName("wing-flap");
    PushStore::setUnread(3, testBoardID);
    PushStore::markSeen(4, testBoardID);
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());
    EXPECT_EQ(relay_->requests().size(), 2);
    EXPECT_FALSE(PushStore::board(testBoardID));
    EXPECT_FALSE(PushStore::read("sound"));
    EXPECT_FALSE(PushStore::read("unread"));
    EXPECT_EQ(PushStore::lastSeen(testBoardID), 0);
    EXPECT_EQ(PushStore::device(), (PushStore::Device { "d2", "s2", "00ab10ff", "production" }));
}

TEST_F(PushRegistrarTest, BoardGetsOneHandleAndAKeyThenItsPayloadComesFromTheRecord)
{
    ASSERT_NO_FATAL_FAILURE(
        start({ { "POST /v1/handles", QJsonArray { reply(201, QJsonObject { { "handle", "h7" } }) } } }));
    // This device already carries the current token, so handing the token over sends nothing and
    // the relay sees only the request for the handle.
    PushStore::saveDevice({ "d1", "s1", "00ab10ff", "production" });
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());

    // Asking for the payload is what starts the work: without a record the call returns nothing,
    // marks the board as working and requests a handle. The caller has to ask again once that has
    // ended.
    EXPECT_FALSE(registrar_->registrationPayload(tlsBoard()));
    EXPECT_TRUE(registrar_->isWorking(testBoardID));
    EXPECT_FALSE(registrar_->registrationPayload(tlsBoard())) << "in flight: nothing, and no second request";
    ASSERT_TRUE(settle());
    const QList<FakeRelay::Request> requests = relay_->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/v1/handles");
    EXPECT_EQ(requests[0].authorization, "Bearer d1.s1");
    EXPECT_FALSE(requests[0].body);

    const std::optional<PushStore::Board> record = PushStore::board(testBoardID);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->handle, "h7");
    // The key is 32 bytes in base64: eleven groups of up to three bytes, four characters each,
    // make 44.
    EXPECT_EQ(record->key.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(record->key.toLatin1()).size(), 32);
    EXPECT_EQ(record->name, "Retro BBS");
    EXPECT_EQ(record->user, QStringLiteral("Alice"));
    ASSERT_TRUE(waitUntil([&] { return !registrar_->isWorking(testBoardID); }));
    // The same user in other letter case is still the record's user.
    EXPECT_EQ(registrar_->registrationPayload(tlsBoard(QString("alice"))),
        (QJsonObject { { "handle", "h7" }, { "key", record->key } }));
}

// The stored record belongs to Alice and the board now has no user name, which counts as another
// user. The old handle must not go on delivering for her, and ids seen under her name say nothing
// about the new user's messages.
TEST_F(PushRegistrarTest, AnotherUserDropsTheOldHandleAndSeenIdsAndAsksForANewOne)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "DELETE /v1/handles/h1", QJsonArray { reply(204) } },
        { "POST /v1/handles", QJsonArray { reply(201, QJsonObject { { "handle", "h2" } }) } } }));
    PushStore::saveDevice({ "d1", "s1", "00ab10ff", "production" });
    PushStore::save({ "h1", "k", testBoardID, "Retro BBS", QString("Alice") });
    PushStore::markSeen(40, testBoardID);
    defaults().setValue("chatNotifySeen_" + boardText, 40);
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());

    EXPECT_FALSE(registrar_->registrationPayload(tlsBoard(std::nullopt)));
    // Checked before the event loop runs again: the seen ids go at once, in the settings as well
    // as in the store, without waiting for the relay.
    EXPECT_FALSE(defaults().contains("chatNotifySeen_" + boardText));
    EXPECT_EQ(PushStore::lastSeen(testBoardID), 0);
    ASSERT_TRUE(settle());
    // The end of the registration does not say that the DELETE has reached the relay, so both
    // requests are awaited. Their order is not fixed either, hence the sorted list.
    ASSERT_TRUE(waitUntil([&] { return relay_->requests().size() == 2; }));
    QStringList seen;
    for (const FakeRelay::Request& each : relay_->requests())
        seen << each.method + " " + each.path;
    seen.sort();
    EXPECT_EQ(seen, (QStringList { "DELETE /v1/handles/h1", "POST /v1/handles" }));
    EXPECT_EQ(PushStore::board(testBoardID)->handle, "h2");
    EXPECT_EQ(PushStore::board(testBoardID)->user, std::nullopt);
}

TEST_F(PushRegistrarTest, NoPayloadAndNoRegistrationWhenOffMutedOrPlainTelnet)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    PushStore::saveDevice({ "d1", "s1", "00ab10ff", "production" });
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());
    PushStore::save({ "h1", "k", testBoardID, "Retro BBS", QString("Alice") });

    Favorite plain = tlsBoard();
    plain.usesTLS = false;
    EXPECT_FALSE(registrar_->registrationPayload(plain)) << "the key never crosses a plain line";
    // Each switch is tried alone and then removed, which brings back its registered default, so
    // that one refusal cannot hide the lack of another.
    for (const auto& [key, value] : { std::pair { "notificationsEnabled", QVariant(false) },
             std::pair { "chatNotificationsEnabled", QVariant(false) },
             std::pair { "mutedBoardIDs", QVariant(boardText) } }) {
        defaults().setValue(key, value);
        EXPECT_FALSE(registrar_->registrationPayload(tlsBoard())) << key;
        EXPECT_FALSE(registrar_->isWorking(testBoardID));
        defaults().remove(key);
    }
    EXPECT_TRUE(PushStore::board(testBoardID)) << "the record stays";
    // With the switches back, the kept record gives the payload at once, and the relay is never
    // asked.
    EXPECT_TRUE(registrar_->registrationPayload(tlsBoard()));
    EXPECT_TRUE(relay_->requests().isEmpty());
}

TEST_F(PushRegistrarTest, HandleNeedingADeviceWhileOneIsBeingRegisteredEndsWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "POST /v1/devices",
        QJsonArray { reply(201, QJsonObject { { "device", "d9" }, { "secret", "s9" } }) } } }));
    registrar_->didRegisterForRemoteNotifications(token);
    // The device registration starts on the next turn of the loop; the handle's starts after it.
    EXPECT_FALSE(registrar_->registrationPayload(tlsBoard()));
    // Two pieces of work are under way, so the test waits for both to end and not for a single
    // finished signal.
    ASSERT_TRUE(
        waitUntil([&] { return !registrar_->isWorking(testBoardID) && !registrar_->isRegistering(); }));
    EXPECT_FALSE(PushStore::board(testBoardID));
    EXPECT_TRUE(PushStore::device());
    // The handle gives up without a device rather than waiting for the one being registered; the
    // only request is the POST for the device.
    EXPECT_EQ(relay_->requests().size(), 1);
}

TEST_F(PushRegistrarTest, OnlyAnHttpsRelayIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    const struct {
        const char* configured;
        QUrl used;
    } cases[] = {
        { "https://relay.example/push/", QUrl("https://relay.example/push/") },
        { "http://relay.example/", QUrl() },
        { "ftp://relay.example/", QUrl() },
        { "not a url at all", QUrl() },
        { "https://", QUrl() },
    };
    for (const auto& each : cases) {
        defaults().setValue(PushRegistrar::relayURLKey, each.configured);
        EXPECT_EQ(registrar_->relayURL(), each.used) << each.configured;
    }
    // Without a relay a request fails at once and nothing is sent anywhere.
    defaults().setValue(PushRegistrar::relayURLKey, "http://127.0.0.1:1/");
    registrar_->didRegisterForRemoteNotifications(token);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(PushStore::device());
}

TEST_F(PushRegistrarTest, WithoutAPushTransportRegistrationFailsAndNoTokenExists)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    registrar_->registerForRemoteNotifications();
    EXPECT_FALSE(registrar_->apnsToken());
    EXPECT_FALSE(registrar_->registrationPayload(tlsBoard()));
    // Gives a request that was queued by mistake its chance to go out before the relay's list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(relay_->requests().isEmpty());
}

TEST(PushRegistrarFormats, TokensAreLowerCaseHexAndKeysAreFresh)
{
    EXPECT_EQ(PushRegistrar::hexToken(QByteArray::fromHex("00ABFF10")), "00abff10");
    EXPECT_NE(PushRegistrar::makeBoardKey(), PushRegistrar::makeBoardKey());
    // 32 bytes leave two over after ten groups of three, so the base64 text ends in exactly one
    // padding character.
    EXPECT_TRUE(PushRegistrar::makeBoardKey().endsWith('='));
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

// Covers forgetting by id and by favorite. The local record goes in either case; the relay is
// asked to delete the handle only when a device is stored, because the request needs its
// credential.
TEST_F(PushRegistrarTest, ForgettingABoardDropsItsRecordAndItsHandle)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "DELETE /v1/handles/h1", QJsonArray { reply(204) } } }));
    PushStore::save({ "h1", "k", testBoardID, "Retro BBS", std::nullopt });
    // An empty object lacks the fields of a record. It stays in the store until the last step,
    // which forgets that board.
    PushStore::write(
        PushStore::boardAccount(QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"))),
        QByteArray("{}"));

    registrar_->forgetBoard(testBoardID);
    EXPECT_FALSE(PushStore::board(testBoardID));
    QCoreApplication::processEvents();
    EXPECT_TRUE(relay_->requests().isEmpty()) << "without a device there is nobody to ask";

    PushStore::saveDevice(storedDevice);
    PushStore::save({ "h1", "k", testBoardID, "Retro BBS", std::nullopt });
    registrar_->forgetBoard(tlsBoard());
    ASSERT_TRUE(waitUntil([&] { return relay_->requests().size() == 1; }));
    EXPECT_EQ(relay_->requests()[0].method, "DELETE");
    EXPECT_EQ(relay_->requests()[0].authorization, "Bearer d1.s1");
    EXPECT_FALSE(PushStore::board(testBoardID));

    // A record that does not decode goes too, with nothing to drop at the relay.
    const QUuid other = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
    registrar_->forgetBoard(other);
    // Looks at the raw item, since board() would find nothing for an undecodable record even if it
    // were still there.
    EXPECT_FALSE(PushStore::read(PushStore::boardAccount(other)));
}

} // namespace
} // namespace tavren
