#pragma once

#include <QString>
#include <QUrl>

namespace tavren {

// An address without its query, fragment and user part, for log lines: a board's upload address carries a
// token.
QString loggableUrl(const QUrl& url);

} // namespace tavren
