// The blocked-people sheet, offscreen.
#include "chat/ui/BlockedPeopleSheet.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// The whole widget tree is compared with exact lists, so a second label or an extra button for an
// empty list fails here.
TEST(BlockedPeopleSheetTest, AnEmptyListShowsOnlyTheEmptyLineAndDone)
{
    BlockedPeopleSheet sheet({}, {});
    EXPECT_EQ(sheet.windowTitle(), u"Blocked People"_s);
    EXPECT_GE(sheet.minimumWidth(), 360);
    EXPECT_GE(sheet.minimumHeight(), 320);
    QStringList texts;
    for (auto* label : sheet.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList { u"You haven't blocked anyone on this board."_s });
    QStringList buttons;
    for (auto* button : sheet.findChildren<QPushButton*>())
        buttons << button->text();
    EXPECT_EQ(buttons, QStringList { u"Done"_s });
}

// Pressing a row's button only reports the name through the callback. The row stays until the
// caller passes a new list to setNames(), which keeps the caller's list the one source of what is
// blocked.
TEST(BlockedPeopleSheetTest, UnblockTellsTheCallerAndTheRowGoesOnlyWithTheCallersList)
{
    QStringList unblocked;
    BlockedPeopleSheet sheet({ u"zed"_s, u"amy"_s }, [&](const QString& name) { unblocked << name; });
    QStringList shown;
    for (auto* label : sheet.findChildren<QLabel*>())
        shown << label->text();
    // Only the first two labels are names. The last one is the explaining text, checked on its own
    // below.
    EXPECT_EQ(shown.mid(0, 2), (QStringList { u"zed"_s, u"amy"_s })) << "in the order given";
    EXPECT_TRUE(shown.last().startsWith(u"You don't see messages, mail or posts from people you block"_s));

    ASSERT_TRUE(sheet.unblockButton(u"zed"_s));
    sheet.unblockButton(u"zed"_s)->click();
    EXPECT_EQ(unblocked, QStringList { u"zed"_s });
    EXPECT_TRUE(sheet.unblockButton(u"zed"_s)) << "the sheet never edits its own list";

    // The buttons are looked up again by name after each new list, not kept as pointers, because
    // the rows may have been rebuilt.
    sheet.setNames({ u"amy"_s });
    EXPECT_FALSE(sheet.unblockButton(u"zed"_s));
    EXPECT_TRUE(sheet.unblockButton(u"amy"_s));
    sheet.setNames({});
    EXPECT_FALSE(sheet.unblockButton(u"amy"_s));
}

} // namespace
} // namespace tavren
