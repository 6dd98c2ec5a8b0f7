#pragma once

#include "TavrenANSI/view/TerminalKeyView.h"

#include <QWidget>

namespace tavren {

// What a terminal window embeds to show a screen and take the user's input: a composite that makes the
// key view once and brings it up to date with each new set of values.
class TerminalNSViewWrapper : public QWidget {
    Q_OBJECT

public:
    TerminalNSViewWrapper(ANSIScreen& screen, const TerminalFont& font, bool fitsWindow,
        TerminalKeyView::InputCallback onInput, TerminalKeyView::ResizeCallback onResize,
        QWidget* parent = nullptr);
    TerminalNSViewWrapper(ANSIScreen& screen, RendererFont font, bool fitsWindow,
        TerminalKeyView::InputCallback onInput, TerminalKeyView::ResizeCallback onResize,
        std::shared_ptr<const CellColors> palette, QWidget* parent = nullptr);

    TerminalKeyView* keyView() const { return keyView_; }
    // New values from the window: the callbacks and `fitsWindow` are taken as they are; the window
    // follows a new font only while neither the old nor the new value fits the font to the window.
    void update(const TerminalFont& font, bool fitsWindow, TerminalKeyView::InputCallback onInput,
        TerminalKeyView::ResizeCallback onResize);
    void update(RendererFont font, bool fitsWindow, TerminalKeyView::InputCallback onInput,
        TerminalKeyView::ResizeCallback onResize);

private:
    TerminalKeyView* keyView_;
};

} // namespace tavren
