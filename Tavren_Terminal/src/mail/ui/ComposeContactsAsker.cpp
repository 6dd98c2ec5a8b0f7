/*
 * Asks the user for a vCard address book and passes the choice to a callback, one question at a
 * time. A single shared asker is installed on the contacts helper, and a window named beforehand
 * through askOver becomes the parent of the question; without one the active window is used. The
 * question box leads to a file panel, and asking_ stays set across both. Choosing a file answers
 * with its path, and declining answers with an empty string.
 */
#include "mail/ui/ComposeContactsAsker.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

void ComposeContactsAsker::installOn(ContactsHelper& contacts)
{
    // Static because only its address is handed over: the asker has to outlive this call.
    static ComposeContactsAsker asker;
    contacts.setAsker(&asker);
}

namespace {

QPointer<QWidget>& nextWindow()
{
    // A guarded pointer, so a window closed before the question reads as null and the active
    // window takes its place.
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void ComposeContactsAsker::askOver(QWidget* window)
{
    nextWindow() = window;
}

void ComposeContactsAsker::askForContactsSource(std::function<void(std::optional<QString> path)> answer)
{
    // A question arriving while one is open is dropped, and its callback is not run.
    if (asking_)
        return;
    asking_ = true;
    QPointer<QWidget> window = nextWindow();
    if (!window) {
        ask(QApplication::activeWindow(), std::move(answer));
        return;
    }
    // Asked while the window is being made: the question waits until the window is up and in front.
    QMetaObject::invokeMethod(
        window.data(),
        [this, window, answer = std::move(answer)]() mutable {
            window->raise();
            window->activateWindow();
            ask(window, std::move(answer));
        },
        Qt::QueuedConnection);
}

void ComposeContactsAsker::ask(QWidget* parent, std::function<void(std::optional<QString> path)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, u"Address Book"_s,
        u"Complete addresses from a vCard address book?"_s, QMessageBox::NoButton, parent);
    QPushButton* choose = box->addButton(u"Choose…"_s, QMessageBox::AcceptRole);
    box->addButton(u"Don't Use"_s, QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [this, box, choose, parent, answer](int) {
        const bool chosen = box->clickedButton() == choose;
        if (!chosen) {
            asking_ = false;
            // Declining is an answer too, given as an empty path rather than as no value.
            answer(QString());
            return;
        }
        auto* dialog = new QFileDialog(
            parent, u"Choose an Address Book"_s, QString(), u"vCard files (*.vcf *.vcard);;All files (*)"_s);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [this, dialog, answer](int result) {
            asking_ = false;
            const QStringList files = dialog->selectedFiles();
            // Cancelling the file panel is not a decision: the next compose window asks again.
            if (result == QDialog::Accepted && !files.isEmpty())
                answer(files.front());
        });
        dialog->open();
    });
    box->open();
}

} // namespace tavren
