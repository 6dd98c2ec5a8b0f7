// The home router's show rule, its tab signal and the path of a clicked chat notification.
#include "home/HomeRouter.h"
#include "home/HomeRoute.h"
#include "home/HomeRouteForums.h"

#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds a board with a random id, so two boards stay distinct by id whatever their names. The
// host is the name in lower case plus ".example": "Pellary" gives "pellary.example".
Favorite board(const QString& name)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = name;
    favorite.host = name.toLower() + u".example"_s;
    favorite.isTavren = true;
    return favorite;
}

// Actions whose session closures answer with the ids the test queues, recording every call.
struct RecordingActions {
    // The defaulted comparison covers the id, the room and the partner, which lets a test compare
    // a whole list of requests at once. A missing room and an empty one count as different.
    struct ChatRequest {
        QUuid favoriteID;
        std::optional<QString> room;
        std::optional<QString> partner;
        friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
    };

    // Empty means that no session could be had; the closures then hand std::nullopt to the router.
    std::optional<QUuid> answer;
    QList<ChatRequest> chatRequests;
    // A call without a reference still adds an entry, so the size counts the calls and the entry
    // tells what was passed.
    QList<std::optional<BoardActions::MailReference>> mailRequests;
    int forumsRequests = 0;
    QList<QUuid> endedMail, endedChat, endedForums;

    // The closures keep a pointer to this object, so the returned actions must not outlive it.
    // They read `answer` when called, not when made: a test may change it between two show calls
    // and go on using the same actions.
    BoardActions actions()
    {
        BoardActions a;
        a.chatSession = [this](const Favorite& f, const std::optional<QString>& room,
                            const std::optional<QString>& partner) {
            chatRequests.append({ f.id, room, partner });
            return answer;
        };
        a.mailSession = [this](const Favorite&, const std::optional<BoardActions::MailReference>& open) {
            mailRequests.append(open);
            return answer;
        };
        a.forumsSession = [this](const Favorite&) {
            ++forumsRequests;
            return answer;
        };
        a.endMail = [this](const QUuid& id) { endedMail.append(id); };
        a.endChat = [this](const QUuid& id) { endedChat.append(id); };
        a.endForums = [this](const QUuid& id) { endedForums.append(id); };
        return a;
    }
};

class HomeRouterTest : public testing::Test {
protected:
    // Connected before the test body runs, so `tabSignals` also holds the signals of a test's own
    // preparation; a test that counts signals has to clear it first.
    HomeRouterTest()
    {
        QObject::connect(&router, &HomeRouter::tabChanged, [this](HomeTab tab) { tabSignals.append(tab); });
    }

    HomeRouter router;
    RecordingActions recorded;
    QList<HomeTab> tabSignals;
    Favorite pellary = board(u"Pellary"_s);
    Favorite other = board(u"Other"_s);
};

TEST_F(HomeRouterTest, StartsOnTheBoardsTabWithNothingShown)
{
    EXPECT_EQ(router.tab(), HomeTab::boards);
    EXPECT_FALSE(router.mail() || router.chat() || router.forums());
    // The comparison fixes the order of the tabs as well as their number, so adding or moving one
    // fails here.
    EXPECT_EQ(allHomeTabs, (std::array { HomeTab::boards, HomeTab::inbox, HomeTab::chat, HomeTab::games }));
}

TEST_F(HomeRouterTest, NoIdChangesNothingTheTabIncluded)
{
    // None of the three show calls leads to the games tab, so a tab that was selected in spite of
    // the missing id would be noticed. The signal from this line itself is then cleared away.
    router.setTab(HomeTab::games);
    tabSignals.clear();
    const BoardActions actions = recorded.actions();
    router.showMail(pellary, actions);
    router.showChat(pellary, actions);
    router.showForums(pellary, actions);
    // The three closures were each asked once. That makes the unchanged state below a result of
    // the empty answer, not of a show call that returned early.
    EXPECT_EQ(recorded.mailRequests.size(), 1);
    EXPECT_EQ(recorded.chatRequests.size(), 1);
    EXPECT_EQ(recorded.forumsRequests, 1);
    EXPECT_EQ(router.tab(), HomeTab::games);
    EXPECT_FALSE(router.mail() || router.chat() || router.forums());
    EXPECT_TRUE(tabSignals.isEmpty());
    EXPECT_TRUE(
        recorded.endedMail.isEmpty() && recorded.endedChat.isEmpty() && recorded.endedForums.isEmpty());
}

