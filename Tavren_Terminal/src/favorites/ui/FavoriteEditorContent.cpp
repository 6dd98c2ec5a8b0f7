/*
 * Builds the editor's groups once and then mirrors a FavoriteEditorForm, which holds the values
 * being edited. A user's edit goes to a setter of the form, and the form's changed signal brings
 * control back to showForm(), which writes the whole state into the widgets and decides which
 * groups are visible. The updating_ flag marks that write-back, so that buttons and check boxes
 * set by the program are not taken for edits. The showForm() method touches widgets from all the
 * groups, so they must exist before it first runs. Saving asks the form for a record and passes it
 * on by signal.
 */
#include "favorites/ui/FavoriteEditorContent.h"

#include "favorites/CertificateNotice.h"
#include "favorites/FormInput.h"
#include "favorites/ui/FavoriteStyle.h"
#include "favorites/ui/RevealablePasswordField.h"
#include "platform/ui/NamedColor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavren {

namespace {

using Kind = FavoriteEditorForm::EditorKind;

// The layout is created with the box as its parent, which installs it there and gives the box
// ownership; callers only add rows.
QFormLayout* gridOf(QGroupBox& box)
{
    auto* grid = new QFormLayout(&box);
    grid->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return grid;
}

QGroupBox* group(const QString& title, const QString& symbol)
{
    Q_UNUSED(symbol);
    auto* box = new QGroupBox(title);
    // The title doubles as the object name, with a fixed name for the untitled group. The login
    // and certificate groups set their own names afterwards.
    box->setObjectName(title.isEmpty() ? QStringLiteral("nameGroup") : title);
    return box;
}

// A row of checkable buttons that reads as a segmented picker.
QHBoxLayout* segments(QObject* owner)
{
    Q_UNUSED(owner);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    return row;
}

// QLineEdit::setText() moves the cursor to the end even when the text is the same. Since
// showForm() also runs while the user types, the comparison matters: after an "x" typed in the
// middle of "bbs.org", field and form already agree, the call is skipped and the cursor stays
// behind the "x".
void setTextKeepingCursor(QLineEdit& field, const QString& text)
{
    if (field.text() != text)
        field.setText(text);
}

} // namespace

FavoriteEditorContent::FavoriteEditorContent(
    std::optional<Favorite> existing, Services services, QWidget* parent)
    : QWidget(parent)
    , form_(new FavoriteEditorForm(std::move(existing), std::move(services.form), this))
    , authentication_(services.authentication)
{
    setObjectName(QStringLiteral("favoriteEditor"));
    setFixedWidth(formWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The layout holds the widget at its size hint, so the form shrinks when a group is hidden and
    // grows when one is shown.
    column->setSizeConstraint(QLayout::SetFixedSize);

    QGroupBox* nameGroup = group(QString(), QString());
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("My BBS"));
    gridOf(*nameGroup)->addRow(QStringLiteral("Name:"), name_);
    column->addWidget(nameGroup);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Type")));
    QHBoxLayout* kindButtons = segments(this);
    auto* kindGroup = new QButtonGroup(this);
    for (auto [kind, title] :
        { std::pair { Kind::bbs, "BBS Connection" }, std::pair { Kind::localShell, "Local Shell" } }) {
        auto* button = new QPushButton(QString::fromLatin1(title));
        button->setObjectName(
            kind == Kind::bbs ? QStringLiteral("kind:bbs") : QStringLiteral("kind:localShell"));
        button->setCheckable(true);
        button->setAutoDefault(false);
        // A button group is exclusive by default: checking one kind releases the other.
        kindGroup->addButton(button);
        kindButtons->addWidget(button, 1);
        kinds_[kind] = button;
        connect(button, &QPushButton::toggled, this, [this, kind = kind](bool on) {
            // A switch toggles two buttons, one off and one on. Only the one going on reports, so
            // the form gets a single call per click, and none while showForm() sets the buttons.
            if (on && !updating_)
                form_->setEditorKind(kind);
        });
    }
    typeRow->addLayout(kindButtons, 1);
    column->addLayout(typeRow);
    column->addSpacing(8);

    shellGroup_ = makeShellGroup();
    column->addWidget(shellGroup_);

    bbsSections_ = new QWidget;
    auto* bbs = new QVBoxLayout(bbsSections_);
    bbs->setContentsMargins(0, 0, 0, 0);
    bbs->setSpacing(12);
    bbs->addWidget(makeConnectionGroup());
    bbs->addWidget(makeServerTypeGroup());
    loginGroup_ = makeLoginGroup();
    bbs->addWidget(loginGroup_);
    // For a new favourite both the row and its button stay null, and showForm() tests for that
    // before using them.
    if (form_->isEditing()) {
        if (!services.deletion.scheduler)
            services.deletion.scheduler = services.form.scheduler;
        deleteAccountRow_ = makeDeleteAccountRow(std::move(services.deletion));
        bbs->addWidget(deleteAccountRow_);
    }
    certificateGroup_ = makeCertificateGroup();
    bbs->addWidget(certificateGroup_);
    bbs->addWidget(makeAdvancedGroup());
    column->addWidget(bbsSections_);

    // textEdited is sent for the user's typing but not for setText(), so text fields can be
    // refilled by showForm() without the updating_ check that the buttons need.
    connect(name_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setName);
    connect(form_, &FavoriteEditorForm::changed, this, &FavoriteEditorContent::showForm);

    // The form's own keys: Escape cancels, Return saves when it can.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &FavoriteEditorContent::cancelled);
    // Return on the main keyboard and Enter on the keypad are different keys in Qt, so each needs
    // a shortcut of its own.
    for (auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* save = new QShortcut(QKeySequence(key), this);
        connect(save, &QShortcut::activated, this, &FavoriteEditorContent::saveIfValid);
    }
    // Fills the widgets from the form's starting state and hides the groups that do not apply,
    // before the editor is first seen.
    showForm();
}

