#include "terminal/ui/TerminalSymbols.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QColor stateColor(const QString& name)
{
    if (name == "blue"_L1 || name == "accent"_L1)
        return QColor(0x0A, 0x84, 0xFF);
    if (name == "green"_L1)
        return QColor(0x30, 0xD1, 0x58);
    if (name == "red"_L1)
        return QColor(0xFF, 0x45, 0x3A);
    return QColor(0x8E, 0x8E, 0x93);
}

} // namespace tavren
