// The conversation page: the header bar's colours and one envelope per message.

#include "mail/ThreadConversationHTML.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Compares the conversation page's HTML with whole expected strings, so a changed tag, space or
// escape in the functions under test fails here. The helper fills the plain fields of a message
// and leaves the HTML body and the external addresses unset; a test then sets the ones its case is
// about. The UTC date and the formatter passed to conversationHTML keep the expected text free of
// the machine's locale and time zone.
ClientEmailDetail conversationMessage(qint64 id, const QString& from, const QString& body)
{
    ClientEmailDetail email;
    email.id = id;
    email.fromUsername = from;
    email.toUsername = u"me"_s;
    email.body = body;
    email.date = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    return email;
}

// Stands in for a locale's date format. The date is made in UTC and not converted, so 4 March 2026
// gives 2026-03-04 wherever the test runs.
QString fixedDate(const QDateTime& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

} // namespace

TEST(ConversationStyle, HeaderColoursFollowTheForcedLightSetting)
{
    struct Case {
        bool forceLight;
        const char* background;
        const char* text;
        const char* date;
    };
    for (const Case& c :
        { Case { true, "#e8e8ec", "#1c1c1e", "#6e6e73" }, Case { false, "#3a3a3c", "#e5e5e7", "#98989d" } }) {
        // The arg call with three values fills all the places in one pass: with the light setting
        // %1 becomes #e8e8ec, %2 #1c1c1e and %3 #6e6e73.
        EXPECT_EQ(conversationStyle(c.forceLight),
            u"<style>\n"
            ".msg-envelope { margin-bottom: 0; }\n"
            ".msg-header { display: flex; justify-content: space-between; align-items: baseline; "
            "padding: 8px 12px; background-color: %1; color: %2; }\n"
            ".msg-from { font-size: 0.95em; }\n"
            ".msg-date { color: %3; font-size: 0.82em; white-space: nowrap; margin-left: 12px; }\n"
            ".msg-body { padding: 8px 0 16px 0; }\n"
            "</style>\n"_s.arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.date)));
    }
}

TEST(ConversationHTML, OneEnvelopePerMessageWithEscapedPartiesAndBodies)
{
    ClientEmailDetail first = conversationMessage(1, u"a<b>&c"_s, u"a < b & c\nnext \"line\""_s);
    ClientEmailDetail second = conversationMessage(2, u"zed"_s, u"ignored"_s);
    // The HTML body wins over the plain one and goes in unescaped: "ignored" must not turn up
    // below, while the tags inside the paragraph stay tags.
    second.htmlBody = u"<p>kept <b>as is</b></p>"_s;
    second.isExternal = true;
    second.externalFrom = u"z@out.test"_s;
    second.toUsername = u"me & co"_s;
    second.externalTo = u"me@board.test"_s;
    ClientEmailDetail third = conversationMessage(3, u"x"_s, u"y"_s);
    third.htmlBody = u""_s; // counts as none
    third.externalFrom = u"x@out.test"_s; // shown with the sender even when not internet mail

    // Envelopes are joined by a newline with none after the last. The arrow and the recipient
    // appear for the second message, which has externalTo; the plain "me" of the other two is left
    // out.
    EXPECT_EQ(conversationHTML({ first, second, third }, fixedDate),
        u"<div class=\"msg-envelope\">\n"
        "  <div class=\"msg-header\">\n"
        "    <div class=\"msg-from\"><strong>a&lt;b&gt;&amp;c</strong></div>\n"
        "    <div class=\"msg-date\">2026-03-04</div>\n"
        "  </div>\n"
        "  <div class=\"msg-body\"><pre style=\"white-space:pre-wrap;font-family:inherit;margin:0;\">"
        "a &lt; b &amp; c<br>next \"line\"</pre></div></div>\n"
        "<div class=\"msg-envelope\">\n"
        "  <div class=\"msg-header\">\n"
        "    <div class=\"msg-from\"><strong>zed &lt;z@out.test&gt;</strong> \u2192 me &amp; co "
        "&lt;me@board.test&gt;</div>\n"
        "    <div class=\"msg-date\">2026-03-04</div>\n"
        "  </div>\n"
        "  <div class=\"msg-body\"><p>kept <b>as is</b></p></div></div>\n"
        "<div class=\"msg-envelope\">\n"
        "  <div class=\"msg-header\">\n"
        "    <div class=\"msg-from\"><strong>x &lt;x@out.test&gt;</strong></div>\n"
        "    <div class=\"msg-date\">2026-03-04</div>\n"
        "  </div>\n"
        "  <div class=\"msg-body\"><pre style=\"white-space:pre-wrap;font-family:inherit;margin:0;\">"
        "y</pre></div></div>"_s);
    // QString treats null and empty as equal, so either result passes for an empty conversation.
    EXPECT_EQ(conversationHTML({}, fixedDate), QString());
}

TEST(ConversationHTML, CountTextKeepsThePluralForOne)
{
    EXPECT_EQ(conversationCountText(1), u"1 messages"_s);
    EXPECT_EQ(conversationCountText(12), u"12 messages"_s);
}
