#pragma once

#include <QAbstractButton>

namespace tavren {

// The chat window's small icon button: its symbol on a rectangle rounded by 5, filled with the primary
// colour at 0.18 while pressed, 0.1 while the pointer is over it, else not at all.  The pressed look holds
// from press to release even when the pointer leaves the button, which Qt's own down state does not.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 5;
    static constexpr int padding = 4;

    // `symbol`: a name of the symbol table, drawn in `color` (the primary colour when invalid) at `side`.
    explicit HoverButton(const QString& symbol, int side = 16, QColor color = {}, QWidget* parent = nullptr);

    static qreal highlightOpacity(bool pressed, bool hovering);
    bool isHovering() const { return hovering_; }
    bool isHeldDown() const { return held_; }
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString symbol_;
    int side_;
    QColor color_;
    bool hovering_ = false;
    bool held_ = false;
};

} // namespace tavren
