#pragma once

#include <QString>

namespace tavren {

// An HTML fragment as plain mail text: each blockquote level becomes a "> " in front of its lines, every
// paragraph is wrapped to 76 columns with its prefix (at least 40 for the text), "br", "/p" and "/div" end
// lines, other tags vanish, and six entities are decoded once.  Pure; nothing can fail.
QString htmlToQuotedPlainText(const QString& html);

// The pieces of a line of at most `width` characters (graphemes), broken at spaces; a longer word stands
// alone.  A line that fits is returned as it is.
QStringList wrapQuotedLine(const QString& line, int width);

} // namespace tavren
