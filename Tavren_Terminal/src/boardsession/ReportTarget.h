#pragma once

#include <QString>

namespace tavren {

// What a report is about: the kind the board knows ("chat" for a room message, "dm" for a direct message)
// and the board's number of the message.
struct ReportTarget {
    QString kind;
    qint64 messageId = 0;
};

} // namespace tavren
