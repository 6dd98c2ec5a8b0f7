/*
 * Asks for a user name and password in a window-modal sheet and reports the choice by signal. The
 * options decide whether the left button cancels or connects without a login, and whether the
 * account section appears. Text changes in either field run updateEnabled, while the Log In button
 * and Return in the password both lead to logIn. Login and connect-without-login signal before
 * closing; account creation closes first.
 */
#include "favorites/ui/LoginSheet.h"

#include "favorites/LoginForm.h"
#include "favorites/ui/FavoriteStyle.h"
#include "favorites/ui/LoginSheetParts.h"
#include "platform/Scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

LoginSheet::LoginSheet(const Favorite& favorite, Options options, QWidget* parent, Scheduler* scheduler)
    : QDialog(parent)
    , options_(std::move(options))
    , scheduler_(scheduler ? scheduler : &Scheduler::system())
{
    setWindowTitle(QStringLiteral("Log In"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setObjectName(QStringLiteral("loginSheet"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The sheet has a fixed size, so the form scrolls inside it while the button row, added to the
    // outer layout, stays in view.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    column->addLayout(LoginSheetParts::header(favorite, QStringLiteral("person.badge.key"), *body));

    LoginSheetParts::Fields fields = LoginSheetParts::fields(*body);
    username_ = fields.username;
    password_ = fields.password;
    fields.column->addWidget(
        FavoriteStyle::captionLabel(LoginForm::terminalNote(options_.offersConnectWithoutLogin)));
    column->addLayout(fields.column);

    if (options_.offersCreateAccount) {
        column->addWidget(FavoriteStyle::divider());
        auto* account = new QVBoxLayout;
        account->setSpacing(6);
        auto* create = new QPushButton(FavoriteStyle::symbol(QStringLiteral("person.badge.plus")),
            QString::fromUtf8(LoginForm::createAccountTitle));
        create->setObjectName(QStringLiteral("createAccount"));
        create->setFlat(true);
        create->setAutoDefault(false);
        create->setCursor(Qt::PointingHandCursor);
        account->addWidget(create, 0, Qt::AlignLeft);
        account->addWidget(FavoriteStyle::captionLabel(QString::fromUtf8(LoginForm::createAccountCaption)));
        column->addLayout(account);
        connect(create, &QPushButton::clicked, this, [this] {
            // Rejecting the sheet runs the handlers tied to its closing, and one of them may
            // delete it. The guarded pointer then turns null and the signal is not sent from a
            // destroyed object.
            QPointer<LoginSheet> self(this);
            reject();
            if (self)
                emit createAccountChosen();
        });
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    outer->addWidget(FavoriteStyle::divider());
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 12, 20, 12);
    // One button serves both cases: connecting without a login ends the dialog as accepted, plain
    // Cancel as rejected.
    QPushButton* cancellation = nullptr;
    if (options_.offersConnectWithoutLogin) {
        cancellation = new QPushButton(QStringLiteral("Connect Without Login"));
        cancellation->setObjectName(QStringLiteral("connectWithoutLogin"));
        connect(cancellation, &QPushButton::clicked, this, [this] {
            emit connectWithoutLoginChosen();
            accept();
        });
    } else {
        cancellation = new QPushButton(QStringLiteral("Cancel"));
        cancellation->setObjectName(QStringLiteral("cancel"));
        connect(cancellation, &QPushButton::clicked, this, &QDialog::reject);
    }
    // In a dialog, Return can click an auto-default button. It is switched off on the buttons
    // here, so that Return does only what the two fields' own handlers say.
    cancellation->setAutoDefault(false);
    logInButton_ = new QPushButton(QStringLiteral("Log In"));
    logInButton_->setObjectName(QStringLiteral("logIn"));
    logInButton_->setAutoDefault(false);
    buttons->addWidget(cancellation);
    buttons->addStretch(1);
    buttons->addWidget(logInButton_);
    outer->addLayout(buttons);

    connect(logInButton_, &QPushButton::clicked, this, &LoginSheet::logIn);
    connect(username_, &QLineEdit::textChanged, this, &LoginSheet::updateEnabled);
    connect(password_, &QLineEdit::textChanged, this, &LoginSheet::updateEnabled);
    // Return in the user name only moves on; Return in the password logs in when it can.
    connect(username_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &LoginSheet::logIn);
    updateEnabled();
}

bool LoginSheet::canLogIn() const
{
    return LoginForm::canLogIn(username_->text(), password_->text());
}

// Checks the input again, because Return in the password arrives here even while the button is
// disabled; without valid credentials the sheet just stays open.
void LoginSheet::logIn()
{
    const auto credentials = LoginForm::credentials(username_->text(), password_->text());
    if (!credentials)
        return;
    emit loggedIn(credentials->first, credentials->second);
    accept();
}

void LoginSheet::updateEnabled()
{
    logInButton_->setEnabled(canLogIn());
}

void LoginSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The stored name is filled in only when the field is empty, so showing the sheet again keeps
    // what was typed. Setting the text also refreshes the Log In button through textChanged.
    if (username_->text().isEmpty())
        username_->setText(options_.initialUsername);
    const bool named = !username_->text().isEmpty();
    // The target is settled now and the focus moves 300 ms later: a name already present sends it
    // to the password, an empty one to the user name.
    scheduler_->schedule(
        std::chrono::milliseconds(300), this, [this, named] { (named ? password_ : username_)->setFocus(); });
}

} // namespace tavren
