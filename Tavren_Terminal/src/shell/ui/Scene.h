#pragma once

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// The kinds of window the application declares, in the order it declares them.
enum class Scene { favorites, settings, softwareUpdate, terminal, chat, mail, forums };

// Where a window of a scene opens when nothing is stored for it.
enum class ScenePlacement { platformDefault, centred, trailingEdge };

struct SceneDescription {
    Scene scene;
    // Empty for the settings window, which other windows never open by name.
    QString identifier;
    QString title;
    // Content size in device-independent pixels; empty when the content decides (the update window).
    QSizeF defaultSize;
    QSizeF minimumSize;
    // The content cannot be resized (settings: fixed; software update: follows its content).
    bool hasFixedSize = false;
    ScenePlacement placement = ScenePlacement::platformDefault;
    // Windows of the scene show one session, named by its id; at most one window per session.
    bool presentsSession = false;
};

// 80 cells wide; 24 lines high plus 28 and then 4 of window furniture.
QSizeF terminalDefaultSize(qreal characterWidth, qreal lineHeight);
// The cell area that "Default Font Size" gives the key window: 80 × 24 cells, nothing added.
QSizeF defaultFontContentSize(qreal characterWidth, qreal lineHeight);

// The seven scenes in declaration order; the terminal's default size is given by the caller (it comes from
// the terminal font, which needs a running application).
std::vector<SceneDescription> sceneTable(QSizeF terminalSize);
SceneDescription describeScene(Scene scene, QSizeF terminalSize);
std::optional<Scene> sceneForIdentifier(const QString& identifier);
QString sceneIdentifier(Scene scene);

} // namespace tavren
