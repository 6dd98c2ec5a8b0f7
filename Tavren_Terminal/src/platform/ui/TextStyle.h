#pragma once

#include <QFont>

namespace tavren {

// The named text styles, each a size relative to the application font (body text) and a weight.
enum class TextStyle { body, headline, subheadline, callout, footnote, caption, caption2, title3, title2 };

QFont textStyleFont(TextStyle style, const QFont& base);

} // namespace tavren
