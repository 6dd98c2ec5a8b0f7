#include "mail/ui/ComposeWindow.h"

#include "TavrenANSI/Log.h"
#include "mail/ContactsHelper.h"
#include "mail/ui/ComposeContactsAsker.h"
#include "mail/ui/ComposeEmailView.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ComposeWindow* ComposeWindow::open(MailSession& session, ComposeEmailState state, ComposeServices services)
{
    Defaults& defaults = services.defaults ? *services.defaults : Defaults::standard();
    ContactsHelper& contacts = services.contacts ? *services.contacts : ContactsHelper::shared();
    ComposeContactsAsker::installOn(contacts);
    auto* window = new ComposeWindow(session, std::move(state), defaults, contacts);
    window->show();
    return window;
}

ComposeWindow::ComposeWindow(
    MailSession& session, ComposeEmailState state, Defaults& defaults, ContactsHelper& contacts)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Taken once: the title does not follow later edits of the subject.
    setWindowTitle(state.windowTitle());
    form_ = new ComposeEmailView(session, std::move(state), defaults, contacts, this);
    setCentralWidget(form_);
    auto* toolbar = addToolBar(u"Compose"_s);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    form_->populateToolbar(toolbar);
    setAcceptDrops(true);
    resize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), QSize(width, height));
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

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

void ComposeWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ComposeWindow::dropEvent(QDropEvent* event)
{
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
