#pragma once

#include "shell/ui/Scene.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

// What a window-opening action is asked for: a scene, and for the four session scenes the session's id.
struct WindowRequest {
    Scene scene = Scene::favorites;
    std::optional<QUuid> sessionID;

    friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

using OpenWindow = std::function<void(const WindowRequest&)>;

} // namespace tavren
