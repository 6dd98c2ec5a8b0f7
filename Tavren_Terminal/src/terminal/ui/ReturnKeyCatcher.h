#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavren {

// Turns Return and keypad Enter without Shift, Ctrl, Alt or Meta into an action while its widget is shown,
// even while the terminal has the keyboard focus: it watches the key presses of the application and takes
// only those aimed at its own window.
class ReturnKeyCatcher : public QObject {
    Q_OBJECT

public:
    explicit ReturnKeyCatcher(QWidget& owner);
    ~ReturnKeyCatcher() override;

    std::function<void()> onReturn;

    // Whether the key press, aimed at `target`, is one the catcher of `owner` takes.
    static bool catches(
        const QWidget& owner, const QObject* target, int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace tavren
