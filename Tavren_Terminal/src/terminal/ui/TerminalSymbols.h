#pragma once

#include "platform/ui/Symbols.h"

#include <QColor>
#include <QString>

namespace tavren {

// The terminal window's symbols come from the one table (`symbolIcon`, platform/ui/Symbols.h).
// The colours the window names: "secondary", "blue", "green", "red", "accent".
QColor stateColor(const QString& name);

} // namespace tavren
