/*
 * Asks whether to block a person and passes the name to the caller's function only when the Block
 * button was clicked. The box keeps its own copy of the name, so title, text and callback all use
 * the same one.
 */
#include "boardsession/ui/BlockConfirmation.h"

#include <QPushButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString BlockConfirmation::title(const QString& name)
{
    return u"Block "_s + name + u"?"_s;
}

QString BlockConfirmation::message()
{
    return u"You won't see their messages, mail or posts on this board, and they can't send you direct "
           u"messages "
           u"or mail. They aren't told. You can unblock them from Blocked People."_s;
}

BlockConfirmation::BlockConfirmation(
    QString name, std::function<void(const QString&)> onBlock, QWidget* parent)
    : QMessageBox(parent)
    , name_(std::move(name))
{
    setWindowModality(Qt::WindowModal);
    setIcon(QMessageBox::Warning);
    // Window managers may hide a dialog's title, so it is the box's text as well.
    setWindowTitle(title(name_));
    setText(title(name_));
    // Keeps a name that contains markup from being rendered as rich text.
    setTextFormat(Qt::PlainText);
    setInformativeText(message());
    block_ = addButton(u"Block"_s, QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Enter at once blocks nobody.
    setDefaultButton(addButton(QMessageBox::Cancel));
    connect(this, &QMessageBox::buttonClicked, this,
        [this, onBlock = std::move(onBlock)](QAbstractButton* button) {
            // Compares the clicked button itself, so Cancel falls through; an empty `onBlock` is
            // skipped.
            if (button == block_ && onBlock)
                onBlock(name_);
        });
}

} // namespace tavren
