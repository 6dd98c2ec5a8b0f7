#pragma once

#include "favorites/QuickConnectForm.h"

#include <QDialog>

#include <map>

class QLineEdit;
class QPushButton;
class QWidget;

namespace tavren {

// The small form that connects to a board that is not a favourite.  It hands a one-off favourite and the
// typed login to its owner once, after it has closed; nothing typed is stored by the form.
class QuickConnectPopover : public QDialog {
    Q_OBJECT

public:
    static constexpr int formWidth = 340;

    explicit QuickConnectPopover(QWidget* parent = nullptr);

    const QuickConnectForm& form() const { return form_; }
    // Connect, or Return in any field: closes the form and then reports, when the form can connect.
    void connectIfPossible();

signals:
    void connectRequested(
        const Favorite& favorite, const std::optional<QuickConnectForm::Credentials>& credentials);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectProtocol(ConnectionProtocol protocol);
    void showForm();

    QuickConnectForm form_;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QWidget* login_ = nullptr;
    QPushButton* connect_ = nullptr;
    std::map<ConnectionProtocol, QPushButton*> segments_;
    bool updating_ = false;
};

} // namespace tavren
