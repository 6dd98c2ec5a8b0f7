#pragma once

#include <QIcon>

namespace tavren {

// The application's icon: the desktop theme's terminal icon, else a small drawing of our own.
QIcon appIcon();

} // namespace tavren
