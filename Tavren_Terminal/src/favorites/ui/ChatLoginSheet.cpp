/*
 * Builds the login sheet, keeps its confirm button in step with the two text fields and reports
 * the outcome by signal. Each text change runs canLogin() again, and both the confirm button and
 * Return in the password field end in login(). There LoginForm turns the raw field texts into
 * credentials or refuses them; accepted ones go out through loggedIn() and the sheet then closes.
 * Nothing is stored here, so whoever presents the sheet must be connected to its signals before
 * the user confirms.
 */
#include "favorites/ui/ChatLoginSheet.h"

#include "favorites/ui/FavoriteStyle.h"
#include "favorites/ui/LoginSheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

ChatLoginSheet::ChatLoginSheet(
    const Favorite& favorite, FrontEndPurpose purpose, bool offersCreateAccount, QWidget* parent)
    : QDialog(parent)
    , purpose_(purpose)
{
    setWindowTitle(frontEndLoginTitle(purpose));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setObjectName(QStringLiteral("chatLoginSheet"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title bar of the sheet: close, the purpose, confirm.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 8, 20, 8);
    auto* close = new QPushButton(FavoriteStyle::symbol(QStringLiteral("xmark")), QString());
    close->setObjectName(QStringLiteral("close"));
    close->setToolTip(QStringLiteral("Cancel"));
    close->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in a text field
    // would then click one of them. With this off on every button, Return does only what the
    // returnPressed connections below say.
    close->setAutoDefault(false);
    // A symbol that yields no icon would leave an empty flat button, so a text glyph takes its
    // place.
    if (close->icon().isNull())
        close->setText(QStringLiteral("✕"));
    auto* title = new QLabel(frontEndLoginTitle(purpose));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(FavoriteStyle::headline(*title));
    confirm_ = new QPushButton(FavoriteStyle::symbol(QStringLiteral("checkmark")), QString());
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setToolTip(QStringLiteral("Log In"));
    confirm_->setFlat(true);
    confirm_->setAutoDefault(false);
    if (confirm_->icon().isNull())
        confirm_->setText(QStringLiteral("✓"));
    bar->addWidget(close);
    bar->addStretch(1);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(confirm_);
    outer->addLayout(bar);
    outer->addWidget(FavoriteStyle::divider());

    auto* column = new QVBoxLayout;
    // The sheet's fixed height holds the whole form only with tighter spacing than the title bar's.
    column->setContentsMargins(20, 14, 20, 12);
    column->setSpacing(10);
    column->addLayout(LoginSheetParts::header(favorite, frontEndLoginSymbol(purpose), *this));
    LoginSheetParts::Fields fields = LoginSheetParts::fields(*this);
    username_ = fields.username;
    password_ = fields.password;
    column->addLayout(fields.column);
    column->addWidget(FavoriteStyle::captionLabel(QString::fromUtf8(LoginForm::savedNote)));
    if (offersCreateAccount) {
        column->addWidget(FavoriteStyle::divider());
        auto* create = new QPushButton(FavoriteStyle::symbol(QStringLiteral("person.badge.plus")),
            QString::fromUtf8(LoginForm::createAccountTitle));
        create->setObjectName(QStringLiteral("createAccount"));
        create->setFlat(true);
        create->setAutoDefault(false);
        create->setCursor(Qt::PointingHandCursor);
        column->addWidget(create, 0, Qt::AlignHCenter);
        connect(create, &QPushButton::clicked, this, [this] {
            // reject() runs the slots connected to the dialog's closing, and one of them may
            // delete the sheet. The guarded pointer turns null in that case and the signal is not
            // sent from a destroyed object.
            QPointer<ChatLoginSheet> self(this);
            reject();
            if (self)
                emit createAccountChosen();
        });
    }
    column->addStretch(1);
    outer->addLayout(column, 1);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &ChatLoginSheet::login);
    auto update = [this] { confirm_->setEnabled(canLogin()); };
    connect(username_, &QLineEdit::textChanged, this, update);
    connect(password_, &QLineEdit::textChanged, this, update);
    connect(username_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &ChatLoginSheet::login);
    // Neither field has sent textChanged yet, so the confirm button needs this first call to get
    // its state.
    update();
}

bool ChatLoginSheet::canLogin() const
{
    return LoginForm::canLogIn(username_->text(), password_->text());
}

void ChatLoginSheet::login()
{
    // Return in the password field gets here even while the confirm button is disabled, so the
    // input is checked again. Without credentials the sheet stays open with its text untouched.
    const auto credentials = LoginForm::credentials(username_->text(), password_->text());
    if (!credentials)
        return;
    emit loggedIn(credentials->first, credentials->second);
    accept();
}

void ChatLoginSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    username_->setFocus();
}

} // namespace tavren
