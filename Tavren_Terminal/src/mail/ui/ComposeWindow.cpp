/*
 * Opens compose windows and hosts the form, its toolbar and the paste command. The constructor
 * builds the form first, then hands it the toolbar to fill, and only then looks for children that
 * accept drops. Files dropped on the window or on one of those children pass the same test in
 * droppedFiles() and end in the form's addDroppedFile().
 */
#include "mail/ui/ComposeWindow.h"

#include "TavrenANSI/Log.h"
#include "mail/ContactsHelper.h"
#include "mail/ui/ComposeContactsAsker.h"
#include "mail/ui/ComposeEmailView.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// Uses the shared settings and contacts where `services` names none. The window deletes itself on
// closing, so the returned pointer is good only until then and must not be deleted by the caller.
ComposeWindow* ComposeWindow::open(MailSession& session, ComposeEmailState state, ComposeServices services)
{
    Defaults& defaults = services.defaults ? *services.defaults : Defaults::standard();
    ContactsHelper& contacts = services.contacts ? *services.contacts : ContactsHelper::shared();
    ComposeContactsAsker::installOn(contacts);
    auto* window = new ComposeWindow(session, std::move(state), defaults, contacts);
    // The form's first show event asks for access to the contacts, so the asker has to be
    // installed before this.
    window->show();
    // Opened from the mail window: in front of it, with the keyboard.
    window->raise();
    window->activateWindow();
    return window;
}

ComposeWindow::ComposeWindow(
    MailSession& session, ComposeEmailState state, Defaults& defaults, ContactsHelper& contacts)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Taken once: the title does not follow later edits of the subject.
    setWindowTitle(state.windowTitle());
    ComposeContactsAsker::askOver(this);
    // `state` is moved away here, so the title had to be read from it earlier.
    form_ = new ComposeEmailView(session, std::move(state), defaults, contacts, this);
    setCentralWidget(form_);
    auto* toolbar = addToolBar(u"Compose"_s);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The stretching spacer pushes the form's buttons to the right end.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    form_->populateToolbar(toolbar);
    setAcceptDrops(true);
    // Only children that exist now are found, so this follows the form and toolbar. A rich editor
    // made later reports file drops through its own handler.
    takeFileDropsOfFields();

    // Its own menu: the other windows' menus, where the command also lives, are not this window's.
    QMenu* edit = menuBar()->addMenu(u"&Edit"_s);
    pasteAsQuotation_ = edit->addAction(u"Paste as Quotation"_s);
    pasteAsQuotation_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    pasteAsQuotation_->setShortcutContext(Qt::WindowShortcut);
    connect(pasteAsQuotation_, &QAction::triggered, form_, [this] { form_->pasteWithQuoting(); });
    resize(width, height);
    // Centres the window in the area the desktop leaves free; without a screen the position is
    // left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), QSize(width, height));
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The cast gives null when another kind of window, or none, is active, and the command then does
// nothing.
void ComposeWindow::pasteAsQuotationInActiveWindow()
{
    auto* window = qobject_cast<ComposeWindow*>(QApplication::activeWindow());
    if (!window)
        return;
    Log::debug([&] {
        return std::string("[Compose] Paste as Quotation notification received, isRichText=")
            + (window->form()->isRichText() ? "true" : "false");
    });
    window->form()->pasteWithQuoting();
}

// A child that accepts drops gets them before the window does, and a text field would take a file
// as text. The filter lets the window look first.
void ComposeWindow::takeFileDropsOfFields()
{
    for (QWidget* child : findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(this);
}

bool ComposeWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Fits both cases, since QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Drags without files go on to the child, so dragging text into a field still works.
        if (droppedFiles(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedFiles(drop->mimeData());
        if (paths.isEmpty())
            break;
        drop->acceptProposedAction();
        for (const QString& path : paths)
            form_->addDroppedFile(path);
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// All or nothing: two local files give two paths, but a local file together with a web link gives
// an empty list, as does a null `mime`.
QStringList ComposeWindow::droppedFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

void ComposeWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Answered again on each move, because Qt delivers the drop only if the last move was accepted.
void ComposeWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ComposeWindow::dropEvent(QDropEvent* event)
{
    // Tested once more, as the paths are not kept from the drag events.
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    for (const QString& path : paths)
        form_->addDroppedFile(path);
}

} // namespace tavren
