/*
 * Keeps the window kinds in one table and looks them up by scene or by identifier. The table is
 * built anew on each call because the terminal's size comes from the caller; lookups that need
 * only names pass an empty size.
 */
#include "shell/ui/Scene.h"

namespace tavren {

QSizeF terminalDefaultSize(qreal characterWidth, qreal lineHeight)
{
    // With cells of 8 by 16 this gives 640 wide and 384 + 28 + 4 = 416 high.
    return { 80 * characterWidth, 24 * lineHeight + 28 + 4 };
}

QSizeF defaultFontContentSize(qreal characterWidth, qreal lineHeight)
{
    return { 80 * characterWidth, 24 * lineHeight };
}

std::vector<SceneDescription> sceneTable(QSizeF terminalSize)
{
    return {
        { Scene::favorites, "favorites", "Favorites", { 500, 400 }, {}, false,
            ScenePlacement::platformDefault, false },
        { Scene::settings, {}, "Settings", { 520, 560 }, { 520, 560 }, true, ScenePlacement::centred, false },
        { Scene::softwareUpdate, "software-update", "Software Update", {}, {}, true, ScenePlacement::centred,
            false },
        { Scene::terminal, "tavren-terminal", "Terminal", terminalSize, {}, false,
            ScenePlacement::platformDefault, true },
        { Scene::chat, "tavren-chat", "Chat", { 650, 700 }, { 500, 400 }, false, ScenePlacement::trailingEdge,
            true },
        { Scene::mail, "tavren-mail", "Mail", { 750, 550 }, { 600, 450 }, false, ScenePlacement::trailingEdge,
            true },
        { Scene::forums, "tavren-forums", "Forums", { 900, 600 }, { 700, 450 }, false,
            ScenePlacement::trailingEdge, true },
    };
}

SceneDescription describeScene(Scene scene, QSizeF terminalSize)
{
    for (const SceneDescription& each : sceneTable(terminalSize)) {
        if (each.scene == scene)
            return each;
    }
    // Reached only by a scene without a row; it then gets the first row, favorites.
    return sceneTable(terminalSize).front();
}

std::optional<Scene> sceneForIdentifier(const QString& identifier)
{
    // The settings row has an empty identifier, so without this check an empty name would match
    // it.
    if (identifier.isEmpty())
        return std::nullopt;
    for (const SceneDescription& each : sceneTable({})) {
        if (each.identifier == identifier)
            return each.scene;
    }
    return std::nullopt;
}

QString sceneIdentifier(Scene scene)
{
    return describeScene(scene, {}).identifier;
}

} // namespace tavren
