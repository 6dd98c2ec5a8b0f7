#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavren {

class MailSession;

// "Import Mbox": the pre-scan's progress, then the archive's folders by size to choose from, or "No scan
// results".  The choice lives in the window (`selectedFolders`, which outlives the sheet); when a scan ends
// with a result the sheet chooses every folder but Spam, Trash and Chat.  "Import" (Return) and "Cancel"
// (Escape, in either place, and closing the sheet) only call the window's actions: the sheet never starts
// or stops anything itself.
class ImportFolderPickerSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize { 500, 400 };
    static constexpr QSize idealSheetSize { 640, 600 };

    enum class Content { scanning, result, noResult };

    ImportFolderPickerSheet(MailSession& session, QSet<QString>& selectedFolders,
        std::function<void()> onImport, std::function<void()> onCancel, QWidget* parent = nullptr);

    Content content() const;
    void setFolderChosen(const QString& folder, bool chosen);
    void selectAll();
    void selectNone();
    // The folder names as listed, top to bottom.
    QStringList listedFolders() const;
    QCheckBox* toggleFor(const QString& folder) const { return toggles_.value(folder); }

    QLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* scanCancelButton() const { return scanCancel_; }
    QLabel* progressLabel() const { return progress_; }
    QLabel* scanningLabel() const { return scanning_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* selectNoneButton() const { return selectNone_; }
    QLabel* selectedLabel() const { return selected_; }
    QPushButton* importButton() const { return import_; }
    QLabel* noResultLabel() const { return noResult_; }

    // Escape and the window's close button cancel, as the Cancel buttons do.
    void reject() override;
    void done(int result) override;

private:
    QWidget* buildHeader();
    QWidget* buildScanningPage();
    QWidget* buildResultPage();
    void scanningChanged();
    void updateContent();
    void rebuildFolders();
    void updateSelection();

    QPointer<MailSession> session_;
    QSet<QString>& selection_;
    std::function<void()> onImport_;
    std::function<void()> onCancel_;
    bool wasScanning_ = false;
    bool closing_ = false;

    QLabel* title_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* scanningPage_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* scanning_ = nullptr;
    QPushButton* scanCancel_ = nullptr;
    QWidget* resultPage_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* selectNone_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QMap<QString, QCheckBox*> toggles_;
    QStringList listed_;
    QLabel* selected_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* noResult_ = nullptr;
};

} // namespace tavren
