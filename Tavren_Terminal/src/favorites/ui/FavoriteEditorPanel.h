#pragma once

#include "favorites/Favorite.h"

#include <functional>
#include <optional>

namespace tavren {

// The favourite editor in a panel of its own, independent of the window that opened it.
namespace FavoriteEditorPanel {

// Opens a new panel for the favourite (none: a new one) and calls `saved` with the finished record after the
// panel has closed.  Every call opens a new panel.
void present(const std::optional<Favorite>& favorite, std::function<void(const Favorite&)> saved);

} // namespace FavoriteEditorPanel

} // namespace tavren
