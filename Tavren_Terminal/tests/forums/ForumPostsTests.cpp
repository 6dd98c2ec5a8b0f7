// The composers' actions, the message menu and the thread's positioning, over a session on a scripted
// board with time stepped by hand.

#include "ForumsSessionFixture.h"

#include "forums/ForumsViewModel.h"
#include "forums/ThreadPositioner.h"

namespace tavren::test {
namespace {

using Action = ForumMessageMenuItem::Action;

// Supplies the starting state for the tests below. Server messages are fed in through event, and
// what the client sends is read back through sent.
class ForumPostsTest : public ForumsSessionTest {
protected:
    // Connected, forum f1 (which takes posts) selected, thread 1 open with `messages`.
    std::unique_ptr<ForumsViewModel> openThread(const QJsonArray& messages, const QString& root = "1")
    {
        // The thread list must be there before a thread can be chosen from it, and the messages
        // arrive after the choice, as a reply from the board would.
        connectWithThreads(QJsonArray { messageJson(root) });
        auto model = std::make_unique<ForumsViewModel>(*session, ForumsPane::split());
        model->chooseThread(root);
        event({ { "type", "threadMessages" }, { "rootId", root }, { "messages", messages } });
        // Drops the requests made while opening the thread, so that sent holds just what the test
        // itself causes.
        transport->forgetSent();
        return model;
    }
    // With nothing sent this is an empty object, whose values read as empty strings; a check then
    // fails normally instead of reading past an empty list.
    QJsonObject lastSent() const { return sent().isEmpty() ? QJsonObject {} : sent().last(); }
    // Looks the message up as the session holds it now. An unknown id gives a default message with
    // an empty id.
    ForumMessage shownMessage(const QString& id) const
    {
        for (const ForumMessage& message : session->threadMessages())
            if (message.id == id)
                return message;
        return {};
    }
};

// Follows a reply from refusal through sending to the next one. Text of nothing but whitespace is
// refused without a request, and trimming leaves the colour codes around "thanks" untouched.
TEST_F(ForumPostsTest, AReplyGoesToItsTargetTrimmedAndEmptiesTheComposer)
{
    auto model = openThread({ messageJson("1"), messageJson("2", "f1", "1") });
    model->setReplyText("  \n\t ");
    EXPECT_FALSE(model->replySendEnabled());
    EXPECT_FALSE(model->sendReply());
    EXPECT_TRUE(sent().isEmpty());

    // Choosing Reply in the menu sets the target, which shows in the placeholder and later in
    // parentId; sending clears it.
    model->perform(Action::reply, shownMessage("2"));
    EXPECT_EQ(model->replyPlaceholder(), "Reply to bob\u2026");
    model->setReplyText("\n  \x1b[0;31mthanks\x1b[0m \n");
    EXPECT_TRUE(model->replySendEnabled());
    EXPECT_TRUE(model->sendReply());
    EXPECT_EQ(lastSent().value("parentId").toString(), "2");
    EXPECT_EQ(lastSent().value("body").toString(), "\x1b[0;31mthanks\x1b[0m");
    EXPECT_EQ(model->replyText(), "");
    EXPECT_EQ(model->replyTarget(), std::nullopt);
    EXPECT_EQ(model->replyPlaceholder(), "Reply to this thread\u2026");

    // While the post is outstanding nothing more goes; after it, a reply without a target answers the root.
    model->setReplyText("again");
    EXPECT_FALSE(model->replySendEnabled());
    EXPECT_FALSE(model->sendReply());
    // The board's confirmation ends the outstanding post, and the reply refused above now goes out
    // with its text still in place.
    event({ { "type", "posted" } });
    EXPECT_TRUE(model->sendReply());
    EXPECT_EQ(lastSent().value("parentId").toString(), "1");
}

// Fills the reply, the new thread and the edit before the connection drops. Each send must then
// return false and leave its draft or target alone, and no post may be marked as outstanding, or
// the composers would stay blocked.
TEST_F(ForumPostsTest, NothingIsClearedForARequestThatNeverWent)
{
    auto model = openThread({ messageJson("1") });
    model->setReplyText("kept");
    model->newSubject = "Subject";
    model->newBody = "body";
    model->setComposingNewThread(true);
    model->startEdit(shownMessage("1"));
    model->editText = "edited";
    transport->lose();
    ASSERT_FALSE(session->isForumsConnected());

    EXPECT_FALSE(model->replySendEnabled());
    EXPECT_FALSE(model->postEnabled());
    EXPECT_FALSE(model->saveEnabled());
    EXPECT_FALSE(model->sendReply());
    EXPECT_FALSE(model->postNewThread());
    EXPECT_FALSE(model->saveEdit());
    EXPECT_EQ(model->replyText(), "kept");
    EXPECT_TRUE(model->isComposingNewThread());
    EXPECT_TRUE(model->editTarget().has_value());
    EXPECT_FALSE(session->isPosting());
}

// Subject and body are treated differently: " Hello " goes out as "Hello", but the body keeps its
// line breaks. Both must contain something other than whitespace.
TEST_F(ForumPostsTest, ANewThreadNeedsASubjectAndGoesOutWithItsBodyUntrimmed)
{
    auto model = openThread({ messageJson("1") });
    EXPECT_EQ(model->newThreadTitle(), "New Thread in Lobby");
    model->startNewThread();
    model->newBody = "\nbody\n\n";
    // The third subject is a no-break space, which counts as whitespace too.
    const std::pair<const char*, bool> subjects[]
        = { { "", false }, { " \t ", false }, { "\u00A0", false }, { " Hello ", true } };
    for (const auto& [subject, enabled] : subjects) {
        model->newSubject = subject;
        EXPECT_EQ(model->postEnabled(), enabled) << subject;
    }
    model->newBody = " \n ";
    EXPECT_FALSE(model->postEnabled());
    model->newBody = "\nbody\n\n";
    EXPECT_TRUE(model->postNewThread());
    EXPECT_EQ(lastSent().value("subject").toString(), "Hello");
    EXPECT_EQ(lastSent().value("body").toString(), "\nbody\n\n");
    EXPECT_FALSE(model->isComposingNewThread());
}

// The warning concerns what an edit through the colour codec would drop. The background code 44 in
// the first body would be lost; the plain red in the second would survive.
TEST_F(ForumPostsTest, AnEditIsSavedUntrimmedAndWarnsWhenItWouldLoseCodes)
{
    const QString body = "\x1b[44;33mblue ground\x1b[0m\n";
    auto model = openThread({ messageJson("1", "f1", std::nullopt, { { "body", body }, { "isOwn", true } }),
        messageJson("2", "f1", "1", { { "body", "\x1b[0;31mred\x1b[0m" }, { "isOwn", true } }) });
    model->perform(Action::edit, shownMessage("1"));
    EXPECT_EQ(model->editText, body);
    EXPECT_TRUE(model->editLosesCodes());
    EXPECT_TRUE(model->saveEdit()); // unchanged: byte for byte what came
    EXPECT_EQ(lastSent().value("body").toString(), body);
    EXPECT_EQ(model->editTarget(), std::nullopt);

    // The second edit is opened and saved with no event from the board in between.
    model->perform(Action::edit, shownMessage("2"));
    EXPECT_FALSE(model->editLosesCodes());
    model->editText = " \n";
    EXPECT_FALSE(model->saveEnabled());
    EXPECT_FALSE(model->saveEdit());
    model->editText = "new\n";
    EXPECT_TRUE(model->saveEdit());
    EXPECT_EQ(lastSent().value("body").toString(), "new\n");
}

// One's own message can be edited and removed but not reported. Another member's can be reported
// and its author blocked. An author with a foreign origin leaves just the reply.
TEST_F(ForumPostsTest, TheMenuOffersWhatTheMembersRoleAllows)
{
    auto model = openThread(
        { messageJson("1", "f1", std::nullopt, { { "isOwn", true } }), messageJson("2", "f1", "1"),
            messageJson("3", "f1", "1",
                { { "author", QJsonObject { { "name", "zed" }, { "origin", "other.bbs" } } } }) });
    // Reduces a menu to its actions, so that the order and the divider are compared along with the
    // choice.
    const auto actions = [&](const QString& id) {
        std::vector<Action> out;
        for (const ForumMessageMenuItem& item : model->messageMenu(shownMessage(id)))
            out.push_back(item.action);
        return out;
    };
    EXPECT_EQ(actions("1"), (std::vector { Action::reply, Action::edit, Action::remove }));
    EXPECT_EQ(actions("2"), (std::vector { Action::reply, Action::divider, Action::report, Action::block }));
    EXPECT_EQ(actions("3"), (std::vector { Action::reply }));
    // The divider takes index 1, which puts Report at index 2 and Block last.
    const std::vector<ForumMessageMenuItem> other = model->messageMenu(shownMessage("2"));
    EXPECT_EQ(other.back().title, "Block bob\u2026");
    EXPECT_TRUE(other.back().destructive);
    EXPECT_EQ(other[2].title, "Report\u2026");
}

// The excerpt sent with a report joins subject and body with a line feed and carries no sequences,
// not even the one that clears the screen. The id text "12" becomes the number 12.
TEST_F(ForumPostsTest, AReportShowsThePostAsTheReaderDoes)
{
    auto model = openThread({ messageJson("1"),
        messageJson("12", "f1", "1", { { "body", "\x1b[1;31mloud\x1b[0m words\x1b[2J" } }) });
    model->perform(Action::report, shownMessage("12"));
    ASSERT_TRUE(model->reportTarget());
    EXPECT_EQ(model->reportTarget()->contentId, 12);
    EXPECT_EQ(model->reportTarget()->excerpt, "Subject 12\nloud words");
    EXPECT_EQ(ForumsViewModel::replyingQuote(shownMessage("12")), "\u201Cloud words\u201D");
    ForumMessage longPost;
    // The 70 letters are cut to 60, and the quotation marks come on top of that limit.
    longPost.body = QString(70, u'x') + "\nend";
    EXPECT_EQ(ForumsViewModel::replyingQuote(longPost), "\u201C" + QString(60, u'x') + "\u201D");
    // Without a body the quote falls back to the subject.
    ForumMessage noBody;
    noBody.subject = "Only a subject";
    EXPECT_EQ(ForumsViewModel::replyingQuote(noBody), "\u201COnly a subject\u201D");
}

// Forum f2 is selected before the thread is chosen, and the message belongs to it as well. The
// menu still lists Reply, but disabled, and performing the action anyway must not set a target.
TEST_F(ForumPostsTest, AReadOnlyForumDisablesReplying)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    auto model = std::make_unique<ForumsViewModel>(*session, ForumsPane::split());
    session->selectForum("f2");
    model->chooseThread("1");
    event({ { "type", "threadMessages" }, { "rootId", "1" },
        { "messages", QJsonArray { messageJson("1", "f2") } } });
    EXPECT_FALSE(model->postingAllowed());
    model->setReplyText("hello");
    EXPECT_FALSE(model->replySendEnabled());
    EXPECT_FALSE(model->messageMenu(session->threadMessages().first()).front().enabled);
    model->perform(Action::reply, session->threadMessages().first());
    EXPECT_EQ(model->replyTarget(), std::nullopt);
}

// Records scroll requests as text such as "top 3" or "centre 6", so their order, kind and number
// can be compared at once.
class ThreadPositionerTest : public ForumPostsTest {
protected:
    // Must run before the events whose scrolling is to be seen, since nothing is recorded until
    // both callbacks are set.
    void track(ThreadPositioner& positioner)
    {
        positioner.scrollToTop = [this](const QString& id) { scrolls.append("top " + id); };
        positioner.scrollToCentre = [this](const QString& id) { scrolls.append("centre " + id); };
    }
    void deliverThread(const QString& root, const QJsonArray& messages)
    {
        event({ { "type", "threadMessages" }, { "rootId", root }, { "messages", messages } });
    }
    // A single arriving message, unlike deliverThread, which hands over the whole thread.
    void newReply(const QString& root, const QString& id)
    {
        event({ { "type", "newMessage" }, { "rootId", root }, { "message", messageJson(id, "f1", root) } });
    }
    QStringList scrolls;
};

// Walks through the life of an open thread: the first position, the repeats that let the layout
// settle, the 1.5 s in which arrivals restore the position, and the later behaviour.
TEST_F(ThreadPositionerTest, AThreadOpensAtItsFirstUnreadRowAndSettlesThere)
{
    connectWithThreads(QJsonArray { messageJson("1"), messageJson("5") });
    ForumsViewModel model(*session, ForumsPane::split());
    ThreadPositioner positioner(*session);
    track(positioner);
    model.chooseThread("1");
    // In reading order 3 comes before 2 (2 answers 3); both unread.
    deliverThread("1",
        { messageJson("1"), messageJson("2", "f1", "3", { { "isUnread", true } }),
            messageJson("3", "f1", "1", { { "isUnread", true } }) });
    // The messages come in the order 1, 2, 3, but the first unread one is looked for in reading
    // order, 1, 3, 2.
    EXPECT_EQ(positioner.firstUnreadId(), "3");
    EXPECT_EQ(scrolls, QStringList { "top 3" });
    // One scroll on delivery and three repeats within 600 ms make four.
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(scrolls, QStringList({ "top 3", "top 3", "top 3", "top 3" }));

    // A late arrival within 1.5 s re-applies the position; after that a reply is centred.
    scrolls.clear();
    clock.advance(std::chrono::milliseconds(800)); // 1.4 s since opening
    newReply("1", "4");
    // value gives an empty string for an empty list, so a missing scroll fails the check without
    // indexing out of range. Just the first entry is checked, as repeats may follow.
    EXPECT_EQ(scrolls.value(0), "top 3");
    // Runs out any repeats still pending and leaves the 1.5 s behind. The list is cleared after
    // the advance, so those repeats do not mix with the scroll for message 6.
    clock.advance(std::chrono::seconds(5));
    scrolls.clear();
    newReply("1", "6");
    EXPECT_EQ(scrolls, QStringList { "centre 6" });

    // An edit keeps the count: the list stays.
    scrolls.clear();
    // The text of message 6 changes while the number of messages does not, and the number is what
    // decides about scrolling.
    event({ { "type", "edited" }, { "message", messageJson("6", "f1", "1", { { "body", "changed" } }) } });
    EXPECT_TRUE(scrolls.isEmpty());
    // Showing the list again for the same thread does nothing.
    positioner.listShown();
    EXPECT_TRUE(scrolls.isEmpty());
}

// A repeat left over from thread 1 would move the list after thread 5 has been chosen, so
// switching has to cancel it.
TEST_F(ThreadPositionerTest, AThreadSwitchCancelsTheStaleRescrolls)
{
    connectWithThreads(QJsonArray { messageJson("1"), messageJson("5") });
    ForumsViewModel model(*session, ForumsPane::split());
    ThreadPositioner positioner(*session);
    track(positioner);
    model.chooseThread("1");
    deliverThread("1", { messageJson("1") });
    clock.advance(std::chrono::milliseconds(300)); // two of the three re-scrolls
    model.chooseThread("5");
    // Long enough for the third repeat, which falls due within 600 ms of delivery. The count stays
    // at three: the first scroll and the two repeats before the switch.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(scrolls, QStringList({ "top 1", "top 1", "top 1" }));

    // The new thread gets its own full set, one scroll and three repeats; the cancelled ones take
    // nothing from it.
    scrolls.clear();
    deliverThread("5", { messageJson("5") });
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(scrolls, QStringList({ "top 5", "top 5", "top 5", "top 5" }));
}

// The positioner is created after the messages have arrived and so sees no delivery. Here
// listShown has to set the position, and a second call for the same thread must not do it again.
TEST_F(ThreadPositionerTest, AListShownWithMessagesAlreadyThereIsPositionedOnce)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    ForumsViewModel model(*session, ForumsPane::split());
    model.chooseThread("1");
    deliverThread("1", { messageJson("1"), messageJson("2", "f1", "1") });
    ThreadPositioner positioner(*session);
    track(positioner);
    positioner.listShown();
    positioner.listShown();
    // The clock has not moved yet, so no repeat is due and one entry is expected.
    EXPECT_EQ(scrolls, QStringList { "top 1" });
    // A deletion later than 1.5 s brings the session's last message to the centre.
    clock.advance(std::chrono::seconds(2));
    // Discards the repeats that ran during the two seconds, leaving just what the deletion causes.
    scrolls.clear();
    // Removing message 2 changes the count and leaves message 1 as the last, which is therefore
    // the one centred.
    event({ { "type", "deleted" }, { "id", "2" } });
    EXPECT_EQ(scrolls, QStringList { "centre 1" });
}

} // namespace
} // namespace tavren::test
