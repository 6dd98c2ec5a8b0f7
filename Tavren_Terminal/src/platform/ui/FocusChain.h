#pragma once

class QKeyEvent;
class QWidget;

namespace tavren {

// Ctrl+Tab and Ctrl+Shift+Tab: what leaves a multi-line field whose plain Tab has a use of its own.
bool isControlTab(const QKeyEvent* event);
// Gives the focus to the next (or previous) widget of `from`'s window that takes it by Tab; false when
// there is none.
bool moveFocusAlongChain(QWidget* from, bool forward);
// Handles Ctrl+Tab on `field` by moving the focus on; true when the event was that key.
bool leaveFieldOnControlTab(QWidget* field, QKeyEvent* event);

} // namespace tavren
