/*
 * Checks what the forums view model shows and sends, against a real session on a scripted
 * transport. A test feeds in frames as the board would, acts on a model for one kind of pane, and
 * then reads the model's state, the frames sent and the pushes collected for the home screen.
 * Models in one test share the session, so a change made through one can show in another. The
 * split pane keeps its choices to itself, while the single panes also push what was chosen.
 */
#include "ForumsSessionFixture.h"

#include "forums/ForumsViewModel.h"

namespace tavren::test {
namespace {

// Adds view models on top of the session. A test holds its models as locals, so they are gone
// before the base class destroys the session they were built on.
class ForumsViewModelTest : public ForumsSessionTest {
protected:
    std::unique_ptr<ForumsViewModel> view(ForumsPane pane = ForumsPane::split())
    {
        auto model = std::make_unique<ForumsViewModel>(*session, pane);
        // Pushes are only recorded, so a test can check both that one was made and, by an empty
        // list, that none was.
        model->homePush = [this](const ForumsPush& push) { pushes.append(push); };
        return model;
    }
    // Keeps the order of sending, so comparing with a list also checks which request went first.
    QStringList sentTypes() const
    {
        QStringList out;
        for (const QJsonObject& frame : sent())
            out.append(frame.value("type").toString());
        return out;
    }
    QList<ForumsPush> pushes;
};

// The steps build on each other: each starts from the state the one before left, so they cannot be
// reordered or run alone. One model serves them all, which shows that the banner follows the
// session without the model being made again.
TEST_F(ForumsViewModelTest, TheBannerShowsTheFirstStateThatHolds)
{
    auto model = view();
    EXPECT_EQ(model->windowTitle(), "Tavren Forums");
    struct Step {
        const char* name;
        std::function<void()> act;
        // No value means that no banner is expected, as once the session is connected.
        std::optional<ForumsBanner> banner;
    };
    const Step steps[] = {
        { "before connecting", [] {},
            ForumsBanner {
                "Connecting\u2026", "antenna.radiowaves.left.and.right", ForumsBanner::Tone::Secondary } },
        { "connected", [&] { enterPacketMode(); }, std::nullopt },
        { "lost", [&] { transport->lose(); },
            ForumsBanner {
                "Reconnecting\u2026", "arrow.triangle.2.circlepath", ForumsBanner::Tone::Orange } },
        { "refused",
            [&] {
                // The lost connection is waiting to be retried, and time moves only by hand, so
                // the clock is stepped before the transport comes up again.
                clock.advance(2s);
                transport->comeUp();
                transport->deliver("Auto-login failed");
            },
            ForumsBanner {
                ForumsSession::loginFailedText, "exclamationmark.triangle.fill", ForumsBanner::Tone::Red } },
        { "given up",
            [&] {
                // Counts from 0 up to and including the limit, one failure more than the allowed
                // attempts: a limit of 3 would give 4 passes. Each 30 second step lets the next
                // attempt start before it is failed in turn.
                for (int attempt = 0; attempt <= ForumsSession::maxReconnectAttempts; ++attempt) {
                    transport->fail();
                    clock.advance(30s);
                }
            },
            ForumsBanner { "Couldn't reach Tavren. Try again later.", "exclamationmark.triangle.fill",
                ForumsBanner::Tone::Red, true } },
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(model->banner(), step.banner) << step.name;
    }
}

// The error belongs to the session, not to a pane. One error frame therefore shows in both the
// split and the forums pane, and dismissing it in one removes it from the other.
TEST_F(ForumsViewModelTest, OnlyTheRootPanesShowTheServerErrorAndClosingItClearsIt)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto split = view();
    auto tree = view(ForumsPane::forums());
    auto list = view(ForumsPane::threads("f1"));
    auto thread = view(ForumsPane::thread("1"));
    event({ { "type", "error" }, { "message", "Nope" } });
    EXPECT_TRUE(split->showsServerError());
    EXPECT_TRUE(tree->showsServerError());
    EXPECT_FALSE(list->showsServerError());
    EXPECT_FALSE(thread->showsServerError());
    tree->dismissServerError();
    EXPECT_EQ(session->lastError(), std::nullopt);
    EXPECT_FALSE(split->showsServerError());
}

// A split pane asks again for all it shows, while a thread or threads pane asks only if the
// session does not already have that thread open or that forum selected.
TEST_F(ForumsViewModelTest, AppearingAsksForWhatThePaneShows)
{
    auto split = view();
    split->appear();
    EXPECT_TRUE(sent().isEmpty()); // not connected: the session asks once packet mode starts
    connectWithThreads(QJsonArray { messageJson("1"), messageJson("2") });
    session->openThread("1");
    // Drops the request made by openThread(), so that the list checked below comes from appear()
    // alone.
    transport->forgetSent();

    split->appear();
    EXPECT_EQ(sentTypes(), QStringList({ "tree", "threads", "thread" }));
    transport->forgetSent();
    // Thread 1 is already open, so nothing goes out; thread 2 is not, so its pane sends one
    // request.
    view(ForumsPane::thread("1"))->appear();
    EXPECT_TRUE(sent().isEmpty());
    view(ForumsPane::thread("2"))->appear();
    EXPECT_EQ(sentTypes(), QStringList({ "thread" }));
    transport->forgetSent();
    view(ForumsPane::threads("f1"))->appear();
    EXPECT_TRUE(sent().isEmpty());
    // The session still has f1 selected at this point, so this pane moves the selection to f3.
    view(ForumsPane::threads("f3"))->appear();
    EXPECT_EQ(session->selectedForumId(), "f3");
}

// Choosing f1 again in the split pane does nothing, as it is already selected there. The forums
// pane has no selection of its own, so the same choice reloads the threads and makes a push.
TEST_F(ForumsViewModelTest, ChoosingAForumInTheHomeTreeReloadsAndPushesIt)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto split = view();
    EXPECT_EQ(split->treeSelection(), "f1");
    split->chooseForum("f1");
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(pushes.isEmpty());

