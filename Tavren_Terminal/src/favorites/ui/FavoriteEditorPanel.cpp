#include "favorites/ui/FavoriteEditorPanel.h"

namespace tavren {
namespace FavoriteEditorPanel {

void present(const std::optional<Favorite>&, std::function<void(const Favorite&)>) { }

} // namespace FavoriteEditorPanel
} // namespace tavren
