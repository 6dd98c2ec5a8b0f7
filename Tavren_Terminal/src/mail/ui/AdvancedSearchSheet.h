#pragma once

#include "mail/AdvancedSearchQuery.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavren {

class MailSession;

// "Advanced Search": words, sender, recipient, subject, folder, attachments and a date range, turned into
// one query in the board's search syntax.  "Search" (Return) hands the query to `onSearch` and leaves
// closing to the window; "Cancel" (Escape) searches nothing.  The date pickers start at the day the sheet
// opened, and a switched-on date counts the day its picker shows, chosen or not.
class AdvancedSearchSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize { 480, 400 };
    static constexpr QSize idealSheetSize { 520, 480 };
    static constexpr int dateToggleWidth = 80;

    // `now` gives the moment the pickers start at (the system clock when empty).
    AdvancedSearchSheet(MailSession& session, std::function<void(const QString& query)> onSearch,
        QWidget* parent = nullptr, std::function<QDateTime()> now = {});

    AdvancedSearchForm form() const { return form_; }
    QString query() const;
    void search();

    QLineEdit* keywordsField() const { return keywords_; }
    QLineEdit* fromField() const { return from_; }
    QLineEdit* toField() const { return to_; }
    QLineEdit* subjectField() const { return subject_; }
    QComboBox* folderPicker() const { return folder_; }
    QCheckBox* attachmentToggle() const { return attachment_; }
    QCheckBox* afterToggle() const { return afterToggle_; }
    QDateEdit* afterPicker() const { return afterPicker_; }
    QCheckBox* beforeToggle() const { return beforeToggle_; }
    QDateEdit* beforePicker() const { return beforePicker_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* tipLabel() const { return tip_; }
    QLabel* exampleLabel() const { return example_; }

private:
    QWidget* buildHeader();
    QWidget* buildForm();
    QWidget* buildFooter();
    QWidget* dateRow(QWidget* parent, const QString& title, QCheckBox*& toggle, QDateEdit*& picker,
        bool AdvancedSearchForm::*use, std::optional<QDateTime> AdvancedSearchForm::*date);
    void fillFolders();
    void formChanged();

    QPointer<MailSession> session_;
    std::function<void(const QString&)> onSearch_;
    QDateTime shownDate_;
    AdvancedSearchForm form_;

    QLineEdit* keywords_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QComboBox* folder_ = nullptr;
    QCheckBox* attachment_ = nullptr;
    QCheckBox* afterToggle_ = nullptr;
    QDateEdit* afterPicker_ = nullptr;
    QCheckBox* beforeToggle_ = nullptr;
    QDateEdit* beforePicker_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* tip_ = nullptr;
    QLabel* example_ = nullptr;
};

} // namespace tavren
