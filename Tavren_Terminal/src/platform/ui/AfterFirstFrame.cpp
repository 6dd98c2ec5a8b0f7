/*
 * Holds a callable back until a native window has been exposed, using a one-shot watcher that
 * filters the window's events. The static entry point creates the watcher, and exposure,
 * destruction of the window or the lack of any wait all lead to the same queued call. After that
 * call the watcher deletes itself.
 */
#include "platform/ui/AfterFirstFrame.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace tavren {

void AfterFirstFrame::call(QWidget& window, QObject* context, std::function<void()> work)
{
    // The handle is null while the top-level widget has no native window, and then the work is
    // queued straight away.
    QWindow* handle = window.window()->windowHandle();
    auto* watcher = new AfterFirstFrame(handle, context, std::move(work));
    if (!handle || handle->isExposed())
        watcher->runLater();
}

AfterFirstFrame::AfterFirstFrame(QWindow* window, QObject* context, std::function<void()> work)
    : QObject(context)
    , window_(window)
    , work_(std::move(work))
{
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &AfterFirstFrame::runLater);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window draws itself while it handles this event; the work follows once it has.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
        runLater();
    return false;
}

void AfterFirstFrame::runLater()
{
    // A window can be exposed repeatedly and destroyed later; only the first trigger queues the
    // work.
    if (queued_)
        return;
    queued_ = true;
    if (window_)
        window_->removeEventFilter(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Moved to the stack first, so the callable outlives this watcher even if the work
            // deletes the context that owns it.
            const std::function<void()> work = std::move(work_);
            deleteLater();
            if (work)
                work();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
