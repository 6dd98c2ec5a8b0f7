/*
 * Decides what each Edit menu command acts on, whether it is possible now, and carries it out. An
 * EditTarget is resolved once from the focused widget and the window, to a text field, a terminal
 * or nothing, with a text field taking precedence. Asking and performing then follow the same
 * order of widget types, and performing asks first. The target holds plain pointers, so it should
 * be used while those widgets exist and made anew when the focus moves.
 */
#include "shell/ui/EditCommands.h"

#include "TavrenANSI/view/TerminalKeyView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavren {
namespace {

// Both the clipboard and its data may be missing, which counts as having no text.
bool clipboardHasText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

// The line edit inside a spin box or an editable combo box does the editing.
QWidget* textFieldOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A combo box that is not editable has no line edit, so this gives null and the box is not
    // treated as a text field.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->findChild<QLineEdit*>();
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget)
        || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    return nullptr;
}

// Read-only fields still allow copying and selecting: with text selected in one, copy is possible
// but cut is not. Select All needs only some text, so it also works in a password field, where
// copy and cut stay unavailable.
bool lineEditCan(const QLineEdit& field, EditCommand command)
{
    const bool editable = !field.isReadOnly();
    const bool plain = field.echoMode() == QLineEdit::Normal; // a password is never copied out
    switch (command) {
    case EditCommand::undo:
        return editable && field.isUndoAvailable();
    case EditCommand::redo:
        return editable && field.isRedoAvailable();
    case EditCommand::cut:
        return editable && plain && field.hasSelectedText();
    case EditCommand::copy:
        return plain && field.hasSelectedText();
    case EditCommand::paste:
        return editable && clipboardHasText();
    case EditCommand::selectAll:
        return !field.text().isEmpty();
    }
    return false;
}

// A template because QTextEdit and QPlainTextEdit offer the same functions without a common base
// class that declares them.
template <typename Edit> bool textEditCan(const Edit& field, EditCommand command)
{
    const bool editable = !field.isReadOnly();
    const bool selected = field.textCursor().hasSelection();
    switch (command) {
    case EditCommand::undo:
        return editable && field.document()->isUndoAvailable();
    case EditCommand::redo:
        return editable && field.document()->isRedoAvailable();
    case EditCommand::cut:
        return editable && selected;
    case EditCommand::copy:
        return selected;
    case EditCommand::paste:
        return editable && field.canPaste();
    case EditCommand::selectAll:
        return !field.document()->isEmpty();
    }
    return false;
}

// Makes no checks of its own; `perform` calls it only after `canPerform` has agreed.
template <typename Edit> void run(Edit& field, EditCommand command)
{
    switch (command) {
    case EditCommand::undo:
        field.undo();
        break;
    case EditCommand::redo:
        field.redo();
        break;
    case EditCommand::cut:
        field.cut();
        break;
    case EditCommand::copy:
        field.copy();
        break;
    case EditCommand::paste:
        field.paste();
        break;
    case EditCommand::selectAll:
        field.selectAll();
        break;
    }
}

} // namespace

const std::vector<EditCommandDescription>& editCommands()
{
    // The two trailing values are the separator and the terminal flag, in that order. Cut's single
    // `true` puts a separator before it, while Copy's `false, true` means no separator but a place
    // in terminal windows.
    static const std::vector<EditCommandDescription> commands = {
        { EditCommand::undo, QStringLiteral("&Undo"), QKeySequence::Undo },
        { EditCommand::redo, QStringLiteral("&Redo"), QKeySequence::Redo },
        { EditCommand::cut, QStringLiteral("Cu&t"), QKeySequence::Cut, true },
        { EditCommand::copy, QStringLiteral("&Copy"), QKeySequence::Copy, false, true },
        { EditCommand::paste, QStringLiteral("&Paste"), QKeySequence::Paste, false, true },
        { EditCommand::selectAll, QStringLiteral("Select &All"), QKeySequence::SelectAll, false, true },
    };
    return commands;
}

QList<QKeySequence> editCommandKeys(EditCommand command, bool terminalWindow)
{
    if (terminalWindow) {
        switch (command) {
        case EditCommand::copy:
            return { QKeySequence(QLatin1String(TerminalKeyView::copyShortcut)) };
        case EditCommand::paste:
            return { QKeySequence(QLatin1String(TerminalKeyView::pasteShortcut)) };
        case EditCommand::selectAll:
            return { QKeySequence(QLatin1String(TerminalKeyView::selectAllShortcut)) };
        // Commands a terminal does not offer get no keys, rather than falling through to the
        // desktop's standard ones.
        default:
            return {};
        }
    }
    for (const EditCommandDescription& each : editCommands()) {
        // The platform may bind several keys to one command, or none, so the result is a list of
        // any length.
        if (each.command == command)
            return QKeySequence::keyBindings(each.key);
    }
    return {};
}

EditTarget::EditTarget(QWidget* focus, QWidget* window)
    : field_(textFieldOf(focus))
{
    // The terminal is looked for only when no text field was found, so at most one of the two
    // pointers is set. Without a window there is no search at all, even if the focus lies inside a
    // terminal.
    if (!field_ && window) {
        // Walks up from the focused widget first, so that in a window with two terminals the one
        // holding the focus is chosen. Only when that fails is the window's first terminal found
        // taken instead.
        for (QWidget* widget = focus; widget && !terminal_; widget = widget->parentWidget())
            terminal_ = qobject_cast<TerminalKeyView*>(widget);
        if (!terminal_)
            terminal_ = window->findChild<TerminalKeyView*>();
    }
}

bool EditTarget::canPerform(EditCommand command) const
{
    // `qobject_cast` gives null for a null `field_`, so a target without a field passes all three
    // tests and reaches the terminal part.
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        return lineEditCan(*line, command);
    if (auto* text = qobject_cast<QTextEdit*>(field_))
        return textEditCan(*text, command);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_))
        return textEditCan(*plain, command);
    if (!terminal_)
        return false;
    switch (command) {
    case EditCommand::copy:
        return terminal_->canCopy();
    case EditCommand::paste:
        return terminal_->canPaste();
    case EditCommand::selectAll:
        // Unlike the field versions, this does not ask whether there is anything to select.
        return true;
    default:
        return false;
    }
}

void EditTarget::perform(EditCommand command) const
{
    // This check also protects the switch at the end: with no field, `canPerform` is true only
    // when `terminal_` is set, so it can be used there without another test.
    if (!canPerform(command))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        return run(*line, command);
    if (auto* text = qobject_cast<QTextEdit*>(field_))
        return run(*text, command);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_))
        return run(*plain, command);
    switch (command) {
    case EditCommand::copy:
        terminal_->copy();
        break;
    case EditCommand::paste:
        terminal_->paste();
        break;
    case EditCommand::selectAll:
        terminal_->selectAll();
        break;
    default:
        break;
    }
}

} // namespace tavren
