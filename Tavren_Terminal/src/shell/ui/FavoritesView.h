#pragma once

#include "shell/FavoritesWindowModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace tavren {

class BoardsTab;
class HomeFrame;
class HomeRouter;
class Scheduler;

// The content of the main window: the home window's frame, driven by the board actions, and every sheet
// those actions raise (quick connect, the terminal and front-end login sheets, registration).  It keeps the
// board statuses fresh: when it is shown, when its window or the application becomes active, and when the
// user's avatar changes.  The frame owns the home router and hands it a clicked chat notification.  It
// cannot be made smaller than 760 × 480.
class FavoritesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumContentWidth = 760;
    static constexpr int minimumContentHeight = 480;
    // Posted through the application events by the settings window once the avatar is stored.
    static constexpr const char* myAvatarChanged = "TavrenMyAvatarChanged";

    FavoritesView(AppState& state, FavoritesWindowModel::Hooks hooks, QWidget* parent = nullptr,
        Scheduler* scheduler = nullptr);
    ~FavoritesView() override;

    FavoritesWindowModel& model() { return *model_; }
    HomeFrame& home() { return *home_; }
    // The boards tab while it is the tab on show (it is at first).
    BoardsTab& boardsTab();
    HomeRouter& router();
    // The sheet on screen, if any.
    QDialog* currentSheet() const { return sheet_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showSheet(FavoritesWindowModel::Sheet sheet);
    QDialog* makeSheet(FavoritesWindowModel::Sheet sheet, const Favorite& favorite);
    QDialog* makeRegistrationSheet(const Favorite& favorite);

    FavoritesWindowModel* model_ = nullptr;
    HomeFrame* home_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    QPointer<QDialog> sheet_;
};

} // namespace tavren
