/*
 * Passes toolbar actions on to whichever text view is set, and drops them when there is none.
 */
#include "forums/ui/ANSIComposerController.h"

#include "forums/ui/ComposerTextView.h"

namespace tavren {

ComposerTextView* ANSIComposerController::textView() const
{
    return textView_;
}

void ANSIComposerController::setTextView(ComposerTextView* view)
{
    textView_ = view;
}

void ANSIComposerController::applyColour(std::optional<int> index)
{
    if (textView_)
        textView_->applyColour(index);
}

void ANSIComposerController::insertText(const QString& text)
{
    if (!textView_)
        return;
    // Goes through the view's cursor, so a selection is replaced, and takes the colour chosen for
    // typing.
    textView_->textCursor().insertText(text, textView_->currentCharFormat());
    focus();
}

void ANSIComposerController::focus()
{
    if (textView_)
        textView_->setFocus(Qt::OtherFocusReason);
}

} // namespace tavren
