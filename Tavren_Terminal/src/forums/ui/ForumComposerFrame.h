#pragma once

#include <QFrame>

namespace tavren {

class ComposerTextView;

// A composer's text view clipped to a rounded rectangle and outlined in grey at 30 %.
class ForumComposerFrame : public QFrame {
    Q_OBJECT

public:
    explicit ForumComposerFrame(ComposerTextView* editor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tavren
