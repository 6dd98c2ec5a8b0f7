// The mail body as a screen reader reads it: the message's words as a text object on the reader's view,
// whatever the web page's own tree holds.
#include "mail/ui/EmailHTMLView.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MailBodyAccessibleTest, TheBodyIsReadAsPlainTextWithoutMarkup)
{
    EmailHTMLView view;
    view.setContent(u"<html><head><style>p { color: red; }</style></head><body><p>Dear Ann,</p>"
                    "<p>the <b>meeting</b> moved to Tuesday &amp; Wednesday.</p></body></html>"_s,
        14, true);
    QAccessibleInterface* body = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->role(), QAccessible::Document);
    QAccessibleTextInterface* text = body->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    EXPECT_EQ(all, u"Dear Ann,\nthe meeting moved to Tuesday & Wednesday."_s) << all.toStdString();
    EXPECT_EQ(text->text(5, 8), u"Ann"_s);

    view.setContent(u"<p>Second message</p>"_s, 14, true);
    EXPECT_EQ(text->text(0, -1), u"Second message"_s);
}

} // namespace
} // namespace tavren
