#include "mail/ui/ComposeContactsAsker.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

void ComposeContactsAsker::installOn(ContactsHelper& contacts)
{
    static ComposeContactsAsker asker;
    contacts.setAsker(&asker);
}

void ComposeContactsAsker::askForContactsSource(std::function<void(std::optional<QString> path)> answer)
{
    if (asking_)
        return;
    asking_ = true;
    QWidget* parent = QApplication::activeWindow();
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
