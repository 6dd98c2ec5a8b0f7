/*
 * Turns the colour names of the terminal window into colours from one fixed dark palette. "accent"
 * is looked up as blue, and a name outside blue, green and red, such as "secondary", gives the
 * same grey.
 */
#include "terminal/ui/TerminalSymbols.h"

#include "platform/ui/NamedColor.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QColor stateColor(const QString& name)
{
    // The window has always drawn its states in the dark-palette hues.
    static const QPalette dark = [] {
        // A black window with white text is what makes this palette a dark one.
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, Qt::white);
        return palette;
    }();
    const std::optional<NamedColor> named = namedColorFromText(name == "accent"_L1 ? u"blue"_s : name);
    if (named == NamedColor::blue || named == NamedColor::green || named == NamedColor::red)
        return namedColor(*named, dark);
    return QColor(0x8E, 0x8E, 0x93);
}

} // namespace tavren
