#pragma once

#include <QUuid>

#include <functional>
#include <optional>

class QStackedWidget;
class QWidget;

namespace tavren {

// The one session face a home tab may show in place of its list face (the inbox's split mail view, the chat
// tab's conversation), kept in the tab's stack of faces while it shows the session it was made for.
class HomeEmbeddedFace {
public:
    HomeEmbeddedFace(QStackedWidget* faces, QWidget* listFace);

    // Shows the face for `wanted` while the state holds its session (`held`): the one already shown for it,
    // else a new one from `make`.  Without a session, or when `make` gives none, the list face shows (and the
    // selection is left as it is).
    void update(const std::optional<QUuid>& wanted, bool held, const std::function<QWidget*()>& make);

    QWidget* face() const { return face_; }
    bool showsEmbedded() const;

private:
    QStackedWidget* faces_;
    QWidget* listFace_;
    QWidget* face_ = nullptr;
    std::optional<QUuid> id_;
};

} // namespace tavren
