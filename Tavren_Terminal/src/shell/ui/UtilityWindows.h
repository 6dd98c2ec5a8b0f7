#pragma once

#include "shell/ui/Scene.h"

#include <QWidget>

namespace tavren {

// The contents of the application's own windows, which show no board: settings and software update.
namespace UtilityWindows {

// The settings window, with the chat's picture of the user and its picker.
QWidget* makeSettings();
// The software update window, on the process's checker and installer; checks again on every
// "check for updates" broadcast while it is open.
QWidget* makeSoftwareUpdate();
// The content for `scene` when it is one of these windows; nullptr for every other scene.
QWidget* make(Scene scene);

} // namespace UtilityWindows

} // namespace tavren
