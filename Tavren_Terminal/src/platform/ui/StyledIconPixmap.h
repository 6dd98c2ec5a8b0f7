#pragma once

#include <QIcon>
#include <QPixmap>

namespace tavren {

// The style's look of `picture` for `mode` (greyed when disabled), as Qt gives its own icons one for a mode
// they have no picture of; the picture itself without a style.
QPixmap styledIconPixmap(QIcon::Mode mode, const QPixmap& picture);

} // namespace tavren
