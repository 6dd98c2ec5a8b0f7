#include "mail/MailListEdit.h"

#include <QHash>

#include <algorithm>

namespace tavren {

namespace {

MailListEdit replacingAll(const QList<ClientEmail>& emails, const std::vector<qsizetype>& order)
{
    MailListEdit edit;
    edit.replacesAll = true;
    edit.sorted.reserve(emails.size());
    for (qsizetype at : order)
        edit.sorted.append(emails[at]);
    return edit;
}

// Which way the shown list's ids run, when each is larger (or each smaller) than the one before: a board's
// list in its own order normally does, and then every id is there once and can be looked for by halving.
enum class IdOrder { rising, falling, neither };

IdOrder idOrderOf(const QList<ClientEmail>& shown)
{
    bool rising = true, falling = true;
    for (qsizetype at = 1; at < shown.size() && (rising || falling); ++at) {
        rising = rising && shown[at - 1].id < shown[at].id;
        falling = falling && shown[at - 1].id > shown[at].id;
    }
    return rising ? IdOrder::rising : falling ? IdOrder::falling : IdOrder::neither;
}

// The entry of a shown list whose ids run one way with the id, or -1.
int findInOrderedIds(const QList<ClientEmail>& shown, IdOrder order, qint64 id)
{
    const auto found = order == IdOrder::rising
        ? std::lower_bound(shown.begin(), shown.end(), id,
            [](const ClientEmail& email, qint64 wanted) { return email.id < wanted; })
        : std::lower_bound(shown.begin(), shown.end(), id,
            [](const ClientEmail& email, qint64 wanted) { return email.id > wanted; });
    return found != shown.end() && found->id == id ? int(found - shown.begin()) : -1;
}

// For each new entry, the entry of the shown list with its id, or -1 for an entry that comes.  Over ids that
// run one way, the entry is looked for first where the one before it was found would put it (a new list
// mostly keeps the old one's order, shifted by what came and went), then by halving; over any other list,
// through a table of every id (a repeated id finds its last entry).
std::vector<int> shownEntriesOf(const QList<ClientEmail>& shown, const QList<ClientEmail>& emails)
{
    std::vector<int> found(std::size_t(emails.size()), -1);
    if (const IdOrder order = idOrderOf(shown); order != IdOrder::neither) {
        qsizetype shift = 0; // where the last entry found was in the shown list, less where it is now
        for (qsizetype at = 0; at < emails.size(); ++at) {
            const qint64 id = emails[at].id;
            const qsizetype guess = at + shift;
            int entry = guess >= 0 && guess < shown.size() && shown[guess].id == id
                ? int(guess)
                : findInOrderedIds(shown, order, id);
            if (entry >= 0)
                shift = entry - at;
            found[std::size_t(at)] = entry;
        }
        return found;
    }
    QHash<qint64, int> entries;
    entries.reserve(shown.size());
    for (int at = 0; at < shown.size(); ++at)
        entries.insert(shown[at].id, at);
    for (qsizetype at = 0; at < emails.size(); ++at)
        found[std::size_t(at)] = entries.value(emails[at].id, -1);
    return found;
}

// The new order when the rows that stay keep theirs: those rows are already in order, so only the entries
// that come are sorted, and merged in.  Empty when no row stays, or when the rows that stay would change
// their order or one would stay twice (then every row is replaced).
std::vector<qsizetype> orderKeepingRows(const MailListEdit::Shown& shown,
    const std::vector<int>& shownEntries, const std::vector<EmailSortKey>& keys)
{
    std::vector<qsizetype> staying(shown.rows.size(), -1); // by shown row, the entry that stays there
    std::vector<EmailSortKey> coming;
    bool stays = false;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const int entry = shownEntries[at];
        if (entry < 0) {
            coming.push_back(keys[at]);
            continue;
        }
        qsizetype& there = staying[std::size_t(shown.rows[std::size_t(entry)])];
        if (there >= 0)
            return {};
        there = qsizetype(at);
        stays = true;
    }
    if (!stays)
        return {};
    std::vector<EmailSortKey> kept;
    kept.reserve(keys.size() - coming.size());
    for (qsizetype at : staying) {
        if (at < 0)
            continue;
        if (!kept.empty() && !(kept.back() < keys[std::size_t(at)]))
            return {};
        kept.push_back(keys[std::size_t(at)]);
    }
    std::sort(coming.begin(), coming.end());
    std::vector<EmailSortKey> merged(keys.size());
    std::merge(kept.begin(), kept.end(), coming.begin(), coming.end(), merged.begin());
    std::vector<qsizetype> order;
    order.reserve(merged.size());
    for (const EmailSortKey& key : merged)
        order.push_back(key.at);
    return order;
}

QList<std::pair<int, int>> removedRows(std::size_t shownCount, const std::vector<int>& from)
{
    std::vector<bool> stays(shownCount, false);
    for (int row : from)
        if (row >= 0)
            stays[std::size_t(row)] = true;
    QList<std::pair<int, int>> removals;
    int row = int(shownCount) - 1;
    while (row >= 0) {
        if (stays[std::size_t(row)]) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !stays[std::size_t(first - 1)])
            --first;
        removals.append({ first, row });
        row = first - 1;
    }
    return removals;
}

