#pragma once

// The dark palette the galleries and demos take with "--dark", as a desktop's dark theme gives it, so that
// each window is looked at in the palette its users may have.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStringList>

namespace tavren::test {

inline QPalette darkPalette()
{
    // Built from the button and window colours, so that the shades a style derives from them (Light, Mid,
    // Dark, Shadow: dividers, frames, bevels) are dark ones too, as a dark theme's are.
    QPalette palette(QColor(45, 45, 48), QColor(30, 30, 32));
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(22, 22, 24));
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 42));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(45, 45, 48));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(45, 45, 48));
    palette.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 125));
    return palette;
}

// Takes "--dark" out of the arguments and, when it was there, makes the application dark.
inline void takeDarkOption(QStringList& arguments)
{
    if (arguments.removeAll(QStringLiteral("--dark")) > 0)
        QApplication::setPalette(darkPalette());
}

} // namespace tavren::test
