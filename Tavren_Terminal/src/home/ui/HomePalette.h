#pragma once

#include "home/GameCatalog.h"

#include <QColor>
#include <QPalette>

// The colours every home view shares.  The fixed golds and tints live with the faces' rules
// (home/HomeFaces.h); these are the ones that follow the window's palette, light or dark.
namespace tavren::HomePalette {

// Dark when the window colour's lightness is below 128; views judge it again on every palette change.
bool isDark(const QPalette& palette);

QColor window(const QPalette& palette);
// Raised panels: white, or white at 7 % on a dark page.
QColor card(const QPalette& palette);
// Tile and icon backgrounds and neutral chips: the text colour at 6 %.
QColor tile(const QPalette& palette);
// The edge of a neutral tile: the text colour at 14 %.
QColor tileEdge(const QPalette& palette);
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor accent(const QPalette& palette);
// An entry's accent, the palette's highlight where the entry names none.
QColor accent(const GameCatalog::Entry& entry, const QPalette& palette);

} // namespace tavren::HomePalette