QGroupBox* FavoriteEditorContent::makeShellGroup()
{
    QGroupBox* box = group(QStringLiteral("Shell"), QStringLiteral("terminal"));
    QFormLayout* grid = gridOf(*box);
    // Makes a text field with a "Choose…" button beside it and stores the field in the member
    // passed by reference. With folder set the button asks for a directory, otherwise for a file.
    auto chooserRow = [&](QLineEdit*& field, const QString& name, const QString& placeholder, bool folder) {
        field = new QLineEdit;
        field->setObjectName(name);
        field->setPlaceholderText(placeholder);
        auto* choose = new QPushButton(QStringLiteral("Choose…"));
        choose->setAutoDefault(false);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(choose);
        // The click comes long after this helper has returned, so the handler captures the field's
        // pointer by value and not the reference parameter.
        QLineEdit* target = field;
        connect(choose, &QPushButton::clicked, this, [this, target, folder] {
            const QString chosen = folder
                ? QFileDialog::getExistingDirectory(this, QStringLiteral("Working Directory"))
                : QFileDialog::getOpenFileName(this, QStringLiteral("Shell"), QStringLiteral("/bin"));
            // A cancelled file dialog returns an empty string; the path already entered is then
            // kept.
            if (chosen.isEmpty())
                return;
            // setText() does not send textEdited, so the form would not learn of the chosen path
            // without the explicit setter call that follows.
            target->setText(chosen);
            if (target == shellPath_)
                form_->setShellPath(chosen);
            else
                form_->setWorkingDirectory(chosen);
        });
        return row;
    };
    grid->addRow(QStringLiteral("Shell path:"),
        chooserRow(
            shellPath_, QStringLiteral("shellPath"), FavoriteEditorForm::loginShellPlaceholder(), false));
    shellArguments_ = new QLineEdit;
    shellArguments_->setObjectName(QStringLiteral("shellArguments"));
    shellArguments_->setPlaceholderText(QStringLiteral("-l"));
    grid->addRow(QStringLiteral("Arguments:"), shellArguments_);
    grid->addRow(QStringLiteral("Working dir:"),
        chooserRow(workingDirectory_, QStringLiteral("workingDirectory"), QStringLiteral("$HOME"), true));
    connect(shellPath_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setShellPath);
    connect(shellArguments_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setShellArgumentsText);
    connect(workingDirectory_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setWorkingDirectory);
    return box;
}