QList<MailListEdit::Insertion> insertedRows(
    const QList<ClientEmail>& emails, const std::vector<qsizetype>& order, const std::vector<int>& from)
{
    QList<MailListEdit::Insertion> insertions;
    const int count = int(order.size());
    for (int row = 0; row < count;) {
        if (from[std::size_t(row)] >= 0) {
            ++row;
            continue;
        }
        MailListEdit::Insertion insertion { row, {} };
        while (row < count && from[std::size_t(row)] < 0)
            insertion.rows.append(emails[order[std::size_t(row++)]]);
        insertions.append(std::move(insertion));
    }
    return insertions;
}

std::vector<int> rowsOf(const std::vector<qsizetype>& order)
{
    std::vector<int> rows(order.size());
    for (std::size_t row = 0; row < order.size(); ++row)
        rows[std::size_t(order[row])] = int(row);
    return rows;
}

} // namespace

MailListEdit MailListEdit::between(
    const Shown& shown, const QList<ClientEmail>& emails, EmailSort sort, bool newOrder)
{
    std::vector<EmailSortKey> keys = emailSortKeys(emails, sort);
    std::vector<int> shownEntries;
    std::vector<qsizetype> order;
    if (!newOrder && !shown.emails.isEmpty()) {
        shownEntries = shownEntriesOf(shown.emails, emails);
        order = orderKeepingRows(shown, shownEntries, keys);
    }
    if (order.empty()) {
        order = sortedKeyOrder(std::move(keys));
        MailListEdit edit = replacingAll(emails, order);
        edit.next = { emails, rowsOf(order) };
        return edit;
    }

    MailListEdit edit;
    std::vector<int> from(order.size(), -1); // the shown row of each row to be, or -1 for a row that comes
    for (std::size_t row = 0; row < order.size(); ++row)
        if (const int entry = shownEntries[std::size_t(order[row])]; entry >= 0)
            from[row] = shown.rows[std::size_t(entry)];
    edit.removals = removedRows(shown.rows.size(), from);
    edit.insertions = insertedRows(emails, order, from);
    edit.next = { emails, rowsOf(order) };
    for (qsizetype at = 0; at < emails.size(); ++at) {
        const int entry = shownEntries[std::size_t(at)];
        if (entry >= 0 && !(emails[at] == shown.emails[entry]))
            edit.changes.append({ edit.next.rows[std::size_t(at)], emails[at] });
    }
    std::sort(edit.changes.begin(), edit.changes.end(),
        [](const Change& a, const Change& b) { return a.row < b.row; });
    return edit;
}

} // namespace tavren
