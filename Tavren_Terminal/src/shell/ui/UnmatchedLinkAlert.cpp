/*
 * Builds a window-modal alert for a link whose host matched no board, and runs the favourites
 * view's own add action if the user picks the add button.
 */
#include "shell/ui/UnmatchedLinkAlert.h"

#include "shell/ui/FavoritesView.h"
#include "shell/ui/LinkRouting.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tavren {

void showUnmatchedLinkAlert(QWidget* favoritesWindow, const QString& host)
{
    auto* view = favoritesWindow ? favoritesWindow->findChild<FavoritesView*>() : nullptr;
    if (!view)
        return;
    const UnmatchedLinkText text = unmatchedLinkText(host);
    auto* alert
        = new QMessageBox(QMessageBox::NoIcon, QString(), text.sentence, QMessageBox::Close, favoritesWindow);
    alert->setObjectName(QStringLiteral("unmatchedLinkAlert"));
    alert->setInformativeText(text.advice);
    QPushButton* add = alert->addButton(text.addButton, QMessageBox::AcceptRole);
    alert->setDefaultButton(add);
    alert->setWindowModality(Qt::WindowModal);
    // The alert deletes itself once closed, so nobody keeps or frees the pointer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The editor is a sheet of the same window: it opens once the alert has gone.
    QObject::connect(alert, &QMessageBox::finished, view, [alert, add, view = QPointer<FavoritesView>(view)] {
        // The view can be destroyed while the alert is open, which the QPointer reveals. Closing
        // the alert any other way leaves a different clicked button and adds nothing.
        if (view && alert->clickedButton() == add) {
            // The action may be empty. Queuing it on the view lets this handler return first, and
            // the call is dropped if the view goes before it runs.
            if (const auto addFavorite = view->model().boardActions().add)
                QMetaObject::invokeMethod(view, addFavorite, Qt::QueuedConnection);
        }
    });
    alert->open();
}

} // namespace tavren
