#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavren {

class MailSession;

// "Mail Account": the account's internet address with a copy button, the mailbox's storage against its
// limit, and forwarding.  The fields start from the session's last known settings and take the board's
// fresh answer once, the first time its forwarding address changes, so that later answers never overwrite
// what the user typed.  The check mark (Return) saves the address exactly as typed, and whether a copy
// stays, even when the toggle is hidden, then closes the sheet.
class EmailSettingsSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize { 420, 400 };

    explicit EmailSettingsSheet(MailSession& session, QWidget* parent = nullptr);

    void save();

    QString forwardTo() const;
    bool forwardOnly() const { return forwardOnly_; }
    bool isLoaded() const { return loaded_; }

    QPushButton* saveButton() const { return save_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* addressLabel() const { return address_; }
    QToolButton* copyButton() const { return copy_; }
    QLabel* noAddressLabel() const { return noAddress_; }
    QWidget* storageSection() const { return storage_; }
    QLabel* messagesLabel() const { return messages_; }
    QLabel* usingLabel() const { return using_; }
    QProgressBar* usageBar() const { return bar_; }
    QLabel* storageFooter() const { return storageFooter_; }
    QLineEdit* forwardField() const { return forwardField_; }
    QCheckBox* keepCopyToggle() const { return keepCopy_; }

private:
    QWidget* buildHeader();
    QWidget* buildAddressSection(QWidget* parent);
    QWidget* buildStorageSection(QWidget* parent);
    QWidget* buildForwardingSection(QWidget* parent);
    void settingsChanged();
    void copyFromSession();
    void updateAddress();
    void updateUsage();
    void updateKeepCopy();
    void copyAddress();

    QPointer<MailSession> session_;
    bool forwardOnly_ = false;
    bool loaded_ = false;
    QString seenForwardTo_; // the session's forwarding address as last seen, to notice a change

    QPushButton* save_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* addressRow_ = nullptr;
    QLabel* address_ = nullptr;
    QToolButton* copy_ = nullptr;
    QLabel* noAddress_ = nullptr;
    QWidget* storage_ = nullptr;
    QLabel* messages_ = nullptr;
    QLabel* using_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* storageFooter_ = nullptr;
    QLineEdit* forwardField_ = nullptr;
    QCheckBox* keepCopy_ = nullptr;
};

} // namespace tavren