    auto tree = view(ForumsPane::forums());
    EXPECT_EQ(tree->treeSelection(), std::nullopt);
    tree->chooseForum("f1");
    EXPECT_EQ(sentTypes(), QStringList({ "threads" }));
    ASSERT_EQ(pushes.size(), 1);
    // The push carries the session's id beside the forum's, as a forum id alone does not say which
    // board it belongs to.
    EXPECT_EQ(pushes[0], (ForumsPush { ForumsPush::Kind::Forum, session->id(), "f1" }));
}

// Follows one model from no connection, through a forum with more threads than are loaded, to an
// empty forum that takes no posts.
TEST_F(ForumsViewModelTest, TheThreadListsTitleNotesAndButtonsFollowTheForum)
{
    auto model = view();
    EXPECT_EQ(model->threadListTitle(), "Threads");
    EXPECT_FALSE(model->newThreadEnabled());
    EXPECT_FALSE(model->markAllReadEnabled());
    EXPECT_TRUE(model->showsNoThreads());

    enterPacketMode();
    QJsonObject tree = treeJson();
    QJsonArray conferences = tree["conferences"].toArray();
    QJsonObject general = conferences[0].toObject();
    // f1 is read only yet can be posted to, which gives the sysop form of the note; f2 cannot be
    // posted to and gets the plain one.
    general["forums"]
        = QJsonArray { QJsonObject { { "id", "f1" }, { "name", "Lobby" }, { "description", "Hi" },
                           { "canPost", true }, { "readOnly", true }, { "unread", 2 } },
              QJsonObject { { "id", "f2" }, { "name", "News" }, { "canPost", false } } };
    // QJson containers hand out copies, so the changed conference is put back into the array and
    // the array into the tree; without both steps the board would send the old tree.
    conferences[0] = general;
    tree["conferences"] = conferences;
    event(tree);
    EXPECT_FALSE(model->showsNoThreads()); // the first page is on its way
    EXPECT_EQ(model->threadListTitle(), "Lobby");
    EXPECT_EQ(model->forumDescription(), "Hi");
    EXPECT_EQ(model->readOnlyNote(), "Read only (you can post as sysop)");
    EXPECT_TRUE(model->newThreadEnabled());
    EXPECT_TRUE(model->markAllReadEnabled());

    QJsonArray page;
    // Ids 45 down to 26 make 20 threads. With a total of 45 there are 25 older ones left, so the
    // button shows.
    for (int id = 45; id > 25; --id)
        page.append(messageJson(QString::number(id)));
    event({ { "type", "threadList" }, { "forumId", "f1" }, { "threads", page }, { "totalThreads", 45 } });
    EXPECT_TRUE(model->showsLoadOlder());
    EXPECT_TRUE(model->loadOlderEnabled());
    model->loadOlder();
    // The button stays visible but is disabled while the request is unanswered, which stops a
    // second click from asking twice.
    EXPECT_FALSE(model->loadOlderEnabled());
    // The answer lowers the total to 20, no more than the threads already held, so there is
    // nothing older to offer.
    event({ { "type", "threadList" }, { "forumId", "f1" }, { "threads", page }, { "totalThreads", 20 } });
    EXPECT_FALSE(model->showsLoadOlder());

    session->selectForum("f2");
    event({ { "type", "threadList" }, { "forumId", "f2" }, { "threads", QJsonArray() } });
    EXPECT_EQ(model->readOnlyNote(), "Read only");
    EXPECT_FALSE(model->newThreadEnabled());
    EXPECT_FALSE(model->markAllReadEnabled());
    EXPECT_TRUE(model->showsNoThreads());
    EXPECT_EQ(model->forumDescription(), std::nullopt);
}

