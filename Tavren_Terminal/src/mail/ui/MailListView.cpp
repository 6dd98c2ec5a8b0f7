/*
 * Routes the keys and drags of a message list to callbacks set by its owner, and leaves the rest
 * to QListView. A delete key passes through twice: event claims it at the shortcut stage, then
 * keyPressEvent receives it as an ordinary press and calls onDelete. Any callback may be left
 * unset.
 */
#include "mail/ui/MailListView.h"

#include <QDrag>
#include <QKeyEvent>

namespace tavren {

namespace {

bool isDeleteKey(const QKeyEvent& key)
{
    // The keypad's own Delete carries KeypadModifier, so that bit is masked out; Shift+Delete
    // still fails the test.
    return (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

MailListView::MailListView(QWidget* parent)
    : QListView(parent)
{
    setAccessibleName(QStringLiteral("Messages"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setUniformItemSizes(true);
}

// The window's Delete shortcut would take the key before the list: the list answers it first.
bool MailListView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isDeleteKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void MailListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && onHome) {
        onHome();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_End && onEnd) {
        onEnd();
        event->accept();
        return;
    }
    if (isDeleteKey(*event)) {
        if (onDelete && onDelete())
            event->accept();
        else
            event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void MailListView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList rows = selectedIndexes();
    QMimeData* data = makeDrag && !rows.isEmpty() ? makeDrag(rows) : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so nothing here deletes it.
    drag->setMimeData(data);
    drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
}

} // namespace tavren
