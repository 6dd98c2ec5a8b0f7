#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tavren {

// A ring drawn over a widget while it has the keyboard focus, for widgets whose own painting (or whose
// children, which cover it) shows no focus: board cards, buttons with a style sheet of their own.  It is a
// child of the widget, kept on top and at its size, and lets the mouse through.  Without a colour it takes
// the palette's highlight.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    FocusRing(QWidget* target, double radius, std::optional<QColor> colour = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* target_;
    double radius_;
    std::optional<QColor> colour_;
};

} // namespace tavren