// Puts mail, chat and forums through the same three steps: a first session, the same one again,
// then a different one.
TEST_F(HomeRouterTest, EachKindSelectsItsTabAndEndsOnlyADifferentSession)
{
    struct Case {
        const char* name;
        std::function<void(HomeRouter&, const Favorite&, const BoardActions&)> show;
        std::function<const std::optional<QUuid>&(const HomeRouter&)> property;
        // A pointer to a data member: it names the list of ended ids for this kind, and
        // `record.*c.ended` reads it from the recorder of the current round.
        QList<QUuid> RecordingActions::*ended;
        HomeTab tab;
    };
    const Case cases[] = {
        { "mail", [](HomeRouter& r, const Favorite& f, const BoardActions& a) { r.showMail(f, a); },
            &HomeRouter::mail, &RecordingActions::endedMail, HomeTab::inbox },
        { "chat", [](HomeRouter& r, const Favorite& f, const BoardActions& a) { r.showChat(f, a); },
            &HomeRouter::chat, &RecordingActions::endedChat, HomeTab::chat },
        { "forums", [](HomeRouter& r, const Favorite& f, const BoardActions& a) { r.showForums(f, a); },
            &HomeRouter::forums, &RecordingActions::endedForums, HomeTab::boards },
    };
    for (const Case& c : cases) {
        // Router and recorder are new in each round, so a session shown by one kind cannot
        // influence the next.
        HomeRouter fresh;
        QList<HomeTab> tabs;
        QObject::connect(&fresh, &HomeRouter::tabChanged, [&](HomeTab tab) { tabs.append(tab); });
        RecordingActions record;
        const BoardActions actions = record.actions();
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();

        record.answer = first;
        c.show(fresh, pellary, actions);
        EXPECT_EQ(c.property(fresh), first) << c.name;
        EXPECT_EQ(fresh.tab(), c.tab) << c.name;
        // Leaves the tab that the first show selected. Without this step the tab check after the
        // second show would pass even if that show did nothing.
        fresh.setTab(HomeTab::games);

        // The same session again: nothing ends, and the tab is set (and announced) once more.
        tabs.clear();
        c.show(fresh, pellary, actions);
        // Member access binds tighter than `.*`, so `c.ended` is read first, and the parentheses
        // are needed before isEmpty() can be called on the list.
        EXPECT_TRUE((record.*c.ended).isEmpty()) << c.name;
        EXPECT_EQ(fresh.tab(), c.tab) << c.name;
        EXPECT_EQ(tabs, QList<HomeTab> { c.tab }) << c.name;

        // Another board's session: the shown one ends first, with its own id.
        record.answer = second;
        c.show(fresh, other, actions);
        EXPECT_EQ(record.*c.ended, QList<QUuid> { first }) << c.name;
        EXPECT_EQ(c.property(fresh), second) << c.name;
    }
}

TEST_F(HomeRouterTest, TheOldSessionEndsBeforeThePropertyChanges)
{
    BoardActions actions = recorded.actions();
    std::optional<QUuid> shownAtEnd;
    // Runs while the router is still inside showChat() and notes what chat() returns at that
    // moment. Were the property set first, this would see the second id; were the closure not
    // called, `shownAtEnd` would stay empty. Both fail the check below.
    actions.endChat = [&](const QUuid&) { shownAtEnd = router.chat(); };
    const QUuid first = QUuid::createUuid();
    recorded.answer = first;
    router.showChat(pellary, actions);
    recorded.answer = QUuid::createUuid();
    router.showChat(other, actions);
    EXPECT_EQ(shownAtEnd, first);
}

