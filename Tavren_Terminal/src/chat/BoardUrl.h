#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavren {

// An address a board gave (an upload address, an attachment): only http and https, with a loopback host
// ("localhost", 127.0.0.0/8, "::1") replaced by the board's own host, bracketed when it holds ":".  None
// for text that is no such address.
std::optional<QUrl> resolveBoardUrl(const QString& text, const QString& boardHost);

// The address without its query and fragment, for log lines: a board's upload address carries a token.
QString loggableUrl(const QUrl& url);

} // namespace tavren