// rowFace() is static and works from the message alone, so no connection is needed.
TEST_F(ForumsViewModelTest, ARowShowsItsUnreadCountAndWhoWroteLast)
{
    ForumMessage thread;
    thread.id = "1";
    thread.subject = "Hello";
    thread.authorName = "alice";
    thread.isOwn = true;
    thread.date = QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc());
    ForumThreadRowFace face = ForumsViewModel::rowFace(thread);
    EXPECT_FALSE(face.showsUnread);
    EXPECT_EQ(face.who, "alice");
    // The accent goes with the name shown, not with the thread: it is lost below when carol
    // replies last, although the thread is still the user's own.
    EXPECT_TRUE(face.whoIsAccent);
    EXPECT_EQ(face.replyCount, std::nullopt);
    EXPECT_EQ(face.time, thread.date);

    thread.unread = 2;
    thread.replyCount = 4;
    thread.lastAuthorName = "carol";
    thread.lastReplyAt = QDateTime(QDate(2026, 1, 2), QTime(9, 0), QTimeZone::utc());
    // An empty preview counts as none, so the row has no blank line to draw.
    thread.preview = "";
    face = ForumsViewModel::rowFace(thread);
    EXPECT_TRUE(face.showsUnread);
    EXPECT_EQ(face.unreadText, "2 new");
    EXPECT_TRUE(face.showsReplyArrow);
    EXPECT_EQ(face.who, "carol");
    EXPECT_FALSE(face.whoIsAccent);
    EXPECT_EQ(face.time, *thread.lastReplyAt);
    EXPECT_EQ(face.replyCount, 4);
    EXPECT_EQ(face.preview, std::nullopt);

    // Replies without a last author show the thread's author.
    thread.lastAuthorName.reset();
    EXPECT_EQ(ForumsViewModel::rowFace(thread).who, "alice");
}

TEST_F(ForumsViewModelTest, SearchRunsOnSubmitAndEndsWithAnEmptyField)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto model = view(ForumsPane::threads("f1"));
    model->setSearchText("  ");
    EXPECT_TRUE(sent().isEmpty());
    model->submitSearch();
    // The two spaces go out untrimmed. value(0) gives an empty object if nothing was sent, so the
    // check fails instead of reading past the end.
    EXPECT_EQ(sent().value(0).value("query"), "  ");
    event({ { "type", "searchResults" }, { "forumId", "f1" },
        { "messages", QJsonArray { messageJson("7", "f1", "5"), messageJson("9") } } });
    EXPECT_TRUE(model->showsSearchResults());
    EXPECT_EQ(model->searchHeader(), "Results for \u201C  \u201D");

    transport->forgetSent();
    // A result opens the thread it belongs to: message 7 has parent 5, so root 5 is asked for,
    // while message 9 has no parent and is its own root.
    model->chooseSearchResult(session->searchResults()->at(0));
    model->chooseSearchResult(session->searchResults()->at(1));
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0].value("rootId"), "5");
    EXPECT_EQ(sent()[1].value("rootId"), "9");
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(pushes[0], (ForumsPush { ForumsPush::Kind::Thread, session->id(), "5" }));

    // Emptying the field ends the search at once, with no submit; that differs from typing, which
    // waits for one.
    model->setSearchText("");
    EXPECT_FALSE(model->showsSearchResults());
    EXPECT_EQ(session->lastSearchQuery(), "");
}

