#pragma once

#include "TavrenANSI/input/KeyEvent.h"

#include <QString>
#include <Qt>

class QKeyEvent;

namespace tavren {

// Turns Qt's key events into the terminal's own, so that everything the terminal decides about a key is
// decided over KeyEvent by plain functions.
class QtKeyTranslation {
public:
    QtKeyTranslation() = delete;

    static KeyEvent keyEvent(const QKeyEvent& event);
    static KeyEvent keyEvent(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
        quint32 nativeScanCode, bool autoRepeat = false);

    // Keypad keys carry Qt::KeypadModifier; Tab with Shift is the back-tab key.
    static Key key(int qtKey, Qt::KeyboardModifiers modifiers);
    static KeyModifier modifiers(Qt::KeyboardModifiers modifiers);
};

} // namespace tavren
