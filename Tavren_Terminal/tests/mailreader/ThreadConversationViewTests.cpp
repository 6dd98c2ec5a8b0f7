// The conversation page offscreen: its header, the buttons that answer the last message, and the settings.

#include "ReaderViewFixture.h"

#include "mail/ComposeBuilders.h"
#include "mail/ThreadConversationHTML.h"
#include "mail/ui/ThreadConversationView.h"

#include <QLabel>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ThreadConversationViewTest : public ReaderViewTest {
protected:
    // Connects the session before the view is built on it. The callback only stores each compose
    // state, so a test can read what a button would have opened.
    void SetUp() override
    {
        connectFully();
        conversation = std::make_unique<ThreadConversationView>(
            *session, defaults, [this](const ComposeEmailState& state) { composed.append(state); });
        conversation->resize(600, 500);
        conversation->show();
    }
    std::unique_ptr<ThreadConversationView> conversation;
    // Filled in click order, which is why the tests can address the entries by index.
    QList<ComposeEmailState> composed;
};

} // namespace

TEST_F(ThreadConversationViewTest, EmptyShowsOnlyTheStyle)
{
    // isVisibleTo asks whether the header would show along with its parent, so the result depends
    // on the header's own hidden state and not on the window being on screen.
    EXPECT_FALSE(conversation->header()->isVisibleTo(conversation.get()));
    EXPECT_EQ(conversation->htmlView()->html(), conversationStyle(true));
    // With no last message to answer, the click must not reach the callback.
    conversation->replyButton()->click();
    EXPECT_TRUE(composed.isEmpty());
}

TEST_F(ThreadConversationViewTest, HeaderCountsAndTheButtonsAnswerTheLastMessage)
{
    // The two messages differ in sender and in external addresses, so a reply built from the first
    // one would not match the states expected below.
    ClientEmailDetail first = readerMessage(1, u"Plans"_s);
    ClientEmailDetail last = readerMessage(2, u"Re: Plans"_s);
    last.fromUsername = u"carol"_s;
    last.isExternal = true;
    last.externalFrom = u"carol@out.test"_s;
    last.externalTo = u"alice@board.test, dave@out.test"_s;
    conversation->showEmails({ first });
    EXPECT_EQ(conversation->countLabel()->text(), u"1 messages"_s);
    conversation->showEmails({ first, last });
    EXPECT_TRUE(conversation->header()->isVisibleTo(conversation.get()));
    EXPECT_EQ(conversation->subjectLabel()->text(), u"Plans"_s);
    EXPECT_EQ(conversation->countLabel()->text(), u"2 messages"_s);

    conversation->replyButton()->click();
    conversation->replyAllButton()->click();
    conversation->forwardButton()->click();
    // An assertion that stops the test, because the lines below index three entries.
    ASSERT_EQ(composed.size(), 3);
    // The expected states come from the same builders the view is meant to use, so this checks
    // which message and addresses are passed on, not the wording. The id 2 in inReplyTo is the
    // last message's.
    const ComposeEmailState reply = makeReply(last);
    EXPECT_EQ(composed[0].to, reply.to);
    EXPECT_EQ(composed[0].subject, reply.subject);
    EXPECT_EQ(composed[0].inReplyTo, std::optional<qint64>(2));
    const ComposeEmailState replyAll = makeReplyAll(last, session->ownAddresses());
    EXPECT_EQ(composed[1].cc, replyAll.cc);
    EXPECT_EQ(composed[1].inReplyTo, std::optional<qint64>(2));
    EXPECT_EQ(composed[2].subject, makeForward(last).subject);
}

TEST_F(ThreadConversationViewTest, TheForcedLightSettingRecoloursAndReloads)
{
    conversation->showEmails({ readerMessage(1), readerMessage(2) });
    // The load counter, the zoom and the light flag are reached through EmailHTMLView, so the test
    // stops if the view is of another type.
    auto* page = qobject_cast<EmailHTMLView*>(conversation->htmlView());
    ASSERT_TRUE(page);
    // Taken as a baseline, so the checks count only the loads that follow and not those needed to
    // get here.
    const int loads = page->loadCount();
    EXPECT_TRUE(page->html().startsWith(conversationStyle(true)));
    // The page is checked without waiting, so the change has to arrive within setValue itself. The
    // colours are part of the page's text, hence exactly one more load.
    defaults.setValue("mailForceLightBg", false);
    EXPECT_TRUE(page->html().startsWith(conversationStyle(false)));
    EXPECT_FALSE(page->forceLightBackground());
    EXPECT_EQ(page->loadCount(), loads + 1);
    // A font size only changes the zoom, 7 / 14 = 0.5, and must leave the load count alone.
    defaults.setValue("mailFontSize", 7.0);
    EXPECT_DOUBLE_EQ(page->webView()->zoomFactor(), 0.5);
    EXPECT_EQ(page->loadCount(), loads + 1);

    // The same list again is the same page; another list is a new one.
    conversation->showEmails({ readerMessage(1), readerMessage(2) });
    EXPECT_EQ(page->loadCount(), loads + 1);
    conversation->showEmails({ readerMessage(1) });
    EXPECT_EQ(page->loadCount(), loads + 2);
}