TEST_F(HomeRouterTest, MailPassesTheMessageReference)
{
    const BoardActions actions = recorded.actions();
    router.showMail(pellary, actions, BoardActions::MailReference { 42, 7 });
    router.showMail(pellary, actions);
    // An assertion that leaves the test, because the next lines index into the list.
    ASSERT_EQ(recorded.mailRequests.size(), 2);
    EXPECT_EQ(recorded.mailRequests[0], (BoardActions::MailReference { 42, 7 }));
    // The second call gave no reference, and the one from the call before must not leak into it.
    EXPECT_FALSE(recorded.mailRequests[1]);
}

TEST(HomeRoutes, EqualityAndHashCoverTheCaseAndEveryPayload)
{
    const QUuid id = QUuid::createUuid();
    // Neighbours are chosen to differ in one thing: two forums by their forum id, the forum and
    // the thread named "general" by the case alone, mail and message of one session likewise, and
    // the last entry by its session id.
    const QList<HomeRoute> distinct {
        HomeRoute::board(id),
        HomeRoute::forums(id),
        HomeRoute::forum(id, u"general"_s),
        HomeRoute::forum(id, u"other"_s),
        HomeRoute::thread(id, u"general"_s),
        HomeRoute::mail(id),
        HomeRoute::message(id),
        HomeRoute::mail(QUuid::createUuid()),
    };
    QSet<HomeRoute> set;
    for (const HomeRoute& route : distinct)
        set.insert(route);
    // A set drops a route that equals one already in it, so all eight survive just when no two are
    // equal. A mere hash collision would not shrink it.
    EXPECT_EQ(set.size(), distinct.size());
    // Goes through both orders of each pair and each route against itself, so an equality that
    // holds one way round would show up too.
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
    }
    EXPECT_EQ(HomeRoute::forum(id, u"general"_s), HomeRoute::forum(id, u"general"_s));
    // Two values built separately: equal routes must hash alike, or a QSet would fail to find one
    // by the other.
    EXPECT_EQ(qHash(HomeRoute::thread(id, u"r"_s)), qHash(HomeRoute::thread(id, u"r"_s)));
    // Leaves the test on failure, since the next line dereferences the same result.
    ASSERT_TRUE(HomeRoute::forum(id, u"g"_s).as<HomeRoute::Forum>());
    EXPECT_EQ(HomeRoute::forum(id, u"g"_s).as<HomeRoute::Forum>()->forumID, u"g"_s);
    EXPECT_FALSE(HomeRoute::forum(id, u"g"_s).as<HomeRoute::Thread>());
}

// A clicked notification as the notifier keeps it.
class PendingTapTest : public HomeRouterTest {
protected:
    PendingTapTest()
    {
        ChatNotifier::Services services;
        services.defaults = &defaults;
        notifier = std::make_unique<ChatNotifier>(std::move(services));
    }

    // Delivers the click and lets the event loop run, so that work posted to it is done before the
    // tap is checked. A failed assertion leaves this helper but not the calling test.
    void click(const QVariantMap& userInfo)
    {
        notifier->didReceive(userInfo, [] {});
        QCoreApplication::processEvents();
        ASSERT_TRUE(notifier->pendingTap());
    }

    // The order of these members matters: `defaults` needs the folder's path when it is built, and
    // `notifier` holds a pointer to `defaults`. Destruction runs backwards, so the notifier goes
    // first and the folder last.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"user.conf"_s) };
    std::unique_ptr<ChatNotifier> notifier;
};