QGroupBox* FavoriteEditorContent::makeConnectionGroup()
{
    QGroupBox* box = group(QStringLiteral("Connection"), QStringLiteral("server.rack"));
    QFormLayout* grid = gridOf(*box);
    host_ = new QLineEdit;
    host_->setObjectName(QStringLiteral("host"));
    host_->setPlaceholderText(QStringLiteral("bbs.example.com"));
    grid->addRow(QStringLiteral("Host:"), host_);
    port_ = new QLineEdit;
    port_->setObjectName(QStringLiteral("port"));
    port_->setPlaceholderText(QStringLiteral("2300"));
    port_->setFixedWidth(80);
    grid->addRow(QStringLiteral("Port:"), port_);
    QHBoxLayout* picker = segments(this);
    auto* buttons = new QButtonGroup(this);
    for (ConnectionProtocol protocol :
        { ConnectionProtocol::telnet, ConnectionProtocol::telnetTLS, ConnectionProtocol::ssh }) {
        auto* button = new QPushButton(displayName(protocol));
        button->setObjectName(QStringLiteral("protocol:") + rawValue(protocol));
        button->setCheckable(true);
        button->setAutoDefault(false);
        buttons->addButton(button);
        picker->addWidget(button, 1);
        protocols_[protocol] = button;
        connect(button, &QPushButton::toggled, this, [this, protocol](bool on) {
            // The same guard as for the kind buttons: only the newly checked protocol is reported,
            // and only when the user picked it.
            if (on && !updating_)
                form_->setSelectedProtocol(protocol);
        });
    }
    grid->addRow(QStringLiteral("Protocol:"), picker);
    connect(host_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setHost);
    connect(port_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setPortString);
    // The setters above run for every keystroke, while editingFinished comes when the user presses
    // Return or leaves the field. The form thus hears separately that an address entry is
    // complete, whichever of the two fields was edited.
    connect(host_, &QLineEdit::editingFinished, form_, &FavoriteEditorForm::finishAddressEditing);
    connect(port_, &QLineEdit::editingFinished, form_, &FavoriteEditorForm::finishAddressEditing);
    return box;
}

