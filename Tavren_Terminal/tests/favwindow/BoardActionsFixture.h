/*
 * Builds a favourites window model over a launched application state and turns what it asks of the
 * outside into vectors, a counter and a flag that tests can read. makeModel stores the favourites,
 * launches the state, wires the hooks and then takes the board actions from the model, so a test
 * calls it before using actions, model() or terminal(). The hooks and the sheet connection capture
 * the fixture and the model works on the state, so TearDown destroys the model before the base
 * class runs its own teardown.
 */
#pragma once

#include "AppStateFakes.h"

#include "shell/FavoritesWindowModel.h"

#include <vector>

namespace tavren::test {

// The favourites window's decisions over a real application state with session fakes: which windows were
// opened, which sheets were raised and what the editor was asked for.
class BoardActionsFixture : public AppStateFixture {
protected:
    using Sheet = FavoritesWindowModel::Sheet;

    FavoritesWindowModel& makeModel(const QList<Favorite>& favorites = {})
    {
        storeFavorites(favorites);
        AppState& state = launch();
        FavoritesWindowModel::Hooks hooks;
        hooks.openTerminal = [this](const QUuid& id) { openedTerminals.push_back(id); };
        hooks.openChat = [this](const QUuid& id) { openedChats.push_back(id); };
        hooks.openMail = [this](const QUuid& id) { openedMails.push_back(id); };
        hooks.openForums = [this](const QUuid& id) { openedForums.push_back(id); };
        hooks.presentEditor
            = [this](const std::optional<Favorite>& favorite, std::function<void(const Favorite&)> saved) {
                  editorAskedFor.push_back(favorite);
                  editorSaved = std::move(saved);
              };
        hooks.openSettings = [this] { ++settingsOpened; };
        // Read at call time, so a test may change loginKeyStored after makeModel.
        hooks.hasLoginKey = [this] { return loginKeyStored; };
        model_ = std::make_unique<FavoritesWindowModel>(state, hooks);
        QObject::connect(model_.get(), &FavoritesWindowModel::sheetRequested,
            [this](Sheet sheet) { raised.push_back(sheet); });
        // A repeated makeModel replaces the model and the actions but leaves the recorded vectors
        // as they were; a looping test clears them itself.
        actions = model_->boardActions();
        return *model_;
    }

    void TearDown() override
    {
        model_.reset();
        AppStateFixture::TearDown();
    }

    FakeTerminalSession& terminal(const QUuid& id)
    {
        // The downcast is unchecked, so the id must belong to a session the fakes made, such as
        // one just recorded in openedTerminals.
        return *static_cast<FakeTerminalSession*>(state_->terminalSession(id));
    }

    FavoritesWindowModel& model() { return *model_; }

    std::unique_ptr<FavoritesWindowModel> model_;
    BoardActions actions;
    std::vector<QUuid> openedTerminals;
    std::vector<QUuid> openedChats;
    std::vector<QUuid> openedMails;
    std::vector<QUuid> openedForums;
    std::vector<std::optional<Favorite>> editorAskedFor;
    std::function<void(const Favorite&)> editorSaved;
    int settingsOpened = 0;
    bool loginKeyStored = false;
    std::vector<Sheet> raised;
};

} // namespace tavren::test
