// What a message row offers, as text: the context menu's two forms, the "More" dialog and the hover
// buttons, over the folder, the selection, "from me" and the sender's user number.

#include "mail/MailRowItems.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// Checks which actions a message row offers, and in what words, symbols and colours, with no
// session or widget involved. rowTarget makes a row from the facts that decide this: folder,
// sender, the sender's user number and the unread state, with the message id fixed at 7 and the
// user fixed as "alice". rowItemTexts flattens the resulting items into strings, so a whole menu
// can be compared with one list, order and dividers included. Most tests walk a table of cases and
// print the case's name when one fails.
MailTarget rowTarget(
    const QString& folder, const QString& from = "bob", qint64 fromUserId = 5, bool unread = false)
{
    MailTarget target;
    target.email.id = 7;
    target.email.fromUsername = from;
    target.email.fromUserId = fromUserId;
    target.email.isUnread = unread;
    target.folder = folder;
    target.board = QUuid::createUuid();
    target.me = "alice";
    return target;
}

// Each item as its text, a destructive one marked "!", a divider as "--".
QStringList rowItemTexts(const QList<MailRowItem>& items)
{
    QStringList out;
    // The divider is tested first, so its own text and flag never show in the result.
    for (const MailRowItem& item : items)
        out.append(item.action == MailRowAction::divider ? QStringLiteral("--")
                                                         : item.text + (item.destructive ? "!" : ""));
    return out;
}

} // namespace

