#pragma once

#include "shell/ui/AppShellState.h"
#include "shell/ui/WindowRequest.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavren {

// The contents of windows whose real views are not there yet: each names what it will show, so that every
// menu command, link and restore path already opens a window of the right kind.
namespace PlaceholderContent {

// The sentence that stands in for a window's content.
QString description(Scene scene, const std::optional<QString>& boardName);

// The favourites window lists the stored favourites by name and offers a local shell.
QWidget* makeFavorites(AppShellState& state, const std::function<void()>& onNewLocalShell);
// The settings window, with the chat's picture of the user and its picker.
QWidget* makeSettings();
// The software update window, on the process's checker and installer; checks again on every
// "check for updates" broadcast while it is open.
QWidget* makeSoftwareUpdate();
QWidget* make(const WindowRequest& request, const std::optional<SessionFacts>& facts, AppShellState& state);

} // namespace PlaceholderContent

} // namespace tavren
