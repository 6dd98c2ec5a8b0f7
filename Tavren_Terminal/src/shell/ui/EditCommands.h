#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

class QWidget;

namespace tavren {

class TerminalKeyView;

// The Edit menu's clipboard commands, which Linux leaves to each program.  In an ordinary window they act on
// the text field that has the keyboard; in a terminal window on the terminal (or on a field of its own, such
// as the find bar's, while that has the keyboard).  The keys are the widgets' own: the menu shows them and
// never takes them, so a field or list that answers Ctrl+C itself keeps doing so.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

struct EditCommandDescription {
    EditCommand command;
    QString text; // with its mnemonic
    QKeySequence::StandardKey key;
    bool separatorBefore = false;
    bool inTerminalWindows = false; // a terminal has nothing to undo or cut
};

// In menu order.
const std::vector<EditCommandDescription>& editCommands();

// The keys shown for a command: the desktop's standard ones, or the terminal view's Ctrl+Shift ones.
QList<QKeySequence> editCommandKeys(EditCommand command, bool terminalWindow);

// What a command would act on: the focused text field, else (in a terminal window) the window's terminal.
class EditTarget {
public:
    EditTarget(QWidget* focus, QWidget* window);
    bool canPerform(EditCommand command) const;
    void perform(EditCommand command) const;

private:
    QWidget* field_ = nullptr;
    TerminalKeyView* terminal_ = nullptr;
};

} // namespace tavren
