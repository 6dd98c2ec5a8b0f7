#pragma once

#include <QIcon>

namespace tavren {

// The application's icon, "tavren-terminal" in the icon theme (installed with the desktop entry), else the
// same drawing from the resources.
QIcon appIcon();

} // namespace tavren