QGroupBox* FavoriteEditorContent::makeServerTypeGroup()
{
    QGroupBox* box = group(QStringLiteral("Server Type"), QStringLiteral("sparkle"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    // The mark of a Tavren board is a green check in every palette.
    serverTypeIcon_ = FavoriteStyle::symbolLabel(
        QStringLiteral("checkmark.circle.fill"), 16, namedColor(NamedColor::green, palette()));
    serverTypeText_ = new QLabel;
    serverTypeText_->setObjectName(QStringLiteral("serverType"));
    // A small busy indicator while the server is being checked.
    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("checking"));
    // A range with both ends at zero switches QProgressBar to its busy animation, which needs no
    // progress value.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(40, 8);
    row->addWidget(busy_);
    row->addWidget(serverTypeIcon_);
    row->addWidget(serverTypeText_, 1);
    return box;
}

QGroupBox* FavoriteEditorContent::makeLoginGroup()
{
    QGroupBox* box = group(QStringLiteral("Auto-Login"), QStringLiteral("key.fill"));
    // The object name does not depend on the title, because showForm() replaces the title with the
    // form's own.
    box->setObjectName(QStringLiteral("loginGroup"));
    QFormLayout* grid = gridOf(*box);
    username_ = new QLineEdit;
    username_->setObjectName(QStringLiteral("username"));
    grid->addRow(QStringLiteral("Username:"), username_);
    password_ = new RevealablePasswordField(QStringLiteral("Optional"), nullptr, authentication_);
    password_->setObjectName(QStringLiteral("password"));
    grid->addRow(QStringLiteral("Password:"), password_);
    loginNote_ = FavoriteStyle::captionLabel(QString());
    loginNote_->setObjectName(QStringLiteral("loginNote"));
    grid->addRow(loginNote_);
    connect(username_, &QLineEdit::textEdited, form_, &FavoriteEditorForm::setUsername);
    connect(password_, &RevealablePasswordField::textEdited, form_, &FavoriteEditorForm::setPassword);
    // When the form fills in a login by itself, the filled text is selected once the signal
    // arrives.
    connect(form_, &FavoriteEditorForm::loginFilled, this, &FavoriteEditorContent::selectFilledLogin);
    return box;
}

QWidget* FavoriteEditorContent::makeDeleteAccountRow(DeleteAccountButton::Services services)
{
    // The form must be editing an existing favourite, since the result is dereferenced unchecked;
    // the constructor calls this only when isEditing() is true.
    const Favorite& favorite = *form_->existingFavorite();
    std::optional<AccountDeletion::StoredLogin> stored;
    // A favourite without a user name has no stored login to name, so the button gets an empty
    // optional.
    if (favorite.username)
        stored = AccountDeletion::StoredLogin { favorite.host, favorite.port, favorite.usesTLS,
            *favorite.username };
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("deleteAccountRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    QLabel* note = FavoriteStyle::captionLabel(
        QStringLiteral("Deletes your account on this board, with the username and password above."));
    layout->addWidget(note, 1);
    // The button takes the board's name and address from the favourite as it was opened. Later
    // edits of Host or Port are not passed on here; showForm() updates only the user name and
    // password.
    deleteAccount_ = new DeleteAccountButton(
        { favorite.name, favorite.host, favorite.port, favorite.usesTLS }, stored, std::move(services));
    // The deletion removes the stored login itself; the fields empty only while the form is open.
    QPointer<FavoriteEditorForm> form(form_);
    deleteAccount_->setOnDeleted(form_, [form] {
        if (form)
            form->clearLoginFields();
    });
    layout->addWidget(deleteAccount_);
    return row;
}

QGroupBox* FavoriteEditorContent::makeCertificateGroup()
{
    QGroupBox* box = group(QStringLiteral("Certificate"), QStringLiteral("lock.shield"));
    box->setObjectName(QStringLiteral("certificateGroup"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    column->setContentsMargins(10, 8, 10, 10);
    auto* heading = new QLabel(QString::fromUtf8(CertificateNotice::heading));
    heading->setObjectName(QStringLiteral("certificateHeading"));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: #d9730d;"));
    column->addWidget(heading);
    column->addWidget(FavoriteStyle::captionLabel(QString::fromUtf8(CertificateNotice::explanation)));
    requireTrusted_ = new QCheckBox(QString::fromUtf8(CertificateNotice::toggleTitle));
    requireTrusted_->setObjectName(QStringLiteral("requireTrusted"));
    column->addWidget(requireTrusted_);
    column->addWidget(FavoriteStyle::captionLabel(QString::fromUtf8(CertificateNotice::advice)));
    connect(requireTrusted_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled is sent for setChecked() as well as for a click, so without this check
        // showForm() would feed its own value back to the form as an edit.
        if (!updating_)
            form_->setRequireTrustedCertificate(on);
    });
    return box;
}

QGroupBox* FavoriteEditorContent::makeAdvancedGroup()
{
    QGroupBox* box = group(QStringLiteral("Advanced"), QStringLiteral("gearshape"));
    QFormLayout* grid = gridOf(*box);
    keepAlive_ = new QComboBox;
    keepAlive_->setObjectName(QStringLiteral("keepAlive"));
    // Each entry carries its seconds as item data. Both directions work on that number, the
    // handler below and the search in showForm(), so the titles can change freely.
    for (const FavoriteEditorForm::KeepAliveChoice& choice : FavoriteEditorForm::keepAliveChoices())
        keepAlive_->addItem(QString::fromLatin1(choice.title), QVariant::fromValue(choice.seconds));
    grid->addRow(QStringLiteral("Keep Alive:"), keepAlive_);
    sendDEL_ = new QCheckBox(QStringLiteral("Send DEL (0x7F)"));
    sendDEL_->setObjectName(QStringLiteral("sendDEL"));
    grid->addRow(QStringLiteral("Backspace:"), sendDEL_);
    // activated is sent only when the user picks an entry, not for setCurrentIndex(), which is why
    // this handler needs no updating_ check.
    connect(keepAlive_, &QComboBox::activated, this,
        [this](int index) { form_->setKeepAliveInterval(keepAlive_->itemData(index).toLongLong()); });
    connect(sendDEL_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            form_->setSendDELForBackspace(on);
    });
    return box;
}

// With usernameFilled false only the password was filled, and the user name keeps its cursor and
// selection.
void FavoriteEditorContent::selectFilledLogin(bool usernameFilled)
{
    // Typing into a filled field replaces what was filled instead of adding to it.
    if (usernameFilled)
        username_->selectAll();
    password_->lineEdit()->selectAll();
}

void FavoriteEditorContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, but the form is prepared only the
    // first time. The flag is set before the call, so a show event arriving during the preparation
    // does not start it twice.
    if (appeared_)
        return;
    appeared_ = true;
    form_->prepareOnAppear();
}

