#pragma once

#include "platform/ui/NamedColor.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace tavren {

// What a widget takes from its palette once (a symbol's tint, a hue's dark variant) taken again whenever the
// palette or the style of that widget changes: a window switched from light to dark while open shows the
// dark variant, not the colours it was made with.  The follower lives as long as the widget it watches.
class PaletteFollower final : public QObject {
    Q_OBJECT

public:
    // Runs `apply` now and after every palette or style change of `widget`.
    static PaletteFollower* follow(QWidget* widget, std::function<void()> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaletteFollower(QWidget* widget, std::function<void()> apply);
    void applyOnce();

    QPointer<QWidget> widget_;
    std::function<void()> apply_;
    bool applying_ = false;
};

// The action's icon: `symbol` in the named colour of `widget`'s palette, drawn again as that palette changes.
void setSymbolFollowingPalette(QAction* action, const QString& symbol, NamedColor colour, QWidget* widget);
// The widget's own `role` (a red button's text): the named colour of the palette around it, taken again as
// that palette changes.  The colour is one the role itself does not decide (a hue, or text between
// WindowText and Window for the Text role).
void setRoleFollowingPalette(QWidget* widget, QPalette::ColorRole role, NamedColor colour);

} // namespace tavren
