#pragma once

#include <QFont>

namespace tavren {

// The font reactions and other emoji are drawn in: the colour emoji font first, then `base`, so that a
// character that also has a plain text glyph elsewhere (the heart, the eyes) still comes out in colour.
QFont chatEmojiFont(const QFont& base);

} // namespace tavren
