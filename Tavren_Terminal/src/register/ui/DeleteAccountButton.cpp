/*
 * Carries one account deletion from the click to the result alert. The credentials set by the form
 * decide whether the button is enabled; a click opens the confirmation, and its destructive button
 * calls startDeletion(), which hands a copy of the login to an AccountDeletion. From then until
 * that object reports `finished`, working_ disables the button and shows the progress bar through
 * showState(). The alerts delete themselves when closed and are held through QPointers, which turn
 * null at that moment.
 */
#include "register/ui/DeleteAccountButton.h"

#include "platform/Scheduler.h"
#include "platform/ui/AlertDecoration.h"
#include "register/RegisterSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace tavren {

namespace {

// An alert that reads the same with or without a title bar: the title also heads its text.
QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& title, const QString& message, QWidget* parent)
{
    // The title is passed twice, as the window's title and as the main text; the message goes into
    // the informative text below it.
    auto* alert = new QMessageBox(icon, title, title, QMessageBox::NoButton, parent);
    alert->setInformativeText(message);
    alert->setTextFormat(Qt::PlainText);
    QFont bold = alert->font();
    bold.setBold(true);
    // The label is found by the object name Qt gives it inside QMessageBox. If it isn't found, the
    // heading just stays in the normal weight.
    if (auto* heading = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        heading->setFont(bold);
    // Wide enough that a sentence of the board's does not wrap into a column.
    if (auto* body = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        body->setMinimumWidth(320);
    return alert;
}

} // namespace

DeleteAccountButton::DeleteAccountButton(RegisterBoard board,
    std::optional<AccountDeletion::StoredLogin> storedLogin, Services services, QWidget* parent)
    : QWidget(parent)
    , board_(std::move(board))
    , storedLogin_(std::move(storedLogin))
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("deleteAccount"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    button_ = new QPushButton(QString::fromUtf8(title));
    button_->setObjectName(QStringLiteral("deleteAccountButton"));
    // Keeps Enter in a field of a surrounding dialog from pressing this button.
    button_->setAutoDefault(false);
    styleDestructive(*button_);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("deleting"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 8);
    row->addWidget(button_);
    row->addWidget(progress_);
    connect(button_, &QPushButton::clicked, this, &DeleteAccountButton::askForConfirmation);
    showState();
}

void DeleteAccountButton::setCredentials(const QString& username, const QString& password)
{
    username_ = username;
    password_ = password;
    showState();
}

void DeleteAccountButton::setOnDeleted(QObject* context, std::function<void()> action)
{
    onDeletedContext_ = context;
    onDeleted_ = std::move(action);
}

void DeleteAccountButton::showState()
{
    // Both widgets follow from working_ and the credentials, so this has to run after each change
    // to one of them.
    button_->setEnabled(AccountDeletion::canStart(working_, username_, password_));
    progress_->setVisible(working_);
}

void DeleteAccountButton::askForConfirmation()
{
    // The second test keeps a single confirmation open: the pointer is set while the alert exists
    // and null again once it has deleted itself.
    if (!AccountDeletion::canStart(working_, username_, password_) || confirmation_)
        return;
    QMessageBox* alert = makeAlert(QMessageBox::Warning, AccountDeletion::confirmationTitle(),
        AccountDeletion::confirmationMessage(username_, board_.name), this);
    alert->setObjectName(QStringLiteral("confirmDeletion"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* destroy = alert->addButton(QStringLiteral("Delete Account"), QMessageBox::DestructiveRole);
    destroy->setObjectName(QStringLiteral("confirmDelete"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    // Enter lands on Cancel, so deleting takes a deliberate choice of the other button.
    alert->setDefaultButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    // The pressed button is recognised by its address. Cancel or closing the alert leaves
    // everything as it was.
    connect(alert, &QMessageBox::buttonClicked, this, [this, destroy](QAbstractButton* clicked) {
        if (clicked == destroy)
            startDeletion();
    });
    confirmation_ = alert;
    alert->open();
}

void DeleteAccountButton::startDeletion()
{
    if (working_)
        return;
    working_ = true;
    showState();
    Scheduler& scheduler = services_.scheduler ? *services_.scheduler : Scheduler::system();
    // Stays null when no factory is set; the deletion then makes its own session for the board.
    std::unique_ptr<RegisterSession> session;
    if (services_.makeSession)
        session = services_.makeSession(board_);
    AccountDeletion* deletion = AccountDeletion::start(
        { board_, username_, password_, storedLogin_ }, scheduler, std::move(session));
    deletion_ = deletion;
    // Both are tied to their receivers: the form's fields are cleared and the alert is shown only while
    // they are there; the deletion itself runs on regardless.
    if (onDeleted_ && onDeletedContext_)
        connect(deletion, &AccountDeletion::deleted, onDeletedContext_.data(), onDeleted_);
    connect(deletion, &AccountDeletion::finished, this, [this](const QString& message) {
        // Cleared before showState(), which reads it; the button can be used again while the
        // result is on screen.
        working_ = false;
        showState();
        showResult(message);
    });
    emit deletionStarted(deletion);
}

void DeleteAccountButton::showResult(const QString& message)
{
    // Kept beside the alert so that resultMessage() answers for as long as the alert is open.
    resultMessage_ = message;
    QMessageBox* alert = makeAlert(QMessageBox::Information, AccountDeletion::resultTitle(), message, this);
    alert->setObjectName(QStringLiteral("deletionResult"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    alert->setDefaultButton(ok);
    alert->setWindowModality(Qt::WindowModal);
    // Any way the alert goes clears the message.
    connect(alert, &QDialog::finished, this, [this] { resultMessage_.reset(); });
    result_ = alert;
    alert->open();
}

} // namespace tavren
