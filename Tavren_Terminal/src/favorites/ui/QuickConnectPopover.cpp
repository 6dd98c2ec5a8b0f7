/*
 * Collects a host, port, protocol and optional login for a connection that need not be a stored
 * favourite. The form object holds the values: edits and protocol clicks are written into it, and
 * showForm then copies its state back to the widgets. Return in a field and the Connect button
 * both lead to connectIfPossible, which closes the dialog and emits the connection the form
 * yields.
 */
#include "favorites/ui/QuickConnectPopover.h"

#include "favorites/ui/FavoriteStyle.h"
#include "platform/ui/SegmentButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

QuickConnectPopover::QuickConnectPopover(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quick Connect"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("quickConnect"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // As tall as the rows shown, always 340 wide.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The strut sets the least width of the content: the 16-pixel margins on both sides take 32,
    // so a width of 340 leaves 308.
    column->addStrut(formWidth - 32);

    auto* title = FavoriteStyle::headlineLabel(QStringLiteral("Quick Connect"));
    column->addWidget(title);

    auto* address = new QHBoxLayout;
    address->setSpacing(8);
    host_ = new QLineEdit;
    host_->setObjectName(QStringLiteral("host"));
    host_->setPlaceholderText(QStringLiteral("hostname"));
    host_->setAccessibleName(QStringLiteral("Host"));
    port_ = new QLineEdit;
    port_->setObjectName(QStringLiteral("port"));
    port_->setPlaceholderText(QStringLiteral("port"));
    port_->setAccessibleName(QStringLiteral("Port"));
    port_->setFixedWidth(64);
    address->addWidget(host_, 1);
    address->addWidget(port_);
    column->addLayout(address);

    // A segmented picker: one checkable button per protocol, exactly one checked.
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (ConnectionProtocol protocol : QuickConnectForm::protocols()) {
        auto* segment = new SegmentButton(displayName(protocol));
        segment->setObjectName(QStringLiteral("protocol:") + rawValue(protocol));
        // Checked before the toggled handler is connected; otherwise the initial choice would run
        // showForm while the login fields and the Connect button do not exist yet.
        segment->setChecked(protocol == form_.protocol());
        group->addButton(segment);
        picker->addWidget(segment, 1);
        segments_[protocol] = segment;
        connect(segment, &QPushButton::toggled, this, [this, protocol](bool on) {
            // A change of segment toggles two buttons, one off and one on, and only the one
            // switched on counts. The flag filters out toggles that showForm causes itself.
            if (on && !updating_)
                selectProtocol(protocol);
        });
    }
    column->addLayout(picker);

    // Both login fields sit in one container, so that showForm can show or hide them together.
    login_ = new QWidget;
    auto* loginColumn = new QVBoxLayout(login_);
    loginColumn->setContentsMargins(0, 0, 0, 0);
    loginColumn->setSpacing(6);
    username_ = new QLineEdit;
    username_->setObjectName(QStringLiteral("username"));
    username_->setAccessibleName(QStringLiteral("Username"));
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("password"));
    password_->setPlaceholderText(QStringLiteral("password (optional)"));
    password_->setAccessibleName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    loginColumn->addWidget(username_);
    loginColumn->addWidget(password_);
    column->addWidget(login_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect_ = new QPushButton(
        FavoriteStyle::symbol(QStringLiteral("arrow.right.circle.fill")), QStringLiteral("Connect"));
    connect_->setObjectName(QStringLiteral("connect"));
    // Return in the fields already calls connectIfPossible, so the button must not react to it as
    // a default button too.
    connect_->setAutoDefault(false);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(connect_, 1);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(connect_, &QPushButton::clicked, this, &QuickConnectPopover::connectIfPossible);
    for (QLineEdit* field : { host_, port_, username_, password_ })
        connect(field, &QLineEdit::returnPressed, this, &QuickConnectPopover::connectIfPossible);
    // textEdited reports only the user's typing, not setText, so showForm can write to the port
    // field without setting off another round.
    connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setHost(text);
        showForm();
    });
    connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setPort(text);
        showForm();
    });
    connect(username_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setUsername(text);
        showForm();
    });
    connect(
        password_, &QLineEdit::textEdited, this, [this](const QString& text) { form_.setPassword(text); });
    showForm();
}

void QuickConnectPopover::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on each showing, before showForm, so that the widgets display the state the form has
    // after appear.
    form_.appear();
    showForm();
    host_->setFocus();
}

void QuickConnectPopover::selectProtocol(ConnectionProtocol protocol)
{
    form_.setProtocol(protocol);
    // The redraw brings the port, the login fields and the Connect button into line with the form
    // after the change.
    showForm();
}

void QuickConnectPopover::showForm()
{
    updating_ = true;
    // Written only when different, because setText would move the cursor to the end while the user
    // is typing in the middle.
    if (port_->text() != form_.port())
        port_->setText(form_.port());
    // The loop may meet the segments in any order: an exclusive group ignores the unchecking of
    // its checked button, and checking the right one releases the other.
    for (auto& [protocol, segment] : segments_)
        segment->setChecked(protocol == form_.protocol());
    username_->setPlaceholderText(form_.usernamePlaceholder());
    login_->setVisible(form_.isSecureProtocol());
    connect_->setEnabled(form_.canConnect());
    updating_ = false;
}

// Return can arrive while the Connect button is disabled, so the form is asked again and a missing
// connection leaves the dialog open. The connection is a local copy taken before the dialog
// closes, and the signal is sent once it is hidden.
void QuickConnectPopover::connectIfPossible()
{
    const std::optional<QuickConnectForm::Connection> connection = form_.connection();
    if (!connection)
        return;
    accept();
    emit connectRequested(connection->favorite, connection->credentials);
}

} // namespace tavren
