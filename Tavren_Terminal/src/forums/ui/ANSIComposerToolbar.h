#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace tavren {

class ANSIComposerController;

// Above a composer: the colour menu ("Default Color", then the 15 colours by name with their swatches), the
// emoji button (a small picker of our own that types the chosen character) and the hint that tells how to
// send.
class ANSIComposerToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* colourTip
        = "Color the selected text (or what you type next). Colors show for callers in the terminal too.";
    static constexpr const char* emojiTip
        = "Emoji & Symbols. Classic terminals see a text equivalent such as :) instead.";

    ANSIComposerToolbar(
        ANSIComposerController& controller, const QString& sendHint, QWidget* parent = nullptr);

    QMenu* colourMenu() const { return colourMenu_; }
    QMenu* emojiMenu() const { return emojiMenu_; }
    QToolButton* colourButton() const { return colourButton_; }
    QToolButton* emojiButton() const { return emojiButton_; }
    QLabel* hint() const { return hint_; }

    // The 12 x 12 circle of a palette colour, outlined in grey.
    static QIcon swatch(int index);
    // What the emoji picker offers.
    static QStringList emoji();

private:
    ANSIComposerController& controller_;
    QToolButton* colourButton_ = nullptr;
    QToolButton* emojiButton_ = nullptr;
    QMenu* colourMenu_ = nullptr;
    QMenu* emojiMenu_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace tavren
