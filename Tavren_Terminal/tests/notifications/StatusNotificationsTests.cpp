/*
 * Drives the notifier and the push registrar through the one object the status exchange uses, with
 * a fake notification center and a fake badge. Unread counts set there must show up in the
 * notifier, the push store and the badge label, and the push payload must end up in the status
 * request's JSON.
 */
#include "NotificationTestSupport.h"

#include "favorites/Favorite.h"
#include "notifications/NotifierStatusNotifications.h"
#include "notifications/PushRegistrar.h"
#include "notifications/PushStore.h"
#include "status/StatusProbe.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavren {
namespace {

// The status exchange's view of the notifier and the registrar.
class StatusNotificationsTest : public testing::Test, protected NotificationFixture {
protected:
    StatusNotificationsTest()
        : notifier_(ChatNotifier::Services { &defaults(), &center_, &badge_, {}, {}, {}, {} })
        , registrar_(PushRegistrar::Services { &defaults(), {}, QUrl(), std::nullopt })
        , services_(notifier_, registrar_)
    {
        favorite_.id = testBoardID;
        favorite_.name = "Retro BBS";
        favorite_.usesTLS = true;
    }

    FakeCenter center_;
    FakeBadge badge_;
    // Declared after the fakes it is given pointers to, and before services_, which is built from
    // it and the registrar; members are destroyed in reverse, so each outlives its user.
    ChatNotifier notifier_;
    PushRegistrar registrar_;
    NotifierStatusNotifications services_;
    Favorite favorite_;
};

TEST_F(StatusNotificationsTest, UnreadCountsReachTheNotifierAndThePushStore)
{
    services_.setUnreadChat(favorite_, 4);
    services_.updateDockBadge();
    EXPECT_EQ(notifier_.unread().value(testBoardID), 4);
    EXPECT_EQ(PushStore::unreadCounts().value(testBoardID), 4);
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("4"));
    services_.notifyChatMessage({ { "id", 3 }, { "from", "a" }, { "room", "r" } }, favorite_);
    ASSERT_EQ(center_.shown.size(), 1);
    EXPECT_EQ(center_.shown[0].title, QStringLiteral("a in #r"));
}

TEST_F(StatusNotificationsTest, PushGoesIntoTheStatusRequestOnlyOverTLS)
{
    PushStore::save({ "h1", "a2V5", testBoardID, "Retro BBS", std::nullopt });
    // Builds the request anew on each call, so the change to usesTLS below takes effect.
    const auto request = [this] {
        return QJsonDocument::fromJson(StatusProbe::requestLine("u", "p", std::nullopt, std::nullopt,
                                           services_.registrationPayload(favorite_)))
            .object();
    };
    EXPECT_EQ(request().value("push").toObject(), (QJsonObject { { "handle", "h1" }, { "key", "a2V5" } }));
    favorite_.usesTLS = false;
    EXPECT_FALSE(request().contains("push"));
}

} // namespace
} // namespace tavren
