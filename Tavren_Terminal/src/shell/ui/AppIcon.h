#pragma once

#include <QIcon>

namespace tavren {

// The application's icon, "tavren-terminal" in the icon theme once it is installed with the desktop entry,
// else the same drawing from the resources.  A process's first theme lookup reads the theme's whole index, a
// good part of a start's work, so the application asks for it once its first window has been drawn.
QIcon appIcon();
// The drawing from the resources alone, drawn when first shown.
QIcon bundledAppIcon();

} // namespace tavren
