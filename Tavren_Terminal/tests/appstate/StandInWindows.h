#pragma once

#include "shell/ui/AppShellState.h"
#include "shell/ui/WindowManager.h"

#include <QListWidget>
#include <QWidget>

namespace tavren::test {

// The application shows no window for the state's fake sessions nor, over a fake state, a favourites
// window; tests of the window manager and the menus need those windows all the same.  The application's
// own content comes first; a window it has nothing for gets an empty content, and the favourites window
// lists the boards by name ("favoriteList").
inline WindowManager::ContentFactory withStandInWindows(WindowManager& windows, AppShellState& state)
{
    return [own = windows.contentFactory(), &state](
               const WindowRequest& request, const std::optional<SessionFacts>& facts) -> QWidget* {
        if (QWidget* content = own ? own(request, facts) : nullptr)
            return content;
        if (request.scene != Scene::favorites)
            return new QWidget;
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("favoriteList"));
        auto fill = [list, &state] {
            list->clear();
            for (const FavoriteSummary& each : state.favorites())
                list->addItem(each.name);
        };
        fill();
        QObject::connect(&state, &AppShellState::favoritesChanged, list, fill);
        return list;
    };
}

} // namespace tavren::test