void FavoriteEditorContent::saveIfValid()
{
    // When the form returns no record, nothing is sent and the editor stays open with its
    // contents.
    if (const std::optional<Favorite> record = form_->save())
        emit saved(*record);
}

void FavoriteEditorContent::showForm()
{
    // Stays set until all the widgets are written. An early return added in between would leave it
    // set, and later clicks on the buttons and check boxes would no longer reach the form.
    updating_ = true;
    const FavoriteEditorForm& form = *form_;
    setTextKeepingCursor(*name_, form.name());
    // Qt ignores setChecked(false) on the checked button of an exclusive group. Going from BBS to
    // local shell, unchecking the BBS button has no effect; checking the shell button then
    // releases it. The loop therefore gives the right result in whatever order the map holds the
    // kinds.
    for (auto& [kind, button] : kinds_)
        button->setChecked(kind == form.editorKind());
    // The two sides exclude each other: a local shell shows only its own group, and a board shows
    // the sections in bbsSections_. The name and type rows are outside both and stay visible.
    const bool shell = form.editorKind() == Kind::localShell;
    shellGroup_->setVisible(shell);
    bbsSections_->setVisible(!shell);
    setTextKeepingCursor(*shellPath_, form.shellPath());
    setTextKeepingCursor(*shellArguments_, form.shellArgumentsText());
    setTextKeepingCursor(*workingDirectory_, form.workingDirectory());

    setTextKeepingCursor(*host_, form.host());
    setTextKeepingCursor(*port_, form.portString());
    for (auto& [protocol, button] : protocols_)
        button->setChecked(protocol == form.selectedProtocol());

    const FavoriteEditorForm::ServerType type = form.serverType();
    serverTypeText_->setText(FavoriteEditorForm::serverTypeText(type));
    serverTypeIcon_->setVisible(type == FavoriteEditorForm::ServerType::tavren);
    busy_->setVisible(type == FavoriteEditorForm::ServerType::checking);
    // The empty style sheet gives a recognised Tavren board the normal text colour. A missing
    // address uses the palette's mid colour, and the remaining states, checking among them, use
    // dark.
    serverTypeText_->setStyleSheet(type == FavoriteEditorForm::ServerType::tavren ? QString()
            : type == FavoriteEditorForm::ServerType::needsAddress ? QStringLiteral("color: palette(mid);")
                                                                   : QStringLiteral("color: palette(dark);"));

    loginGroup_->setVisible(form.showsLoginGroup());
    loginGroup_->setTitle(form.loginGroupTitle());
    setTextKeepingCursor(*username_, form.username());
    username_->setPlaceholderText(form.usernamePlaceholder());
    password_->setText(form.password());
    password_->setPlaceholder(form.passwordPlaceholder());
    loginNote_->setText(form.loginNote());
    if (deleteAccountRow_) {
        deleteAccountRow_->setVisible(form.showsDeleteAccountRow());
        // The deletion button follows the fields as they are typed, so it works with what is on
        // screen. The user name is trimmed; the password is passed unchanged, since a space can be
        // part of it.
        deleteAccount_->setCredentials(FormInput::trimmed(form.username()), form.password());
    }

    certificateGroup_->setVisible(form.showsCertificateNotice());
    requireTrusted_->setChecked(form.requireTrustedCertificate());
    // The interval is looked up by its seconds. A stored value that matches no entry leaves the
    // current selection as it was.
    for (int i = 0; i < keepAlive_->count(); ++i) {
        if (keepAlive_->itemData(i).toLongLong() == form.keepAliveInterval())
            keepAlive_->setCurrentIndex(i);
    }
    sendDEL_->setChecked(form.sendDELForBackspace());
    updating_ = false;
    // Groups came or went: the form, and the window fitted to it, take their new height now.
    layout()->activate();
    // The form's own layout goes first because the window takes its size from it. If the form is
    // itself the top-level window, its layout has just been activated and the second step is
    // skipped.
    if (QWidget* top = window(); top != this && top->layout())
        top->layout()->activate();
}

} // namespace tavren
