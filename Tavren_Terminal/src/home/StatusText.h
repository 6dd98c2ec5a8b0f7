#pragma once

#include "status/BoardStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The sentences the home window says about a board.  It never shows a status record's raw numbers; these
// pure builders turn a record into the short lines of cards, rows and headers.  Numbers are plain decimal and
// parts are joined by " · ".
namespace tavren::home {

inline const QString separator = QStringLiteral(" \u00B7 ");

// One item of the compact row: only the your-move item is drawn in gold.
struct StatusChip {
    QString text;
    bool gold = false;
    friend bool operator==(const StatusChip&, const StatusChip&) = default;
};

// At most two names, then how many more: "Ann, Bo and 2 more".
QString namesSummary(const QStringList& names);

// The board card's one line; none when there is nothing to say (never an empty text).
std::optional<QString> summaryText(const std::optional<boardstatus::Status>& status);

// The compact row's chips, in a fixed order.
QList<StatusChip> statusLines(const std::optional<boardstatus::Status>& status);

// The board home page's online line.
QString onlineText(const boardstatus::Status& status);

// The time left before a move is due, measured from `now` (both as stored dates).
std::optional<QString> deadlineText(const std::optional<boardstatus::Date>& deadline, boardstatus::Date now);

// The second line of a chat room row.
QString roomLine(const boardstatus::Room& room);

// The chat line of a board in the chat tab.
QString chatLine(const std::optional<boardstatus::Status>& status);

} // namespace tavren::home
