#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QWidget;

namespace tavren {

// Runs work once a top-level window has first been drawn: what its first frame does not need (another
// window over it, the icon, the tray) then never holds that frame up.  The work runs from the event loop
// after the window's first exposure, which is when the window draws itself; at once (from the event loop)
// when it has been drawn already or has no native window; and when its native window goes before it was
// ever drawn, so that work waiting on it is never lost.  Nothing runs once `context` is gone.
class AfterFirstFrame final : public QObject {
public:
    static void call(QWidget& window, QObject* context, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstFrame(QWindow* window, QObject* context, std::function<void()> work);
    void runLater();

    QPointer<QWindow> window_;
    std::function<void()> work_;
    bool queued_ = false;
};

} // namespace tavren
