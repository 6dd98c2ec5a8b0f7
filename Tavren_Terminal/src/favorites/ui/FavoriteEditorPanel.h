#pragma once

#include "favorites/Favorite.h"
#include "favorites/ui/FavoriteEditorContent.h"

#include <QMainWindow>

#include <functional>
#include <optional>

namespace tavren {

// The favourite editor in a window of its own, independent of the one that opened it: the form, and a toolbar
// whose one button saves.  Its height follows the form.  Saving closes it first and then hands the record
// over; however it closes, it is deleted with the form and the password it held.
class FavoriteEditorPanel : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* toolbarIdentifier = "FavoriteEditorToolbar";
    static constexpr const char* doneIdentifier = "FavoriteEditor.done";

    FavoriteEditorPanel(const std::optional<Favorite>& favorite, std::function<void(const Favorite&)> saved,
        FavoriteEditorContent::Services services = {});

    FavoriteEditorContent& content() { return *content_; }
    QAction* doneAction() const { return done_; }

    // Opens a new panel for the favourite (none: a new one), centred, in front and with the keyboard.
    static FavoriteEditorPanel* present(const std::optional<Favorite>& favorite,
        std::function<void(const Favorite&)> saved, FavoriteEditorContent::Services services = {});

private:
    FavoriteEditorContent* content_ = nullptr;
    QAction* done_ = nullptr;
    std::function<void(const Favorite&)> saved_;
};

} // namespace tavren
