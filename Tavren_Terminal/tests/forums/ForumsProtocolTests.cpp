/*
 * Checks the JSON protocol that runs over a connection, in both directions: the frames the
 * session's methods send, and what events from the board do to the forum tree, the thread list,
 * the open thread and the last error. The usual start is connectWithThreads, which logs in and
 * loads a list; further events then go in through the event helper, and the state or the sent
 * frames are compared. Selected forum and open thread decide which events apply, so the order of
 * steps inside a test matters. The last tests cover frames large enough to be read by a worker.
 */
#include "ForumsSessionFixture.h"

namespace tavren::test {
namespace {

// Builds a list with the newest message first and both ends included: page(30, 11) gives 20
// messages with the ids 30 down to 11. If from is below to, the list is empty.
QJsonArray page(int from, int to, const QString& forum = "f1")
{
    QJsonArray out;
    for (int id = from; id >= to; --id)
        out.append(messageJson(QString::number(id), forum));
    return out;
}

// MARK: requests

TEST_F(ForumsSessionTest, RequestsCarryTheirMembersAsText)
{
    // 20 of 45 threads are loaded, which leaves older ones to ask for. The list also fixes two
    // values expected below: beforeId is its last id, 11, and upToId its largest, 30.
    connectWithThreads(page(30, 11), 45);
    // A call and the exact frame it has to send. The call is a lambda so that it runs inside the
    // loop, after the earlier frames are forgotten.
    struct Case {
        const char* name;
        std::function<bool()> call;
        QJsonObject request;
    };
    // The id is a number here, but the frame has to carry it as the text "42", like the other ids.
    const ReportTarget target("forum", 42);
    const Case cases[] = {
        { "tree", [&] { return session->requestTree(); }, { { "type", "tree" } } },
        { "threads", [&] { return session->loadThreads(); }, { { "type", "threads" }, { "forumId", "f1" } } },
        { "older", [&] { return session->loadOlderThreads(); },
            { { "type", "threads" }, { "forumId", "f1" }, { "beforeId", "11" } } },
        { "post", [&] { return session->postThread("f1", "Subj", "Body"); },
            { { "type", "post" }, { "forumId", "f1" }, { "subject", "Subj" }, { "body", "Body" } } },
        { "reply", [&] { return session->reply("12", "Yes"); },
            { { "type", "reply" }, { "parentId", "12" }, { "body", "Yes" } } },
        { "markRead", [&] { return session->markAllRead("f1"); },
            { { "type", "markRead" }, { "forumId", "f1" }, { "upToId", "30" }, { "all", true } } },
        { "search", [&] { return session->search("  x "); },
            { { "type", "search" }, { "forumId", "f1" }, { "query", "  x " } } },
        { "edit", [&] { return session->editMessage("12", "New"); },
            { { "type", "edit" }, { "id", "12" }, { "body", "New" } } },
        { "delete", [&] { return session->deleteMessage("12"); }, { { "type", "delete" }, { "id", "12" } } },
        { "block", [&] { return session->setBlocked(true, "eve"); },
            { { "type", "block" }, { "user", "eve" } } },
        { "unblock", [&] { return session->setBlocked(false, "eve"); },
            { { "type", "unblock" }, { "user", "eve" } } },
        { "report", [&] { return session->report(target, "spam", "n"); },
            { { "type", "report" }, { "kind", "forum" }, { "id", "42" }, { "reason", "spam" },
                { "note", "n" } } },
        { "thread", [&] { return session->openThread("12"); }, { { "type", "thread" }, { "rootId", "12" } } },
    };
    // The rows share one session and get no answers, so they also show that an unanswered request
    // does not hold up the next: the reply goes out while the post before it is still pending.
    for (const Case& c : cases) {
        transport->forgetSent();
        EXPECT_TRUE(c.call()) << c.name;
        ASSERT_EQ(sent().size(), 1) << c.name;
        EXPECT_EQ(sent()[0], c.request) << c.name;
    }
    // The query is sent and remembered as typed, with its spaces.
    EXPECT_EQ(session->lastSearchQuery(), "  x ");
}

TEST_F(ForumsSessionTest, MarkAllReadTakesTheLargestNumericIdOrSendsNothing)
{
    struct Case {
        QStringList ids;
        std::optional<QString> upTo;
    };
    // Ids that are no numbers are skipped, and the result has to be above 0. In the first row 12
    // and 30 are left, and 30 is sent as "30" without its plus sign; "-5" and "0" give no request
    // at all.
    const Case cases[] = {
        { { "12", "x7", "+30" }, "30" },
        { { "x7", "abc" }, std::nullopt },
        { { "-5", "0" }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const Case& c : cases) {
        QJsonArray threads;
        for (const QString& id : c.ids)
            threads.append(messageJson(id));
        // markAllRead takes its id from the loaded list, so each row starts with a new session and
        // a list of its own.
        makeSession();
        connectWithThreads(threads);
        EXPECT_EQ(session->markAllRead("f1"), c.upTo.has_value()) << c.ids.join(',').toStdString();
        if (c.upTo)
            EXPECT_EQ(sent().value(0).value("upToId").toString(), *c.upTo);
        else
            EXPECT_TRUE(sent().isEmpty());
    }
}

TEST_F(ForumsSessionTest, WithoutAConnectionNothingIsSentAndNothingWaits)
{
    session->selectForum("f1");
    EXPECT_TRUE(session->isLoadingThreads()); // asked for again by the refresh of the next connection
    EXPECT_FALSE(session->reply("1", "x"));
    EXPECT_FALSE(session->postThread("f1", "s", "b"));
    EXPECT_FALSE(session->isPosting());
    EXPECT_FALSE(session->search("q"));
    // The query is remembered even though the search could not be sent.
    EXPECT_EQ(session->lastSearchQuery(), "q");
    EXPECT_TRUE(transport->sent.isEmpty());

    // Nothing asked for offline was queued. After the marker only the tree and the list of the
    // selected forum go out, not the reply, the post or the search.
    session->connect();
    transport->comeUp();
    transport->deliver(forumsMarker);
    QStringList types;
    for (const QJsonObject& frame : sent())
        types.append(frame.value("type").toString());
    EXPECT_EQ(types, QStringList({ "tree", "threads" }));
}

TEST_F(ForumsSessionTest, SelectingAForumClearsTheOldOneAndTheSameForumIsNoChange)
{
    connectWithThreads(page(5, 1));
    // Gives the change of forum something to clear: an open thread, and a result list that is
    // empty but present, which differs from having no results.
    session->openThread("3");
    event({ { "type", "searchResults" }, { "forumId", "f1" }, { "messages", QJsonArray() } });
    transport->forgetSent();
    // Selecting the current forum again sends nothing and keeps the five loaded threads.
    session->selectForum("f1");
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(session->threads().size(), 5);

    // The old forum's rows go at once, before the answer for f2 is there, so threads of f1 are
    // never shown under f2.
    session->selectForum("f2");
    EXPECT_EQ(session->threads().size(), 0);
    EXPECT_EQ(session->totalThreads(), 0);
    EXPECT_EQ(session->openThreadRootId(), std::nullopt);
    EXPECT_EQ(session->searchResults(), std::nullopt);
    EXPECT_TRUE(session->isLoadingThreads());
    EXPECT_EQ(sent().value(0), QJsonObject({ { "type", "threads" }, { "forumId", "f2" } }));
}

// MARK: events

TEST_F(ForumsSessionTest, TheTreeSelectsTheFirstForumOfTheFirstConferenceOnly)
{
    enterPacketMode();
    // A conference without forums stands before the one that has some. The session looks no
    // further than the first conference, so it selects nothing and asks for no threads.
    const QJsonObject emptyFirst { { "type", "forumTree" }, { "isSysop", true },
        { "conferences",
            QJsonArray { QJsonObject { { "id", "c0" }, { "name", "Empty" } },
                treeJson()["conferences"].toArray()[0] } } };
    event(emptyFirst);
    EXPECT_EQ(session->selectedForumId(), std::nullopt);
    EXPECT_TRUE(session->isSysop());
    EXPECT_TRUE(sent().isEmpty());

    event(treeJson());
    EXPECT_EQ(session->selectedForumId(), "f1");
    // The flag is taken from each tree anew, so this tree takes back what the one before had
    // granted.
    EXPECT_FALSE(session->isSysop());
    EXPECT_EQ(session->selectedForum()->name, "Lobby");
    // A later tree keeps the selection.
    session->selectForum("f3");
    event(treeJson());
    EXPECT_EQ(session->selectedForumId(), "f3");
    // An id that the tree does not hold can be selected. selectedForum then gives nullopt, so
    // callers have to check it before use.
    session->selectForum("gone");
    EXPECT_EQ(session->selectedForum(), std::nullopt);
}

TEST_F(ForumsSessionTest, ThreadListsReplaceAppendAndIgnoreOtherForums)
{
    connectWithThreads(page(30, 11), 45);
    EXPECT_EQ(session->threads().size(), 20);
    EXPECT_EQ(session->totalThreads(), 45);
    EXPECT_FALSE(session->isLoadingThreads());

    // The steps run in order on one session, and each starts from the size and total the one
    // before it left.
    struct Step {
        const char* name;
        QJsonObject event;
        qsizetype size;
        qint64 total;
        bool loading;
    };
    // Sets the loading flag, so the first step can show that another forum's list does not end the
    // wait.
    session->loadOlderThreads();
    const Step steps[] = {
        { "another forum's list",
            { { "type", "threadList" }, { "forumId", "f2" }, { "threads", page(9, 1, "f2") } }, 20, 45,
            true },
        { "an overlapping page",
            { { "type", "threadList" }, { "forumId", "f1" }, { "threads", page(12, 1) }, { "append", true },
                { "totalThreads", 30 } },
            30, 30, false },
        { "append that is no boolean",
            { { "type", "threadList" }, { "forumId", "f1" }, { "threads", page(3, 1) }, { "append", 1 } }, 3,
            3, false },
        { "no forum id", { { "type", "threadList" }, { "threads", page(3, 1) } }, 3, 3, false },
    };
    // The overlapping page brings 12 threads, of which 12 and 11 are already listed, so 20 + 10 =
    // 30. In the next step append is the number 1 and no boolean, so the 3 threads replace the
    // list; without totalThreads the total becomes the length of the list, 3.
    for (const Step& step : steps) {
        event(step.event);
        EXPECT_EQ(session->threads().size(), step.size) << step.name;
        EXPECT_EQ(session->totalThreads(), step.total) << step.name;
        EXPECT_EQ(session->isLoadingThreads(), step.loading) << step.name;
    }
}

TEST_F(ForumsSessionTest, WithoutUnreadFlagsTheHintMarksTheNewestMessagesOfOthers)
{
    // The row's unread count of 2 is the hint that stands in for missing flags on the messages.
    connectWithThreads(QJsonArray { messageJson("3", "f1", std::nullopt, { { "unread", 2 } }) });
    session->openThread("3");
    const QJsonArray messages { messageJson("3"), messageJson("5", "f1", "3", { { "isOwn", true } }),
        messageJson("7", "f1", "3"), messageJson("9", "f1", "3") };
    event({ { "type", "threadMessages" }, { "rootId", "3" }, { "messages", messages } });
    QStringList unread;
    for (const ForumMessage& m : session->threadMessages())
        if (m.isUnread)
            unread.append(m.id);
    // The hint of 2 is counted from the newest message backwards, which marks 9 and 7. Once the
    // thread is shown, its row has nothing unread any more.
    EXPECT_EQ(unread, QStringList({ "7", "9" }));
    EXPECT_EQ(session->threads().at(0).unread, 0);

    // With flags, each message keeps its own.
    session->threadModel().update(0, [](ForumMessage& m) { m.unread = 2; });
    // The row has its hint of 2 back, so the clean result below is due to the flags and not to a
    // missing hint. It is enough that unreadFlags is present, even as null: the messages then keep
    // their own state, here read.
    session->openThread("3");
    event({ { "type", "threadMessages" }, { "rootId", "3" }, { "messages", messages },
        { "unreadFlags", QJsonValue::Null } });
    for (const ForumMessage& m : session->threadMessages())
        EXPECT_FALSE(m.isUnread) << m.id.toStdString();
}

TEST_F(ForumsSessionTest, AThreadsAnswerForAnotherThreadIsIgnoredUnlessItHoldsTheOneAsked)
{
    connectWithThreads(page(5, 1));
    session->openThread("2");
    event(
        { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", QJsonArray { messageJson("1") } } });
    EXPECT_EQ(session->openThreadRootId(), "2");
    EXPECT_TRUE(session->threadMessages().isEmpty());

    // A search hit that is a reply opened its parent, itself a reply; the board answers with the root.
    session->openThread("8");
    event({ { "type", "threadMessages" }, { "rootId", "4" },
        { "messages",
            QJsonArray { messageJson("4"), messageJson("8", "f1", "4"), messageJson("9", "f1", "8") } } });
    // The answer names root 4 and not 8, but message 8 is among those it brings, so the session
    // accepts it and moves the open thread to 4. The first answer was dropped because message 2
    // was not in it.
    EXPECT_EQ(session->openThreadRootId(), "4");
    EXPECT_EQ(messageIds(), QStringList({ "4", "8", "9" }));
}

TEST_F(ForumsSessionTest, TheUsersOwnReplyCountsOnceWhicheverEventComesFirst)
{
    // The answer to a post and the broadcast of the stored message can arrive in either order, and
    // both orders have to end in the same state. Each runs in a new session.
    for (bool postedFirst : { true, false }) {
        makeSession();
        connectWithThreads(QJsonArray { messageJson("2"), messageJson("1") });
        session->openThread("1");
        event({ { "type", "threadMessages" }, { "rootId", "1" },
            { "messages", QJsonArray { messageJson("1") } } });
        session->reply("1", "mine");
        const QJsonObject reply = messageJson("10", "f1", "1", { { "isOwn", true }, { "body", "mine" } });
        const QJsonObject posted { { "type", "posted" }, { "message", reply } };
        // Both events carry the same message, id 10. Only the first may add it: a second count
        // would give replyCount 2 and list "10" twice.
        const QJsonObject stored { { "type", "newMessage" }, { "message", reply }, { "rootId", "1" } };
        event(postedFirst ? posted : stored);
        event(postedFirst ? stored : posted);

        EXPECT_FALSE(session->isPosting());
        EXPECT_EQ(messageIds(), QStringList({ "1", "10" })) << postedFirst;
        // The reply moves thread 1 ahead of 2, even though it is the user's own.
        EXPECT_EQ(threadIds(), QStringList({ "1", "2" })) << postedFirst;
        EXPECT_EQ(session->threads().at(0).replyCount, 1) << postedFirst;
        EXPECT_EQ(session->threads().at(0).unread, 0) << postedFirst;
        EXPECT_EQ(session->threads().at(0).preview, "mine") << postedFirst;
        EXPECT_EQ(forumUnread("f1"), 3) << postedFirst; // own messages add nothing
    }
}

TEST_F(ForumsSessionTest, SomeoneElsesReplyMovesItsThreadUpAndCountsAsUnread)
{
    connectWithThreads(QJsonArray { messageJson("3"), messageJson("2"), messageJson("1") });
    const QJsonObject reply = messageJson("11", "f1", "2",
        { { "body", "\x1b[33mGreat\x1b[0m idea" }, { "author", QJsonObject { { "name", "carol" } } },
            { "date", "2026-03-02T09:00:00Z" } });
    event({ { "type", "newMessage" }, { "message", reply }, { "rootId", "2" } });
    // The reply belongs to thread 2, so that row moves to the front and the other two keep their
    // order.
    EXPECT_EQ(threadIds(), QStringList({ "2", "3", "1" }));
    const ForumMessage& thread = session->threads().at(0);
    EXPECT_EQ(thread.replyCount, 1);
    EXPECT_EQ(thread.lastAuthorName, "carol");
    EXPECT_EQ(thread.lastReplyAt, QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
    // The preview is the reply's body without its colour codes, while the subject below stays that
    // of the thread.
    EXPECT_EQ(thread.preview, "Great idea");
    EXPECT_EQ(thread.unread, 1);
    EXPECT_EQ(thread.subject, "Subject 2");
    // The tree gives f1 3 unread messages, and this reply makes it 4. The thread's own count goes
    // from 0 to 1.
    EXPECT_EQ(forumUnread("f1"), 4);

    // A new thread by someone else goes to the front once.
    const QJsonObject root = messageJson("12");
    event({ { "type", "newMessage" }, { "message", root }, { "rootId", "12" } });
    event({ { "type", "newMessage" }, { "message", root }, { "rootId", "12" } });
    EXPECT_EQ(threadIds(), QStringList({ "12", "2", "3", "1" }));
    // Three threads were loaded and one was added. The repeated event counts for nothing, so the
    // total is 4 and not 5.
    EXPECT_EQ(session->totalThreads(), 4);
}

TEST_F(ForumsSessionTest, ANewThreadOfTheUsersOwnOpensItOrOnlyRefreshesTheTree)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    // This thread belongs to f2 while f1 is selected, so the shown list stays as it is, no thread
    // opens and only a new tree is asked for.
    event({ { "type", "posted" }, { "message", messageJson("20", "f2") } });
    EXPECT_EQ(threadIds(), QStringList({ "1" }));
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0], QJsonObject({ { "type", "tree" } }));

    transport->forgetSent();
    // In the selected forum the new thread goes to the front and opens. Its messages are asked for
    // before the tree.
    event({ { "type", "posted" }, { "message", messageJson("21") } });
    EXPECT_EQ(threadIds(), QStringList({ "21", "1" }));
    EXPECT_EQ(session->totalThreads(), 2);
    EXPECT_EQ(session->openThreadRootId(), "21");
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0], QJsonObject({ { "type", "thread" }, { "rootId", "21" } }));
    EXPECT_EQ(sent()[1], QJsonObject({ { "type", "tree" } }));
}

TEST_F(ForumsSessionTest, SmallEventsChangeWhatTheySayAndNothingElse)
{
    // An event and a check of what it changed. Each row starts from the same state: thread 1 open
    // with the messages 1 and 5, thread 2 listed after it, and a reply without an answer.
    struct Case {
        const char* name;
        QJsonObject event;
        std::function<void()> check;
    };
    // A readState of 0 for the shown forum also clears the counts of its threads, while one for f3
    // leaves them at 4. A missing count is not read as 0: f1 keeps the 3 from the tree.
    const Case cases[] = {
        { "readState 0 clears the listed threads",
            { { "type", "readState" }, { "forumId", "f1" }, { "unread", 0 } },
            [&] {
                EXPECT_EQ(forumUnread("f1"), 0);
                EXPECT_EQ(session->threads().at(0).unread, 0);
            } },
        { "readState of another forum", { { "type", "readState" }, { "forumId", "f3" }, { "unread", 9 } },
            [&] {
                EXPECT_EQ(forumUnread("f3"), 9);
                EXPECT_EQ(session->threads().at(0).unread, 4);
            } },
        { "readState without a count", { { "type", "readState" }, { "forumId", "f1" } },
            [&] { EXPECT_EQ(forumUnread("f1"), 3); } },
        { "edited replaces the shown message",
            { { "type", "edited" },
                { "message", messageJson("1", "f1", std::nullopt, { { "body", "new" } }) } },
            [&] { EXPECT_EQ(session->threadMessages().at(0).body, "new"); } },
        { "deleted reply", { { "type", "deleted" }, { "id", "5" } },
            [&] {
                // Deleting a reply takes it out of the open thread, which stays open.
                EXPECT_EQ(messageIds(), QStringList({ "1" }));
                EXPECT_EQ(session->openThreadRootId(), "1");
            } },
        { "deleted root", { { "type", "deleted" }, { "id", "1" } },
            [&] {
                // Deleting the root closes the thread and takes its row out of the list, so the
                // total falls from 2 to 1. In the next row the id is the number 1 and not text,
                // and nothing is removed.
                EXPECT_EQ(session->openThreadRootId(), std::nullopt);
                EXPECT_TRUE(session->threadMessages().isEmpty());
                EXPECT_EQ(threadIds(), QStringList({ "2" }));
                EXPECT_EQ(session->totalThreads(), 1);
            } },
        { "deleted with a number id", { { "type", "deleted" }, { "id", 1 } },
            [&] { EXPECT_EQ(session->threads().size(), 2); } },
        { "error without a message", { { "type", "error" }, { "for", "post" } },
            [&] {
                // An error without a text gets a fixed one, so lastError is still set. It also
                // ends the wait for the pending reply.
                EXPECT_EQ(session->lastError(), "Unknown server error");
                EXPECT_FALSE(session->isPosting());
            } },
        { "search results of another forum", { { "type", "searchResults" }, { "forumId", "f2" } },
            [&] { EXPECT_EQ(session->searchResults(), std::nullopt); } },
        { "empty search results", { { "type", "searchResults" }, { "forumId", "f1" } },
            [&] { EXPECT_EQ(session->searchResults(), QList<ForumMessage>()); } },
        { "report filed", { { "type", "reportFiled" } }, [&] { EXPECT_EQ(session->threads().size(), 2); } },
        { "unknown type", { { "type", "poll" } },
            [&] { EXPECT_EQ(forumsLog().last(), "[ForumsSession] Unhandled packet type: poll"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        connectWithThreads(
            QJsonArray { messageJson("1", "f1", std::nullopt, { { "unread", 4 } }), messageJson("2") });
        session->openThread("1");
        event({ { "type", "threadMessages" }, { "rootId", "1" },
            { "messages", QJsonArray { messageJson("1"), messageJson("5", "f1", "1") } } });
        // Showing the thread has set its count to 0. Without putting 4 back, the readState rows
        // could not tell a cleared count from an untouched one.
        session->threadModel().update(0, [](ForumMessage& m) { m.unread = 4; });
        // Leaves a post pending, so the error row has a wait to end.
        session->reply("1", "x");
        event(c.event);
        c.check();
    }
}

// The thread list's row of the open thread follows the replies that are left: the newest one left becomes
// the last reply and the preview, and with none left the row shows the thread's own text again.
TEST_F(ForumsSessionTest, AfterADeleteTheThreadsSummaryFollowsWhatIsLeft)
{
    struct Case {
        const char* name;
        QStringList deleted;
        std::optional<QString> lastAuthor;
        std::optional<QString> preview;
        qint64 replies;
    };
    // The thread starts with two replies, 6 by carol at 11:00 and 7 by dave at 12:00. Without 7
    // the summary falls back to carol's. Without 6 it stays dave's and only the count drops to 1.
    // Id 99 matches nothing, so the count stays 2.
    const Case cases[] = {
        { "the newest reply", { "7" }, "carol", "older reply", 1 },
        { "an older reply", { "6" }, "dave", "newest reply", 1 },
        { "both replies", { "7", "6" }, std::nullopt, "the root", 0 },
        { "a message of no listed thread", { "99" }, "dave", "newest reply", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        // The row's summary agrees with the messages loaded below, so a difference at the end can
        // only come from the deletes.
        connectWithThreads(QJsonArray { messageJson("1", "f1", std::nullopt,
            { { "body", "the root" }, { "replyCount", 2 }, { "preview", "newest reply" },
                { "lastAuthor", QJsonObject { { "name", "dave" } } },
                { "lastReplyAt", "2026-03-01T12:00:00Z" } }) });
        session->openThread("1");
        event({ { "type", "threadMessages" }, { "rootId", "1" },
            { "messages",
                QJsonArray { messageJson("1", "f1", std::nullopt, { { "body", "the root" } }),
                    messageJson("6", "f1", "1",
                        { { "body", "older reply" }, { "date", "2026-03-01T11:00:00Z" },
                            { "author", QJsonObject { { "name", "carol" } } } }),
                    messageJson("7", "f1", "1",
                        { { "body", "\x1b[31mnewest\x1b[0m reply" }, { "date", "2026-03-01T12:00:00Z" },
                            { "author", QJsonObject { { "name", "dave" } } } }) } } });
        // The deletes come one at a time, so the row with both replies passes through carol's
        // summary before the thread's own text returns.
        for (const QString& id : c.deleted)
            event({ { "type", "deleted" }, { "id", id } });
        ASSERT_EQ(session->threads().size(), 1);
        const ForumMessage& thread = session->threads().at(0);
        EXPECT_EQ(thread.lastAuthorName, c.lastAuthor);
        EXPECT_EQ(thread.preview, c.preview);
        EXPECT_EQ(thread.replyCount, c.replies);
        // Time and author of the last reply have to come and go together: with no reply left,
        // neither may keep its old value.
        EXPECT_EQ(thread.lastReplyAt.has_value(), c.lastAuthor.has_value());
    }
}

TEST_F(ForumsSessionTest, AnErrorStaysUntilTheWindowClearsIt)
{
    connectWithThreads(page(3, 1));
    event({ { "type", "error" }, { "message", "No such forum" }, { "for", "threads" } });
    EXPECT_EQ(session->lastError(), "No such forum");
    EXPECT_EQ(forumsLog().last(), "[ForumsSession] server error for threads: No such forum");
    // A new tree and a change of forum both leave the error in place, so whoever shows it has to
    // call clearLastError.
    event(treeJson());
    session->selectForum("f2");
    EXPECT_EQ(session->lastError(), "No such forum");
    session->clearLastError();
    EXPECT_EQ(session->lastError(), std::nullopt);
}

TEST_F(ForumsSessionTest, BlocksFetchTheOpenThreadAndTheListAgain)
{
    connectWithThreads(page(3, 1));
    session->openThread("2");
    event(
        { { "type", "threadMessages" }, { "rootId", "2" }, { "messages", QJsonArray { messageJson("2") } } });
    transport->forgetSent();
    event({ { "type", "blocks" }, { "users", QJsonArray { "eve" } } });
    // The shown messages go at once, before the new answer arrives, but the thread stays the open
    // one. It is asked for again ahead of the list.
    EXPECT_TRUE(session->threadMessages().isEmpty());
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0], QJsonObject({ { "type", "thread" }, { "rootId", "2" } }));
    EXPECT_EQ(sent()[1], QJsonObject({ { "type", "threads" }, { "forumId", "f1" } }));
}

TEST_F(ForumsSessionTest, MalformedPacketsChangeNothing)
{
    connectWithThreads(page(3, 1));
    const QList<ForumMessage> before = session->threads().toList();
    // Each payload fails at another point: no JSON, no object, a type that is no text, no type,
    // threads that are no array, a message without a forumId, and a complete message without a
    // rootId beside it.
    const QByteArray payloads[] = { "not json", "[1,2]", "{\"type\":7}", "{}",
        "{\"type\":\"threadList\",\"forumId\":\"f1\",\"threads\":\"x\",\"append\":true}",
        "{\"type\":\"newMessage\",\"message\":{\"id\":\"9\"},\"rootId\":\"9\"}",
        "{\"type\":\"newMessage\",\"message\":{\"id\":\"9\",\"forumId\":\"f1\",\"subject\":\"s\"}}" };
    for (const QByteArray& payload : payloads)
        transport->deliver(ScriptedTransport::frame(1, payload));
    // A frame of type 2 is passed over without being read as an event. Like the payloads above, it
    // does not cost the connection.
    transport->deliver(ScriptedTransport::frame(2, "binary"));
    EXPECT_EQ(session->threads().toList(), before);
    EXPECT_EQ(session->totalThreads(), 3);
    EXPECT_EQ(forumUnread("f1"), 3);
    EXPECT_TRUE(session->isForumsConnected());
}

} // namespace
} // namespace tavren::test

namespace tavren::test {
namespace {

// Runs the event loop until `condition` holds (a worker's result arrives through it); the bound only turns a
// hang into a failure.
bool waitForWorker(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the time, so one that already holds returns true without
    // running the event loop. After 120000 ms, two minutes, the answer is false and the caller's
    // assertion fails.
    while (!condition()) {
        if (elapsed.elapsed() > 120000)
            return false;
        // Handles events for at most 5 ms per pass, then gives up the time slice so that the
        // worker can get on.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

TEST_F(ForumsSessionTest, ALargeThreadIsReadAsideAndWhatCameAfterItWaitsItsTurn)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    session->openThread("1");
    QJsonArray messages { messageJson("1") };
    const QString body(2000, u'x');
    // 799 replies of 2000 characters each come to about 1.6 million characters. The assertion
    // below keeps the test honest should the threshold be raised: a smaller frame would be read
    // directly and prove nothing about the order.
    for (int id = 2; id <= 800; ++id)
        messages.append(messageJson(QString::number(id), "f1", "1", { { "body", body } }));
    const QJsonObject large { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", messages } };
    ASSERT_GT(
        QJsonDocument(large).toJson(QJsonDocument::Compact).size(), ForumDecodedEvent::offThreadThreshold);

    // All three frames come in one chunk, and the two small ones have to wait for the large one.
    // If the delete went first, it would find no message 7, and the thread would then bring it in
    // after all.
    transport->deliver(ScriptedTransport::jsonFrame(large)
        + ScriptedTransport::jsonFrame({ { "type", "deleted" }, { "id", "7" } })
        + ScriptedTransport::jsonFrame({ { "type", "error" }, { "message", "after" } }));
    // Nothing behind the large frame went ahead of it.
    EXPECT_TRUE(session->threadMessages().isEmpty());
    EXPECT_EQ(session->lastError(), std::nullopt);

    // The error is the last frame, so once it is set the thread and the delete have been applied
    // as well.
    ASSERT_TRUE(waitForWorker([&] { return session->lastError().has_value(); }));
    // 800 messages less the deleted one. The preview checked below is the 2000-character body cut
    // to its first 240 characters.
    EXPECT_EQ(session->threadMessages().size(), 799);
    EXPECT_FALSE(messageIds().contains("7"));
    EXPECT_EQ(session->threadMessages().last().preview, QString(240, u'x'));
}

TEST_F(ForumsSessionTest, ALargeFrameStillReadingWhenTheSessionGoesIsDropped)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    session->openThread("1");
    QJsonArray messages;
    for (int id = 1; id <= 600; ++id)
        messages.append(
            messageJson(QString::number(id), "f1", std::nullopt, { { "body", QString(2000, u'y') } }));
    transport->deliver(ScriptedTransport::jsonFrame(
        { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", messages } }));
    // The order of these three steps is the test: the session goes while its frame may still be in
    // work, the pool then finishes, and the event loop hands over whatever the worker posted. A
    // result that still reached for the session would do so here.
    session.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED(); // nothing touched the removed session
}

} // namespace
} // namespace tavren::test
