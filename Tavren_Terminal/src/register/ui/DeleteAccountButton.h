#pragma once

#include "register/AccountDeletion.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QMessageBox>
class QProgressBar;
class QPushButton;

namespace tavren {

class RegisterSession;
class Scheduler;

// "Delete Account…" for a board login: asks for a confirmation, deletes the account on the board through
// an `AccountDeletion` and shows the outcome in an alert.  The deletion runs on when the button goes; the
// alert is shown only while the button is there.
class DeleteAccountButton : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Delete Account…";

    struct Services {
        Scheduler* scheduler = nullptr; // the standard one when not set
        // Makes the session of a deletion; one of its own for the board when not set.
        std::function<std::unique_ptr<RegisterSession>(const RegisterBoard&)> makeSession;
    };

    DeleteAccountButton(RegisterBoard board, std::optional<AccountDeletion::StoredLogin> storedLogin,
        Services services, QWidget* parent = nullptr);

    // What the form's login fields hold; the button is disabled while either is empty.
    void setCredentials(const QString& username, const QString& password);
    // Runs after a confirmed deletion, while `context` exists.  The stored login is removed by the
    // deletion itself.
    void setOnDeleted(QObject* context, std::function<void()> action);

    QPushButton& button() { return *button_; }
    bool isWorking() const { return working_; }
    QMessageBox* confirmation() const { return confirmation_; }
    QMessageBox* resultAlert() const { return result_; }
    const std::optional<QString>& resultMessage() const { return resultMessage_; }
    AccountDeletion* deletion() const { return deletion_; }

signals:
    // A deletion began; tests reach its session here.
    void deletionStarted(tavren::AccountDeletion* deletion);

private:
    void askForConfirmation();
    void startDeletion();
    void showResult(const QString& message);
    void showState();

    RegisterBoard board_;
    std::optional<AccountDeletion::StoredLogin> storedLogin_;
    Services services_;
    QString username_;
    QString password_;
    QPointer<QObject> onDeletedContext_;
    std::function<void()> onDeleted_;
    bool working_ = false;
    std::optional<QString> resultMessage_;
    QPushButton* button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    QPointer<QMessageBox> result_;
    QPointer<AccountDeletion> deletion_;
};

} // namespace tavren
