/*
 * Wraps one piece of content in a top-level window, follows that content's title through an event
 * filter, and reports showing and closing as signals.
 */
#include "shell/ui/AppWindow.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace tavren {

AppWindow::AppWindow(const WindowRequest& request, QWidget* parent)
    : QMainWindow(parent)
    , request_(request)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

WindowContext AppWindow::context() const
{
    return request_.scene == Scene::terminal ? WindowContext::terminal : WindowContext::ordinary;
}

void AppWindow::setContent(QWidget* content)
{
    setCentralWidget(content);
    if (!content)
        return;
    if (!content->windowTitle().isEmpty())
        setWindowTitle(content->windowTitle());
    content->installEventFilter(this);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Comparing with the current central widget keeps a title change in any other watched object
    // from renaming the window.
    if (watched == centralWidget() && event->type() == QEvent::WindowTitleChange) {
        const QString title = centralWidget()->windowTitle();
        if (!title.isEmpty())
            setWindowTitle(title);
    }
    return QMainWindow::eventFilter(watched, event);
}

void AppWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window, and
    // are not announced.
    if (!event->spontaneous())
        emit shown();
}

void AppWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A refused close emits nothing.
    if (event->isAccepted())
        emit closed();
}

} // namespace tavren