TEST(MailRowMenu, FullFormFollowsFolderSenderAndUserNumber)
{
    struct Case {
        const char* what;
        MailTarget target;
        QStringList items;
    };
    // Each case changes one thing against the first. Unread flips the marking text, and the trash
    // folder turns "Trash" into "Delete". In "sent", marking, reporting and blocking all go. A row
    // from "ALICE" loses reporting and blocking but keeps marking, so the name is matched without
    // regard to case. User number 0 loses blocking alone.
    const Case cases[] = {
        { "inbox, read", rowTarget("inbox"),
            { "Reply", "Reply All", "Forward", "--", "Mark as Unread", "Move to", "--", "Report…",
                "Block bob…!", "--", "Trash!" } },
        { "unread", rowTarget("Work", "bob", 5, true),
            { "Reply", "Reply All", "Forward", "--", "Mark as Read", "Move to", "--", "Report…",
                "Block bob…!", "--", "Trash!" } },
        { "trash", rowTarget("trash"),
            { "Reply", "Reply All", "Forward", "--", "Mark as Unread", "Move to", "--", "Report…",
                "Block bob…!", "--", "Delete!" } },
        { "sent", rowTarget("sent"), { "Reply", "Reply All", "Forward", "--", "Move to", "--", "Trash!" } },
        { "from me but for case", rowTarget("inbox", "ALICE"),
            { "Reply", "Reply All", "Forward", "--", "Mark as Unread", "Move to", "--", "Trash!" } },
        { "no board user", rowTarget("inbox", "mailer", 0),
            { "Reply", "Reply All", "Forward", "--", "Mark as Unread", "Move to", "--", "Report…", "--",
                "Trash!" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowItemTexts(MailRowItems::contextMenu(c.target, std::nullopt)), c.items) << c.what;
}

TEST(MailRowMenu, SymbolsOfTheFullForm)
{
    QStringList symbols;
    // The selection holds this row and nothing else, which still gives the full menu. The empty
    // strings stand for the three dividers and for "Move to", which has no symbol.
    for (const MailRowItem& item :
        MailRowItems::contextMenu(rowTarget("inbox", "bob", 5, true), QSet<qint64> { 7 }))
        symbols.append(item.symbol);
    EXPECT_EQ(symbols,
        QStringList({ "arrowshape.turn.up.left", "arrowshape.turn.up.left.2", "arrowshape.turn.up.right", "",
            "envelope.open", "", "", "flag", "person.crop.circle.badge.xmark", "", "trash" }));
    // Index 4 is the marking entry, after three replies and a divider. A read row shows the other
    // envelope there.
    EXPECT_EQ(MailRowItems::contextMenu(rowTarget("inbox"), std::nullopt)[4].symbol, "envelope.badge");
}

// The short form needs both conditions: at least two selected messages, and this row among them.
// Selecting 8 and 9 and opening the menu on row 7 must act on row 7, so it gets the full form.
TEST(MailRowMenu, ASelectionOfTwoThatHoldsTheRowDeletesThemAll)
{
    struct Case {
        const char* what;
        std::optional<QSet<qint64>> selection;
        bool selectionForm;
    };
    const Case cases[] = {
        { "no selection binding", std::nullopt, false },
        { "empty", QSet<qint64> {}, false },
        { "this row alone", QSet<qint64> { 7 }, false },
        { "two without this row", QSet<qint64> { 8, 9 }, false },
        { "two with this row", QSet<qint64> { 7, 8 }, true },
        { "three with this row", QSet<qint64> { 6, 7, 8 }, true },
    };
    for (const Case& c : cases) {
        const QList<MailRowItem> items = MailRowItems::contextMenu(rowTarget("inbox"), c.selection);
        if (!c.selectionForm) {
            // More than one item is enough to tell the full form from the short one; its exact
            // content is checked by the test of the full form.
            EXPECT_GT(items.size(), 1) << c.what;
            continue;
        }
        // Has to stop the test when it fails, since the lines after it read items[0]. The number
        // in the text is the size of the selection: 7 and 8 give "Delete 2 Messages".
        ASSERT_EQ(items.size(), 1) << c.what;
        EXPECT_EQ(items[0].action, MailRowAction::removeSelection);
        EXPECT_EQ(items[0].text, "Delete " + QString::number(c.selection->size()) + " Messages");
        EXPECT_EQ(items[0].symbol, "trash");
        EXPECT_TRUE(items[0].destructive);
    }
}

TEST(MailRowMoreDialog, ButtonsInOrderTextAloneFromTheFourth)
{
    struct Case {
        const char* what;
        MailTarget target;
        QStringList items;
    };
    // Follows the same rules as the context menu, but has no dividers and spells out "Move
    // Message…" and "Trash Message". In the trash folder the last entry is plain "Delete".
    const Case cases[] = {
        { "inbox", rowTarget("inbox", "bob", 5, true),
            { "Reply", "Reply All", "Forward", "Mark as Read", "Move Message…", "Report…", "Block bob…!",
                "Trash Message!" } },
        { "trash", rowTarget("trash"),
            { "Reply", "Reply All", "Forward", "Mark as Unread", "Move Message…", "Report…", "Block bob…!",
                "Delete!" } },
        { "sent", rowTarget("sent"), { "Reply", "Reply All", "Forward", "Move Message…", "Trash Message!" } },
        { "from me", rowTarget("inbox", "Alice"),
            { "Reply", "Reply All", "Forward", "Mark as Unread", "Move Message…", "Trash Message!" } },
        { "no board user", rowTarget("inbox", "mailer", 0),
            { "Reply", "Reply All", "Forward", "Mark as Unread", "Move Message…", "Report…",
                "Trash Message!" } },
    };
    for (const Case& c : cases) {
        const QList<MailRowItem> items = MailRowItems::moreDialog(c.target);
        EXPECT_EQ(rowItemTexts(items), c.items) << c.what;
        // Index 3 is the fourth button. Which action sits there varies, marking for an inbox row
        // and moving for a sent one, so the missing symbol is checked by position.
        for (qsizetype n = 3; n < items.size(); ++n)
            EXPECT_TRUE(items[n].symbol.isEmpty()) << c.what << " " << n;
    }
}

// The leading button names the state it will set, not the present one: a read row offers "Unread"
// and an unread row "Read".
TEST(MailRowButtons, LeadingReadStateAndTrailingTrashMoveMore)
{
    const QList<MailRowItem> trailing = MailRowItems::trailingButtons(rowTarget("inbox"));
    EXPECT_EQ(rowItemTexts(trailing), QStringList({ "Trash!", "Move", "More" }));
    EXPECT_EQ(trailing[0].tint, MailRowTint::destructive);
    EXPECT_EQ(trailing[1].tint, MailRowTint::purple);
    EXPECT_EQ(trailing[1].symbol, "folder");
    EXPECT_EQ(trailing[2].tint, MailRowTint::grey);
    EXPECT_EQ(trailing[2].symbol, "ellipsis.circle");
    // In the trash folder the first button changes its wording to "Delete", as the menus do.
    EXPECT_EQ(rowItemTexts(MailRowItems::trailingButtons(rowTarget("trash")))[0], "Delete!");

    const QList<MailRowItem> read = MailRowItems::leadingButtons(rowTarget("inbox"));
    // Stops here if the count is wrong, because read[0] is used next.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].text, "Unread");
    EXPECT_EQ(read[0].symbol, "envelope.badge");
    EXPECT_EQ(read[0].tint, MailRowTint::blue);
    const QList<MailRowItem> unread = MailRowItems::leadingButtons(rowTarget("inbox", "bob", 5, true));
    EXPECT_EQ(unread[0].text, "Read");
    EXPECT_EQ(unread[0].symbol, "envelope.open");
    // A sent message has no read state to change, so there is no leading button at all.
    EXPECT_TRUE(MailRowItems::leadingButtons(rowTarget("sent")).isEmpty());
}