TEST_F(PendingTapTest, ATapOpensTheChatItNamesWithItsRoomOrPartner)
{
    struct Case {
        const char* name;
        QVariantMap tap;
        std::optional<QString> room;
        std::optional<QString> partner;
    };
    const QString id = Favorite::idText(pellary.id);
    const Case cases[] = {
        { "room", { { u"favorite"_s, id }, { u"room"_s, u"lobby"_s } }, u"lobby"_s, std::nullopt },
        { "partner", { { u"favorite"_s, id }, { u"dm"_s, u"ann"_s } }, std::nullopt, u"ann"_s },
        { "neither", { { u"favorite"_s, id } }, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        // Recorder and router live on through all three cases. The list is emptied and a new id
        // queued, so the checks below cannot pass on what an earlier case left behind.
        recorded.chatRequests.clear();
        recorded.answer = QUuid::createUuid();
        click(c.tap);
        // The board that was tapped is second in the list; a router that simply took the first one
        // would record the wrong id.
        router.consumePendingTap(*notifier, { other, pellary }, recorded.actions());
        EXPECT_FALSE(notifier->pendingTap()) << c.name;
        EXPECT_EQ(recorded.chatRequests,
            (QList<RecordingActions::ChatRequest> { { pellary.id, c.room, c.partner } }))
            << c.name;
        EXPECT_EQ(router.chat(), recorded.answer) << c.name;
        EXPECT_EQ(router.tab(), HomeTab::chat) << c.name;
    }
}

TEST_F(PendingTapTest, ATapIsUsedUpEvenWhenItMatchesNothing)
{
    const QString lower = pellary.id.toString(QUuid::WithoutBraces).toLower();
    const QVariantMap unmatched[] = {
        { { u"favorite"_s, lower } }, // the right id in lower case
        { { u"favorite"_s, Favorite::idText(QUuid::createUuid()) } }, // a board no longer listed
    };
    // A session is on offer, so the empty request list at the end shows that the router did not
    // even ask for one.
    recorded.answer = QUuid::createUuid();
    for (const QVariantMap& tap : unmatched) {
        click(tap);
        router.consumePendingTap(*notifier, { pellary }, recorded.actions());
        EXPECT_FALSE(notifier->pendingTap());
        // With the tap used up, a further call finds nothing pending and must change nothing.
        router.consumePendingTap(*notifier, { pellary }, recorded.actions());
    }
    EXPECT_TRUE(recorded.chatRequests.isEmpty());
    EXPECT_EQ(router.tab(), HomeTab::boards);
    EXPECT_TRUE(tabSignals.isEmpty());
}

// The home window's forums levels: its embedded face is the three columns, the forums route the tree, a
// forum its thread list and a thread alone; what a view pushes comes back as the matching route.
TEST(HomeRouteForums, EachForumsRouteHasItsPaneAndEachPushItsRoute)
{
    const QUuid session = QUuid::createUuid();
    struct Case {
        const char* name;
        // An empty optional has two meanings in this table: as a route it is the embedded face, as
        // a pane it says that the route is not one of the forums levels.
        std::optional<HomeRoute> route;
        std::optional<ForumsPane> pane;
    };
    const Case cases[] = {
        { "embedded face", std::nullopt, ForumsPane::split() },
        { "forums", HomeRoute::forums(session), ForumsPane::forums() },
        { "forum", HomeRoute::forum(session, u"f1"_s), ForumsPane::threads(u"f1"_s) },
        { "thread", HomeRoute::thread(session, u"42"_s), ForumsPane::thread(u"42"_s) },
        { "board", HomeRoute::board(QUuid::createUuid()), std::nullopt },
        { "mail", HomeRoute::mail(session), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(forumsPaneFor(c.route), c.pane) << c.name;
    EXPECT_EQ(
        homeRouteFor({ ForumsPush::Kind::Forum, session, u"f1"_s }), HomeRoute::forum(session, u"f1"_s));
    EXPECT_EQ(
        homeRouteFor({ ForumsPush::Kind::Thread, session, u"42"_s }), HomeRoute::thread(session, u"42"_s));
}

} // namespace
} // namespace tavren
