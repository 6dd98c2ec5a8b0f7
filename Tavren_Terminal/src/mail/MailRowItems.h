#pragma once

#include "mail/MailTarget.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavren {

// What a row item does when chosen.
enum class MailRowAction {
    reply,
    replyAll,
    forward,
    toggleRead, // setUnread with the opposite of the entry's state
    moveMenu, // the "Move to" submenu of the board's folders
    requestMove, // the move sheet
    report,
    block,
    remove, // the message alone
    removeSelection, // every selected message
    more, // the "More" dialog
    divider,
};

// The colour of a hover button; menus draw only `destructive`.
enum class MailRowTint { none, destructive, purple, grey, blue };

struct MailRowItem {
    MailRowAction action = MailRowAction::divider;
    QString text;
    QString symbol; // empty: text alone
    bool destructive = false;
    MailRowTint tint = MailRowTint::none;
    friend bool operator==(const MailRowItem&, const MailRowItem&) = default;
};

// What a message row offers, as plain lists the menus, the "More" dialog and the hover buttons are built
// from.  In "sent" nothing marks, reports or blocks; the user's own messages are never reported or blocked,
// and only a board user (a `fromUserId` of 1 or more) can be blocked.
struct MailRowItems {
    // The row's context menu.  With a selection of two or more that holds the row, one item deletes the
    // whole selection; otherwise the full menu for the row alone.
    static QList<MailRowItem> contextMenu(
        const MailTarget& target, const std::optional<QSet<qint64>>& selection);
    // The buttons of the "More" dialog, in order, without its Cancel.
    static QList<MailRowItem> moreDialog(const MailTarget& target);
    // The hover buttons at the row's leading edge (none in "sent") and at its trailing edge.
    static QList<MailRowItem> leadingButtons(const MailTarget& target);
    static QList<MailRowItem> trailingButtons(const MailTarget& target);

    static bool isSelectionMenu(const MailTarget& target, const std::optional<QSet<qint64>>& selection);
    static QString deleteSelectionText(qsizetype count);
    static QString blockText(const MailTarget& target);
    static bool canReport(const MailTarget& target);
    static bool canBlock(const MailTarget& target);
};

} // namespace tavren
