#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPalette>

namespace tavren {

// A check box whose box always stands out from the window: the desktop's style draws an unchecked box in the
// base colour under an outline a little darker than the window, which on a dark window is almost black on
// black.  The box gets a second outline between the window's and the text's colours, taken at paint time so
// that a palette change follows.
class OutlinedCheckBox final : public QCheckBox {
    Q_OBJECT

public:
    explicit OutlinedCheckBox(const QString& text, QWidget* parent = nullptr);

    // The colour of the box's outline in `palette`: far enough from both the window and the base colour to be
    // seen in a light and a dark palette alike.
    static QColor outlineColour(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavren
