/*
 * Asks the user for a file to open, a file or folder, or a place to save, in dialogs that are
 * modal to the window but do not block the caller. Each request builds a new dialog, sets its mode
 * and passes it with the callback to openDialog, which wires the signals and shows it. The answer
 * comes later from the event loop: a path, or nothing when the dialog closed without one.
 */
#include "transfers/ui/DialogFileChooser.h"

#include "transfers/DownloadFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tavren {

namespace {

void openDialog(QFileDialog* dialog, std::function<void(std::optional<QString>)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    // Both handlers share the flag and whichever runs first answers, so the callback runs once. An
    // accepted dialog also emits finished, which would otherwise report a cancel after the path.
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

// Opens a file as usual, and also takes the folder that is selected when the user presses Open (a double
// click still goes into a folder).
class FileOrFolderDialog final : public QFileDialog {
public:
    FileOrFolderDialog(QWidget* parent, const QString& title)
        : QFileDialog(parent, title)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // The base class would enter a selected folder instead of returning it. The folder is
        // announced before QDialog::accept, because the finished signal that follows would
        // otherwise answer with nothing.
        if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir()) {
            emit fileSelected(chosen.first());
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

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

void DialogFileChooser::chooseFileOrFolder(
    const QString& title, const QString& message, std::function<void(std::optional<QString> path)> done)
{
    auto* dialog = new FileOrFolderDialog(window_, title);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()); grid && !message.isEmpty()) {
        auto* label = new QLabel(message, dialog);
        label->setObjectName(QStringLiteral("chooserMessage"));
        // rowCount() is the first row after the existing ones: a grid with rows 0 to 3 gets the
        // message in row 4, across its full width.
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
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
