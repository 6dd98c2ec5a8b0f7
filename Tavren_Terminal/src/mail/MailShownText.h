#pragma once

#include <QString>

#include <optional>

namespace tavren {

// A name or header field of a message as the mail windows show it: line breaks (CR, LF, NEL, the Unicode
// line and paragraph separators) and tabs become spaces, so that no value draws a line of its own (a fake
// "Bcc:" under the sender); then control characters and the invisible marks that reorder text go, as
// `DownloadFolder::shownName` does for downloads, so "invoice\u202Egpj.exe" reads as what it is.
QString mailShownText(const QString& text);
std::optional<QString> mailShownText(const std::optional<QString>& text);

} // namespace tavren
