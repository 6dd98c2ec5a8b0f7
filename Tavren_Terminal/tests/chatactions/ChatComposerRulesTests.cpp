// The composer's decisions: what Return sends, and the @-mention suggestions and their completion.
#include "chat/ChatComposerRules.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs tables of inputs through the static functions of ChatComposerRules and compares what comes
// back, so no window or connection is needed: the connection state is just an argument. The
// submission tests feed in text and, for an edit, a message built by composerEdited, whose number
// must reappear in the "/edit" command. The mention tests cover both halves of completion, and one
// feeds a completed text back to the suggestions to see that they stay closed.
ClientChatMessage composerEdited(qint64 number, const QString& body)
{
    ClientChatMessage message;
    message.type = u"message"_s;
    message.username = u"alice"_s;
    message.body = body;
    message.dbMessageId = number;
    return message;
}

TEST(ChatComposerRulesTest, ReturnSendsTheTrimmedTextOrTheEditAndNothingWithoutAConnection)
{
    struct Case {
        const char* what;
        QString input;
        std::optional<ClientChatMessage> editing;
        bool connected;
        // Kept apart from `sent` because the two can differ: an unchanged edit clears the input
        // although nothing goes out. Blank text does neither.
        bool clears;
        std::optional<QString> sent;
    };
    const Case cases[] = {
        { "plain text, trimmed", u"  hello\t"_s, std::nullopt, true, true, u"hello"_s },
        { "only spaces", u"   "_s, std::nullopt, true, false, std::nullopt },
        { "a single tab", u"\t"_s, std::nullopt, true, false, std::nullopt },
        { "a trailing line break stays", u"two\nlines\n"_s, std::nullopt, true, true, u"two\nlines\n"_s },
        { "a slash command goes out as typed", u"/who"_s, std::nullopt, true, true, u"/who"_s },
        { "an edit with a new text", u"new text"_s, composerEdited(42, u"old"_s), true, true,
            u"/edit 42 new text"_s },
        { "an unchanged edit ends without a word", u"old "_s, composerEdited(42, u"old"_s), true, true,
            std::nullopt },
        { "no connection keeps the text", u"hello"_s, std::nullopt, false, false, std::nullopt },
        { "no connection keeps the edit", u"new"_s, composerEdited(42, u"old"_s), false, false,
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto submission = ChatComposerRules::submit(c.input, c.editing, c.connected);
        EXPECT_EQ(submission.clearsInput, c.clears);
        EXPECT_EQ(submission.message, c.sent);
        // canSend gets no edit, yet must agree with submit. "old " during an edit of "old" can be
        // sent, since it clears the input, even though its message is empty.
        EXPECT_EQ(ChatComposerRules::canSend(c.input, c.connected), c.connected && c.clears);
    }
}

TEST(ChatComposerRulesTest, MentionsFollowTheLastAtSign)
{
    // The order matters, as suggestions keep it. For a bare "@", Alice drops out as the user, the
    // next five are offered, and Abe, the sixth, is cut off.
    const QList<ChatUserPresence> people { { u"Alice"_s }, { u"amy"_s }, { u"Andrew"_s }, { u"bob"_s },
        { u"Anna"_s }, { u"arthur"_s }, { u"Abe"_s } };
    struct Case {
        const char* what;
        QString input;
        QStringList names;
    };
    const Case cases[] = {
        { "a trailing @ offers the first five, self out", u"hi @"_s,
            { u"amy"_s, u"Andrew"_s, u"bob"_s, u"Anna"_s, u"arthur"_s } },
        { "letters narrow, ignoring case", u"hi @AN"_s, { u"Andrew"_s, u"Anna"_s } },
        { "a space closes", u"hi @an "_s, {} },
        { "a line feed closes", u"@an\n"_s, {} },
        { "inside a word", u"mail me at me@bo"_s, { u"bob"_s } },
        { "the last @ counts", u"@bob and @ar"_s, { u"arthur"_s } },
        { "no @", u"hello"_s, {} },
        { "nobody fits", u"@zed"_s, {} },
        { "self never, in any case", u"@ali"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user's name is passed in capitals while the list holds "Alice", so the "@ali" row
        // stays empty only if names are compared without regard to case.
        EXPECT_EQ(ChatComposerRules::mentionSuggestions(c.input, people, u"ALICE"_s), c.names);
    }
}

TEST(ChatComposerRulesTest, TakingASuggestionReplacesFromTheLastAtSign)
{
    EXPECT_EQ(ChatComposerRules::insertMention(u"hey @an"_s, u"Anna"_s), u"hey @Anna "_s);
    EXPECT_EQ(ChatComposerRules::insertMention(u"@bob and @"_s, u"amy"_s), u"@bob and @amy "_s);
    // Without an at sign there is nothing to replace, and the text comes back unchanged.
    EXPECT_EQ(ChatComposerRules::insertMention(u"no sign"_s, u"amy"_s), u"no sign"_s);
    // Its trailing space keeps the panel closed.
    EXPECT_TRUE(ChatComposerRules::mentionSuggestions(u"hey @Anna "_s, { { u"Anna"_s } }, u"me"_s).isEmpty());
}

TEST(ChatComposerRulesTest, SizesFollowTheChatTextSize)
{
    EXPECT_EQ(ChatComposerRules::editorHeight(36, 12), 36);
    EXPECT_EQ(ChatComposerRules::editorHeight(20, 20), 41);
    // A fractional height is rounded up, 80.2 to 81; rounding down would leave the editor shorter
    // than the height it was given.
    EXPECT_EQ(ChatComposerRules::editorHeight(80.2, 12), 81);
    EXPECT_EQ(ChatComposerRules::symbolSize(12), 18);
    EXPECT_EQ(ChatComposerRules::textSize(12), 13);
    EXPECT_EQ(ChatComposerRules::bannerTextSize(10), 9);
    EXPECT_EQ(ChatComposerRules::bannerTextSize(14), 12);
    EXPECT_EQ(ChatComposerRules::editingHint, u"\u00B7 Escape to cancel, Return to save"_s);
}

} // namespace
} // namespace tavren
