// The painted views as a screen reader on the desktop finds them: the AT-SPI tree of a window holding a
// terminal, a chat conversation and a mail body, read by pyatspi, carries their texts.
#include "AccessibilityFixture.h"
#include "ChatSessionFixture.h"
#include "TermViewTestSupport.h"

#include "TavrenANSI/view/ANSITerminalView.h"
#include "chat/ChatDayLabel.h"
#include "chat/ChatRowText.h"
#include "chat/ui/ChatMessageListView.h"
#include "mail/ui/EmailHTMLView.h"

#include <QTest>
#include <QVBoxLayout>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

class AtspiTreeTest : public ChatSessionTest { };

TEST_F(AtspiTreeTest, TheTerminalTheConversationAndTheMailBodyAreReadAsText)
{
    ASSERT_TRUE(waitForAccessibilityBridge());
    enterPacketMode();
    event({ { "type", "channel" }, { "name", "lobby" }, { "lastRead", 7 } });
    event({ { "type", "message" }, { "user", "bob" }, { "body", "anyone for chess" }, { "messageId", 8 },
        { "timestamp", clock.now().toUTC().addSecs(-600).toString(Qt::ISODate) } });
    advance(1s);

    ANSIScreen screen { 40, 5, 100 };
    tavren::testing::writeText(screen, U"Welcome to the Tavren board\nLogin: guest");
    QWidget window;
    window.setWindowTitle(u"Accessibility"_s);
    auto* layout = new QVBoxLayout(&window);
    auto* terminal = new ANSITerminalView(
        screen, tavren::testing::vgaFont(), PaletteColors::tavren(), TerminalProfile::bbsClassic);
    auto* chat = new ChatMessageListView(*session);
    auto* mail = new EmailHTMLView;
    layout->addWidget(terminal);
    layout->addWidget(chat);
    layout->addWidget(mail);
    mail->setContent(u"<p>Dear Ann,</p><p>the <b>meeting</b> moved.</p>"_s, 14, true);
    window.resize(600, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QString tree = atspiTree();
    SCOPED_TRACE(tree.toStdString());
    EXPECT_TRUE(tree.contains(u"[terminal] Terminal | text: Welcome to the Tavren board\\nLogin: guest"_s));
    EXPECT_TRUE(tree.contains(u"[list] Messages"_s));
    // The only message is the first unread one, so its day's separator carries the marker.
    const QDateTime sent = session->chatMessages().at(0).timestamp;
    EXPECT_TRUE(tree.contains(u"[list item] "_s + chatDaySeparatorLabel(sent) + u", NEW"_s));
    EXPECT_TRUE(tree.contains(u"[list item] bob, "_s
        + ChatRowText::timeText(sent, QDateTime::currentDateTime()) + u", anyone for chess"_s));
    EXPECT_TRUE(tree.contains(u"text: Dear Ann,\\nthe meeting moved."_s));
}

} // namespace
} // namespace tavren
