#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

namespace tavren {

class ComposerTextView;

// How a composer's toolbar and its window reach the composer's text view, which the composer owns: the
// controller holds it weakly, so that its actions do nothing once the view is gone.
class ANSIComposerController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    ComposerTextView* textView() const;
    void setTextView(ComposerTextView* view);

    // Colours the selection and what is typed next; none is "Default Color".
    void applyColour(std::optional<int> index);
    // Puts the text in at the caret, as typed.
    void insertText(const QString& text);
    void focus();

private:
    QPointer<ComposerTextView> textView_;
};

} // namespace tavren
