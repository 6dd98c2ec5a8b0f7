#pragma once

#include <QString>

class QWidget;

namespace tavren {

class FavoritesView;

// Tells, over the favourites window, that a "tavren:" link names a host no saved Tavren board has, and
// offers the favourite editor to add one.  Closes by itself; nothing happens when the window has no
// favourites view.
void showUnmatchedLinkAlert(QWidget* favoritesWindow, const QString& host);

} // namespace tavren
