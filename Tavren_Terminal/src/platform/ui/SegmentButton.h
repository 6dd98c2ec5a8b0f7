#pragma once

#include <QPushButton>

#include <initializer_list>

class QButtonGroup;

namespace tavren {

// One segment of a segmented choice.  A screen reader announces it as a radio button (it is checkable and
// auto-exclusive); the arrow keys move the choice to the next segment as they do between radio buttons, Up
// and Down as well as Left and Right; the chosen segment is filled with the palette's highlight, so that
// light and dark palettes alike show which one is chosen.
class SegmentButton : public QPushButton {
    Q_OBJECT

public:
    explicit SegmentButton(const QString& text, QWidget* parent = nullptr);
    explicit SegmentButton(QWidget* parent = nullptr);

    // The palette a chosen segment is drawn with: the highlight for the button, its text colour for the text.
    static QPalette chosenPalette(const QPalette& palette);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The segments as one choice: an exclusive group owned by `owner`, the first one chosen.
QButtonGroup* groupSegments(std::initializer_list<SegmentButton*> segments, QObject* owner);

} // namespace tavren