// Drafts are kept per thread: switching to thread 2 shows an empty field, and returning to thread
// 1 brings its text back.
TEST_F(ForumsViewModelTest, AReplyDraftFollowsItsThread)
{
    connectWithThreads(QJsonArray { messageJson("1"), messageJson("2") });
    auto model = view();
    model->chooseThread("1");
    model->setReplyText("half a thought");
    model->chooseThread("2");
    EXPECT_EQ(model->replyText(), "");
    model->chooseThread("1");
    EXPECT_EQ(model->replyText(), "half a thought");

    // An emptied draft has to replace the stored one, or the old text would return when the thread
    // is opened again.
    model->setReplyText("");
    model->chooseThread("2");
    model->chooseThread("1");
    EXPECT_EQ(model->replyText(), "");
    model->clearThreadSelection();
    EXPECT_EQ(session->openThreadRootId(), std::nullopt);
    EXPECT_TRUE(pushes.isEmpty());
}

// The result of sending is held back until the sheet reports that it has closed; only then does
// one of the two alerts show.
TEST_F(ForumsViewModelTest, AReportGoesOutBeforeItsBlockAndIsAcknowledgedOnlyWhenSent)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto model = view();
    const ReportTarget target("forum", 12, "eve", "text", true);
    model->setReportTarget(target);
    // The last argument asks for the author to be blocked too, which is why a second frame follows
    // the report.
    model->sendReport("spam", "note", true);
    EXPECT_FALSE(model->showsReportSent()); // not before the sheet has closed
    model->reportSheetClosed();
    EXPECT_TRUE(model->showsReportSent());
    EXPECT_EQ(sentTypes(), QStringList({ "report", "block" }));
    EXPECT_EQ(sent()[1].value("user"), "eve");
    // Clears the first alert, so the checks after the cancelled sheet cannot be met by an old one.
    model->dismissReportAlert();

    // Cancelled: nothing at all.
    model->setReportTarget(target);
    model->reportSheetClosed();
    EXPECT_FALSE(model->showsReportSent());
    EXPECT_EQ(model->reportNotSent(), std::nullopt);

    // With the connection lost the same steps must end in the failure text and not in the
    // acknowledgement.
    transport->lose();
    model->setReportTarget(target);
    model->sendReport("spam", "", false);
    model->reportSheetClosed();
    EXPECT_FALSE(model->showsReportSent());
    EXPECT_EQ(model->reportNotSent(), "Not connected to the board. The report was not sent.");
}

// Setting the target only opens the question. Cancelling and confirming both clear it, but only
// confirming sends a frame.
TEST_F(ForumsViewModelTest, DeletingAsksFirstAndCancellingSendsNothing)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto model = view();
    std::optional<ForumMessage> message = ForumMessage::fromJson(messageJson("5", "f1", "1"), clock.now());
    model->setDeleteTarget(message);
    model->cancelDelete();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(model->deleteTarget(), std::nullopt);
    model->setDeleteTarget(message);
    model->confirmDelete();
    ASSERT_EQ(sent().size(), 1);
    // Compares the whole frame, so an extra field would fail the test as well as a wrong id.
    EXPECT_EQ(sent()[0], QJsonObject({ { "type", "delete" }, { "id", "5" } }));
    EXPECT_EQ(model->deleteTarget(), std::nullopt);
}

} // namespace
} // namespace tavren::test
