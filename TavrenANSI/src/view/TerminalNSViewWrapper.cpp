/*
 * Hosts the terminal's key view and its find bar in one Qt widget and passes the caller's
 * callbacks, font and fitting mode on to the key view. Both constructors end in the same update
 * call that later changes use, so a new widget and a changed one are configured alike. The
 * TerminalFont overloads only convert to RendererFont and forward.
 */
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/FindBarView.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tavren {

TerminalNSViewWrapper::TerminalNSViewWrapper(ANSIScreen& screen, const TerminalFont& font, bool fitsWindow,
    TerminalKeyView::InputCallback onInput, TerminalKeyView::ResizeCallback onResize, QWidget* parent)
    : TerminalNSViewWrapper(screen, RendererFont::make(font), fitsWindow, std::move(onInput),
        std::move(onResize), PaletteColors::tavren(), parent)
{
}

TerminalNSViewWrapper::TerminalNSViewWrapper(ANSIScreen& screen, RendererFont font, bool fitsWindow,
    TerminalKeyView::InputCallback onInput, TerminalKeyView::ResizeCallback onResize,
    std::shared_ptr<const CellColors> palette, QWidget* parent)
    : QWidget(parent)
    , keyView_(new TerminalKeyView(screen, font, std::move(palette), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The find bar takes its own strip above the cells: the grid is laid out below it, never under it.
    layout->addWidget(keyView_->terminalView()->findBar());
    layout->addWidget(keyView_, 1);
    keyView_->onInput = onInput;
    keyView_->onResize = onResize;
    // Focus is asked for from the event loop, once construction is over; with keyView_ as the
    // context object, Qt drops the call if the view is destroyed first.
    QTimer::singleShot(0, keyView_, [view = keyView_] { view->setFocus(Qt::OtherFocusReason); });
    update(std::move(font), fitsWindow, std::move(onInput), std::move(onResize));
}

void TerminalNSViewWrapper::update(const TerminalFont& font, bool fitsWindow,
    TerminalKeyView::InputCallback onInput, TerminalKeyView::ResizeCallback onResize)
{
    update(RendererFont::make(font), fitsWindow, std::move(onInput), std::move(onResize));
}

void TerminalNSViewWrapper::update(RendererFont font, bool fitsWindow, TerminalKeyView::InputCallback onInput,
    TerminalKeyView::ResizeCallback onResize)
{
    keyView_->onInput = std::move(onInput);
    keyView_->onResize = std::move(onResize);
    // Read before setFitsWindow overwrites it: updateFont gets true only if the view was not
    // fitting before and is not fitting now.
    const bool wasFitting = keyView_->fitsWindow();
    keyView_->setFitsWindow(fitsWindow);
    keyView_->updateFont(std::move(font), !wasFitting && !fitsWindow);
}

} // namespace tavren
