#pragma once

#include "transfers/FileChooser.h"

#include <QPointer>
#include <QWidget>

namespace tavren {

// The file chooser of a window: the desktop's file dialogs, modal to the window, opened without blocking.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* window = nullptr);

    void chooseFile(const QString& title, std::function<void(std::optional<QString> path)> done) override;
    // Qt's own dialog, not the desktop's: the desktop's dialogs pick either files or folders, never both.
    void chooseFileOrFolder(const QString& title, const QString& message,
        std::function<void(std::optional<QString> path)> done) override;
    void chooseSaveFile(const QString& title, const QString& suggestedName,
        std::function<void(std::optional<QString> path)> done) override;

private:
    QPointer<QWidget> window_;
};

} // namespace tavren
