/*
 * Builds the lists of actions a mail row offers, choosing entries by the row's folder, its sender
 * and the current selection. The static methods keep no state: each call derives a fresh list from
 * its target, so a list goes stale once the message changes. The two small predicates for
 * reporting and blocking decide the same entries in the context menu and the "More" dialog, which
 * keeps both in step. Replying, moving and removing are offered in sent mail too.
 */
#include "mail/MailRowItems.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

MailRowItem rowItem(MailRowAction action, QString text, QString symbol = {}, bool destructive = false,
    MailRowTint tint = MailRowTint::none)
{
    return MailRowItem { action, std::move(text), std::move(symbol), destructive, tint };
}

// The default action of an item is `divider`, so an empty item is a separator.
const MailRowItem rowDivider {};

QList<MailRowItem> answerItems()
{
    return { rowItem(MailRowAction::reply, u"Reply"_s, u"arrowshape.turn.up.left"_s),
        rowItem(MailRowAction::replyAll, u"Reply All"_s, u"arrowshape.turn.up.left.2"_s),
        rowItem(MailRowAction::forward, u"Forward"_s, u"arrowshape.turn.up.right"_s) };
}

QString removeText(const MailTarget& target)
{
    return target.isTrash() ? u"Delete"_s : u"Trash"_s;
}

} // namespace

bool MailRowItems::isSelectionMenu(const MailTarget& target, const std::optional<QSet<qint64>>& selection)
{
    // Selection {4, 7} gives true for row 4 and false for row 9; a missing selection or {4} alone
    // gives false.
    return selection && selection->size() >= 2 && selection->contains(target.email.id);
}

QString MailRowItems::deleteSelectionText(qsizetype count)
{
    return u"Delete "_s + QString::number(count) + u" Messages"_s;
}

QString MailRowItems::blockText(const MailTarget& target)
{
    return u"Block "_s + target.email.fromUsername + u"\u2026"_s;
}

bool MailRowItems::canReport(const MailTarget& target)
{
    return !target.isSent() && !target.isFromMe();
}

bool MailRowItems::canBlock(const MailTarget& target)
{
    // A sender with `fromUserId` 0 can still be reported, only not blocked.
    return canReport(target) && target.email.fromUserId >= 1;
}

QList<MailRowItem> MailRowItems::contextMenu(
    const MailTarget& target, const std::optional<QSet<qint64>>& selection)
{
    // This check comes first because a true answer also guarantees that `selection` holds a value
    // to read the size from.
    if (isSelectionMenu(target, selection))
        return { rowItem(
            MailRowAction::removeSelection, deleteSelectionText(selection->size()), u"trash"_s, true) };
    QList<MailRowItem> items = answerItems();
    items.append(rowDivider);
    if (!target.isSent()) {
        // The label names the state the click leads to, not the present one.
        const bool unread = target.email.isUnread;
        items.append(rowItem(MailRowAction::toggleRead, unread ? u"Mark as Read"_s : u"Mark as Unread"_s,
            unread ? u"envelope.open"_s : u"envelope.badge"_s));
    }
    items.append(rowItem(MailRowAction::moveMenu, u"Move to"_s));
    items.append(rowDivider);
    if (canReport(target)) {
        items.append(rowItem(MailRowAction::report, u"Report\u2026"_s, u"flag"_s));
        // Nesting loses nothing, as `canBlock` already requires `canReport`.
        if (canBlock(target))
            items.append(
                rowItem(MailRowAction::block, blockText(target), u"person.crop.circle.badge.xmark"_s, true));
        // Added only with the report group; otherwise a sent row, which ends in "Move to" and a
        // divider, would show two dividers in a row.
        items.append(rowDivider);
    }
    items.append(rowItem(MailRowAction::remove, removeText(target), u"trash"_s, true));
    return items;
}

QList<MailRowItem> MailRowItems::moreDialog(const MailTarget& target)
{
    QList<MailRowItem> items = answerItems();
    if (!target.isSent())
        items.append(rowItem(
            MailRowAction::toggleRead, target.email.isUnread ? u"Mark as Read"_s : u"Mark as Unread"_s));
    items.append(rowItem(MailRowAction::requestMove, u"Move Message\u2026"_s));
    if (canReport(target))
        items.append(rowItem(MailRowAction::report, u"Report\u2026"_s));
    if (canBlock(target))
        items.append(rowItem(MailRowAction::block, blockText(target), {}, true));
    // The wording differs from `removeText` outside the trash: "Trash Message" here, "Trash"
    // there.
    items.append(
        rowItem(MailRowAction::remove, target.isTrash() ? u"Delete"_s : u"Trash Message"_s, {}, true));
    return items;
}

QList<MailRowItem> MailRowItems::leadingButtons(const MailTarget& target)
{
    if (target.isSent())
        return {};
    const bool unread = target.email.isUnread;
    return { rowItem(MailRowAction::toggleRead, unread ? u"Read"_s : u"Unread"_s,
        unread ? u"envelope.open"_s : u"envelope.badge"_s, false, MailRowTint::blue) };
}

QList<MailRowItem> MailRowItems::trailingButtons(const MailTarget& target)
{
    return { rowItem(MailRowAction::remove, removeText(target), u"trash"_s, true, MailRowTint::destructive),
        rowItem(MailRowAction::requestMove, u"Move"_s, u"folder"_s, false, MailRowTint::purple),
        rowItem(MailRowAction::more, u"More"_s, u"ellipsis.circle"_s, false, MailRowTint::grey) };
}

} // namespace tavren
