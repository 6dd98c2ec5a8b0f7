#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavren {

class FileTransferManager;
struct FileTransfer;

// The transfers of one session, 320 points wide: a header with "Clear" while a record is finished, then
// "No transfers" or one row per record in the manager's order.  Redraws whenever the list changes.
class TransferListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int listWidth = 320;
    static constexpr const char* revealLabel = "Show in Folder";

    explicit TransferListView(FileTransferManager& manager, QWidget* parent = nullptr);

    // Shows a saved file in the file manager; FileViewer::showItem unless a test puts in its own.
    std::function<void(const QString& path)> onReveal;

private:
    void rebuild();
    QWidget* makeRow(const FileTransfer& transfer);

    QPointer<FileTransferManager> manager_;
    QPushButton* clearButton_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QWidget* scroll_ = nullptr;
};

} // namespace tavren
