/*
 * Shows a password in a line edit with two buttons, one to reveal it and one to copy it, both held
 * back until the owner passes an authentication check. Either button goes through whenAllowed,
 * which runs the wanted action at once if unlocked_ is set and otherwise starts the check and runs
 * it from the callback. One success serves both buttons from then on. The look follows from
 * revealed_ and the field's text and is rebuilt by showState, so code that changes either has to
 * call it afterwards.
 */
#include "favorites/ui/RevealablePasswordField.h"

#include "favorites/OwnerAuthentication.h"
#include "favorites/ui/FavoriteStyle.h"
#include "platform/Scheduler.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

// A null authentication or scheduler selects the shared default. Both are kept as references, so
// objects passed in must outlive the field.
RevealablePasswordField::RevealablePasswordField(
    const QString& placeholder, QWidget* parent, OwnerAuthentication* authentication, Scheduler* scheduler)
    : QWidget(parent)
    , authentication_(authentication ? *authentication : OwnerAuthentication::standard())
    , scheduler_(scheduler ? *scheduler : Scheduler::system())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("passwordText"));
    field_->setPlaceholderText(placeholder);
    field_->setEchoMode(QLineEdit::Password);
    reveal_ = new QToolButton;
    reveal_->setObjectName(QStringLiteral("reveal"));
    reveal_->setAutoRaise(true);
    copy_ = new QToolButton;
    copy_->setObjectName(QStringLiteral("copy"));
    copy_->setAutoRaise(true);
    copy_->setIcon(FavoriteStyle::symbol(QStringLiteral("doc.on.doc")));
    copy_->setToolTip(QStringLiteral("Copy Password"));
    copy_->setAccessibleName(QStringLiteral("Copy Password"));
    // A symbol without an icon would leave a blank button, so text stands in for it.
    if (copy_->icon().isNull())
        copy_->setText(QStringLiteral("Copy"));
    row->addWidget(field_, 1);
    row->addWidget(reveal_);
    row->addWidget(copy_);
    column->addLayout(row);
    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("revealProblem"));
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_->hide();
    column->addWidget(problem_);

    // QLineEdit emits textEdited for user edits only, so a call to setText here never echoes back
    // to the owner as an edit. That is also why setText has to call showState itself.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        showState();
        emit textEdited(text);
    });
    connect(reveal_, &QToolButton::clicked, this, &RevealablePasswordField::toggleReveal);
    connect(copy_, &QToolButton::clicked, this, &RevealablePasswordField::copyPassword);
    showState();
}

QString RevealablePasswordField::text() const
{
    return field_->text();
}

void RevealablePasswordField::setText(const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and drops the undo history. Skipping equal
    // text keeps both when an owner writes back what was just typed.
    if (field_->text() != text)
        field_->setText(text);
    showState();
}

void RevealablePasswordField::setPlaceholder(const QString& placeholder)
{
    field_->setPlaceholderText(placeholder);
}

void RevealablePasswordField::toggleReveal()
{
    // Hiding needs no check; only the way to plain text goes through whenAllowed.
    if (revealed_) {
        revealed_ = false;
        showState();
        return;
    }
    whenAllowed([this] {
        revealed_ = true;
        showState();
    });
}

void RevealablePasswordField::copyPassword()
{
    whenAllowed([this] { copyToClipboard(); });
}

void RevealablePasswordField::whenAllowed(std::function<void()> then)
{
    if (unlocked_) {
        then();
        return;
    }
    // Without a usable check the click does nothing, and the password stays masked.
    if (!authentication_.canEvaluate())
        return;
    const QString missing = authentication_.missingSetup();
    problem_->setText(missing);
    // An empty sentence hides the label again, which removes the message of an earlier attempt
    // once the setup is complete.
    problem_->setVisible(!missing.isEmpty());
    if (!missing.isEmpty())
        return;
    // The answer can come after the field is gone. The guarded pointer is then null and `then`,
    // which holds a bare this, is not run. A refusal leaves unlocked_ false, so the next click
    // asks again.
    QPointer<RevealablePasswordField> self(this);
    authentication_.evaluate(QString::fromLatin1(OwnerAuthentication::revealReason), this,
        [self, then = std::move(then)](bool allowed) {
            if (!self || !allowed)
                return;
            self->unlocked_ = true;
            then();
        });
}

// The delayed clearing holds its own copy of the password and uses qApp, not the field, as its
// context, so it does not depend on the dialog still being open.
void RevealablePasswordField::copyToClipboard()
{
    const QString secret = field_->text();
    auto* data = new QMimeData;
    data->setText(secret);
    // The hint travels as a second format beside the text, so an ordinary paste still gets the
    // password.
    data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
    // Whatever the user copied since stays.
    scheduler_.schedule(clipboardLifetime, qApp, [secret] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->text() == secret)
            clipboard->clear();
    });
}

void RevealablePasswordField::showState()
{
    field_->setEchoMode(revealed_ ? QLineEdit::Normal : QLineEdit::Password);
    // Starting from the widget's own font puts the normal one back when the password is masked
    // again.
    QFont font = this->font();
    if (revealed_)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    field_->setFont(font);
    const bool hasText = !field_->text().isEmpty();
    // With no text there is nothing to show or copy, so both buttons disappear until something is
    // typed or set.
    reveal_->setVisible(hasText);
    copy_->setVisible(hasText);
    const QString title = revealed_ ? QStringLiteral("Hide Password") : QStringLiteral("Show Password");
    reveal_->setIcon(FavoriteStyle::symbol(revealed_ ? QStringLiteral("eye.slash") : QStringLiteral("eye")));
    if (reveal_->icon().isNull())
        reveal_->setText(revealed_ ? QStringLiteral("Hide") : QStringLiteral("Show"));
    reveal_->setToolTip(title);
    reveal_->setAccessibleName(title);
}

} // namespace tavren
