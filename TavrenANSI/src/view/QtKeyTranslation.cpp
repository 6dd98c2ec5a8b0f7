/*
 * Turns Qt key presses into the library's own KeyEvent. The overload taking a QKeyEvent unpacks it
 * and hands the parts to the other keyEvent, which asks key() for the key and modifiers() for the
 * held modifiers. key() tries the keypad first, then the letter, digit and function-key ranges by
 * arithmetic, and at last a table of named keys. Nothing here keeps state, so each event is
 * translated on its own.
 */
#include "TavrenANSI/view/QtKeyTranslation.h"

#include <QKeyEvent>

namespace tavren {
namespace {

// Relies on the Key enumerators running in the same unbroken order as Qt's codes: Key_F5 is 4 past
// Key_F1, so it becomes f1 + 4. Inserting an enumerator inside such a run would shift the keys
// after it.
Key offsetKey(Key first, int offset)
{
    return static_cast<Key>(static_cast<int>(first) + offset);
}

std::optional<Key> keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return offsetKey(Key::keypad0, qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return Key::keypadDecimal; // the decimal key types a comma in some layouts
    case Qt::Key_Plus:
        return Key::keypadPlus;
    case Qt::Key_Minus:
        return Key::keypadMinus;
    case Qt::Key_Asterisk:
        return Key::keypadMultiply;
    case Qt::Key_Slash:
        return Key::keypadDivide;
    case Qt::Key_Equal:
        return Key::keypadEquals;
    default:
        return std::nullopt; // with Num Lock off the keypad moves the cursor like the main keys
    }
}

Key namedKey(int qtKey, bool shift)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return Key::space;
    case Qt::Key_Return:
        return Key::enter;
    // Qt gives the keypad's Enter a code of its own, so it is told apart here and not in
    // keypadKey.
    case Qt::Key_Enter:
        return Key::keypadEnter;
    case Qt::Key_Backspace:
        return Key::backspace;
    case Qt::Key_Tab:
        // Shift+Tab ends up as backTab whether it arrives as Key_Tab with Shift held or as
        // Key_Backtab.
        return shift ? Key::backTab : Key::tab;
    case Qt::Key_Backtab:
        return Key::backTab;
    case Qt::Key_Escape:
        return Key::escape;
    case Qt::Key_Up:
        return Key::up;
    case Qt::Key_Down:
        return Key::down;
    case Qt::Key_Left:
        return Key::left;
    case Qt::Key_Right:
        return Key::right;
    case Qt::Key_Home:
        return Key::home;
    case Qt::Key_End:
        return Key::end;
    case Qt::Key_PageUp:
        return Key::pageUp;
    case Qt::Key_PageDown:
        return Key::pageDown;
    case Qt::Key_Insert:
        return Key::insert;
    case Qt::Key_Delete:
        return Key::deleteForward;
    case Qt::Key_Shift:
        return Key::shift;
    case Qt::Key_Control:
        return Key::control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Key::alt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Key::meta;
    case Qt::Key_CapsLock:
        return Key::capsLock;
    default:
        return Key::unknown;
    }
}

} // namespace

Key QtKeyTranslation::key(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // This must come before the digit range, because Qt uses the same codes for both sets of
    // digits: Key_5 with KeypadModifier is keypad0 + 5, without it digit0 + 5. A keypad key that
    // keypadKey doesn't know, such as an arrow, falls through to the tests below.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (auto keypad = keypadKey(qtKey))
            return *keypad;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return offsetKey(Key::a, qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return offsetKey(Key::digit0, qtKey - Qt::Key_0);
    // F21 and above miss this range and come out of namedKey as unknown.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20)
        return offsetKey(Key::f1, qtKey - Qt::Key_F1);
    return namedKey(qtKey, modifiers.testFlag(Qt::ShiftModifier));
}

KeyModifier QtKeyTranslation::modifiers(Qt::KeyboardModifiers modifiers)
{
    KeyModifier result = KeyModifier::none;
    if (modifiers.testFlag(Qt::ShiftModifier))
        result = result | KeyModifier::shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        result = result | KeyModifier::control;
    if (modifiers.testFlag(Qt::AltModifier))
        result = result | KeyModifier::alt;
    if (modifiers.testFlag(Qt::MetaModifier))
        result = result | KeyModifier::meta;
    return result;
}

KeyEvent QtKeyTranslation::keyEvent(
    int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, quint32 nativeScanCode, bool autoRepeat)
{
    KeyEvent event;
    event.key = key(qtKey, modifiers);
    event.text = text.toStdString();
    // The parameter hides the method of the same name, so the call has to be qualified.
    event.modifiers = QtKeyTranslation::modifiers(modifiers);
    event.nativeScanCode = nativeScanCode;
    event.autoRepeat = autoRepeat;
    return event;
}

KeyEvent QtKeyTranslation::keyEvent(const QKeyEvent& event)
{
    return keyEvent(
        event.key(), event.modifiers(), event.text(), event.nativeScanCode(), event.isAutoRepeat());
}

} // namespace tavren
