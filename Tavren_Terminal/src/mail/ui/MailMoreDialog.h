#pragma once

#include "mail/MailRowItems.h"
#include "mail/MailTarget.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace tavren {

// The "More" dialog of one message: titled with its subject, the row's actions as buttons in a column
// (destructive ones in red), then Cancel.  A button only records its choice and closes the dialog; its
// owner carries the choice out once the dialog has closed, so that a dialog it leads to opens after it.
class MailMoreDialog final : public QDialog {
    Q_OBJECT

public:
    explicit MailMoreDialog(const MailTarget& target, QWidget* parent = nullptr);

    const std::optional<MailRowItem>& chosen() const { return chosen_; }
    QLabel* titleLabel() const { return title_; }
    // The action buttons in order, without Cancel.
    const QList<QPushButton*>& actionButtons() const { return buttons_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    std::optional<MailRowItem> chosen_;
    QLabel* title_;
    QList<QPushButton*> buttons_;
    QPushButton* cancel_;
};

} // namespace tavren
