#pragma once

#include "mail/ClientEmail.h"
#include "mail/EmailSort.h"

#include <QList>

#include <utility>
#include <vector>

namespace tavren {

// What a new list or a new order does to the shown rows, worked out apart from the views (a long list's on a
// pool thread, beside its sort): either every row is replaced at once, or rows leave, rows come and rows
// change in place while the rest stay where they are.  Applied in the order of its fields, each step leaves
// the rows valid: the removals last first, then the insertions first first, then the changes.
//
// The rows are replaced at once for a new order, for an empty list shown, for a list that shares no row with
// the shown one (another folder), and when rows that stay would change their order or appear twice.
struct MailListEdit {
    // The list the rows were made from, in the board's order, and the row of each of its entries.
    struct Shown {
        QList<ClientEmail> emails;
        std::vector<int> rows;
    };
    struct Insertion {
        int first = 0;
        QList<ClientEmail> rows;
    };
    struct Change {
        int row = 0;
        ClientEmail email;
    };

    bool replacesAll = false;
    QList<ClientEmail> sorted; // every row, when `replacesAll`
    QList<std::pair<int, int>> removals; // first and last shown row
    QList<Insertion> insertions;
    QList<Change> changes;
    Shown next; // the new list and the row of each of its entries, for the next edit

    // The entries are compared with the ones the rows were made from, both in the board's order (the order
    // they were made in, so that memory is read front to back).
    static MailListEdit between(
        const Shown& shown, const QList<ClientEmail>& emails, EmailSort sort, bool newOrder);
};

} // namespace tavren
