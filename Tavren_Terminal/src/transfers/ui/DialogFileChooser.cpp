#include "transfers/ui/DialogFileChooser.h"

#include "transfers/DownloadFolder.h"

#include <QDir>
#include <QFileDialog>

namespace tavren {

namespace {

void openDialog(QFileDialog* dialog, std::function<void(std::optional<QString>)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        if (!std::exchange(*answered, true))
            done(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!std::exchange(*answered, true))
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace

DialogFileChooser::DialogFileChooser(QWidget* window)
    : window_(window)
{
}

void DialogFileChooser::chooseFile(
    const QString& title, std::function<void(std::optional<QString> path)> done)
{
    auto* dialog = new QFileDialog(window_, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog(dialog, std::move(done));
}

void DialogFileChooser::chooseSaveFile(
    const QString& title, const QString& suggestedName, std::function<void(std::optional<QString> path)> done)
{
    auto* dialog = new QFileDialog(window_, title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(DownloadFolder::path());
    dialog->selectFile(suggestedName);
    openDialog(dialog, std::move(done));
}

} // namespace tavren
