// The mail window's Message menu: the toolbar's commands under their names, with their keys shown, enabled
// as the toolbar's are, and doing what the toolbar does.
#include "MailWindowFixture.h"

#include "shell/ui/AppCommands.h"

#include <QAction>
#include <QMenu>

namespace tavren::test {
namespace {

QAction* item(QMenu& menu, const QString& title)
{
    for (QAction* each : menu.actions()) {
        if (QString(each->text()).remove(u'&') == title)
            return each;
    }
    ADD_FAILURE() << "no item " << title.toStdString();
    return nullptr;
}

TEST_F(MailWindowTest, TheMessageMenuNamesTheToolbarsCommandsWithTheirKeys)
{
    makeView();
    connectFully();
    showInbox(2);
    QMenu menu;
    AppCommands::addMessageMenu(menu, *view);
    const std::pair<const char*, const char*> rows[] = { { "New Message", "Ctrl+N" }, { "Reply", "Ctrl+R" },
        { "Reply All", "Ctrl+Shift+R" }, { "Forward", "Ctrl+Shift+F" }, { "Delete", "Del" } };
    for (const auto& [title, key] : rows) {
        QAction* each = item(menu, title);
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each->shortcut(), QKeySequence(key)) << title;
        EXPECT_TRUE(each->text().contains(u'&')) << title << " has a mnemonic";
    }
    EXPECT_FALSE(item(menu, "Reply")->isEnabled()) << "no message is open";
    EXPECT_TRUE(item(menu, "New Message")->isEnabled());

    event({ { "type", "emailDetail" }, { "id", 101 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Lunch" }, { "body", "noon?" } });
    EXPECT_TRUE(item(menu, "Reply")->isEnabled());
    item(menu, "Reply")->trigger();
    ASSERT_EQ(composed.size(), 1);
    EXPECT_TRUE(composed[0].inReplyTo);
    // The key is still the toolbar's alone: one press, one draft.
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(composed.size(), 2);
}

} // namespace
} // namespace tavren::test
