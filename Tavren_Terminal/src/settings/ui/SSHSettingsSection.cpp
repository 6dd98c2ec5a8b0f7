/*
 * Shows the login key and the trusted SSH hosts, and carries out the actions on them. publicKey_
 * and hosts_ are copies of what SSHKeyStore holds: an action changes the store, reads the copy
 * again and rebuilds that group's rows from it. Generating, importing and forgetting all follow
 * this path, so the rows show what was really stored. Replacing an existing key by generation
 * passes through a confirmation, and an import through its own sheet, which calls back once the
 * key is saved. Copying and saving the public key leave the store untouched.
 */
#include "settings/ui/SSHSettingsSection.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/PaletteFollower.h"
#include "platform/ui/Symbols.h"
#include "settings/ui/ImportSSHKeySheet.h"
#include "settings/ui/NamedColorLabel.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::StringLiterals;

namespace {

QFont monospaced(qreal scale)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// Callers that show a fingerprint replace the scaled font afterwards with a monospaced one; the
// scale then no longer counts.
QLabel* secondaryLabel(const QString& text, QWidget* parent, qreal scale = 0.9)
{
    auto* label = new NamedColorLabel(text, NamedColor::secondary, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QPushButton* flatButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    // An empty symbol name means a button with text only.
    if (!symbol.isEmpty())
        button->setIcon(symbolIcon(symbol));
    button->setFlat(true);
    return button;
}

// A titled group with its rows and a footer, as a form section.
QVBoxLayout* addSection(QVBoxLayout& outer, QWidget* parent, const QString& header, const QString& footer)
{
    auto* title = new QLabel(header, parent);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer.addWidget(title);
    // The rows get a layout of their own, which is returned, so that they can be cleared and
    // rebuilt while the title and footer around them stay.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    outer.addLayout(rows);
    outer.addWidget(secondaryLabel(footer, parent, 0.85));
    outer.addSpacing(12);
    return rows;
}

// Empties a layout at all depths. Widgets in a nested row belong to the section, not to the row's
// layout, so deleting the layout alone would leave them on screen; the recursion reaches them
// first.
void clear(QLayout& layout)
{
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A row may be the button whose click is being handled: it goes when the event loop runs.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout())
            clear(*inner);
        // For a nested layout the item is the layout itself, already emptied by the call above.
        delete item;
    }
}

// The key line wraps anywhere (a base64 blob has no spaces) and shows at most four lines.
QPlainTextEdit* keyLineView(const QString& line, QWidget* parent)
{
    auto* view = new QPlainTextEdit(line, parent);
    view->setObjectName(u"publicKeyLine"_s);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    view->setFont(monospaced(0.9));
    view->viewport()->setAutoFillBackground(false);
    const int lines = 4;
    const QFontMetrics metrics(view->font());
    // Four lines, the document's margin above and below, and 4 pixels to spare: a line spacing of
    // 15 and a margin of 4 give 60 + 8 + 4 = 72. It is a maximum, so a short key may take less.
    view->setMaximumHeight(lines * metrics.lineSpacing() + 2 * int(view->document()->documentMargin()) + 4);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return view;
}

} // namespace

SSHSettingsSection::SSHSettingsSection(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , scheduler_(scheduler)
    , publicKey_(SSHKeyStore::loginPublicKeyLine())
    , hosts_(SSHKeyStore::trustedHosts())
{
    auto* layout = new QVBoxLayout(this);
    keyRows_ = addSection(*layout, this, u"SSH Key"_s, QString::fromUtf8(keyFooter));
    keyMessageLabel_ = new NamedColorLabel(QString(), NamedColor::red, this);
    keyMessageLabel_->setObjectName(u"keyMessage"_s);
    keyMessageLabel_->setWordWrap(true);
    keyMessageLabel_->hide();
    // Puts the message between the key rows and their footer. It stands outside keyRows_ because
    // clearing the rows would delete it, and it has to outlast the reload that follows a failed
    // generation.
    layout->insertWidget(layout->indexOf(keyRows_) + 1, keyMessageLabel_);
    hostRows_ = addSection(*layout, this, u"Trusted Hosts"_s, QString::fromUtf8(hostsFooter));
    layout->addStretch(1);
    showKeyRows();
    showHostRows();
}

QString SSHSettingsSection::keyDetailLine(const QString& publicKeyLine)
{
    return SSHKeyStore::keyTypeLabel(publicKeyLine) + u" · "_s + SSHKeyStore::fingerprint(publicKeyLine);
}

std::optional<QString> SSHSettingsSection::writePublicKeyFile(
    const QString& path, const QString& publicKeyLine)
{
    QSaveFile file(path);
    // Without the fallback, a folder that allows no temporary file makes open() fail instead of
    // having the target overwritten in place.
    file.setDirectWriteFallback(false);
    // The file is the key line and a closing newline, so a line of 80 bytes gives 81, and a
    // shorter write counts as a failure.
    const QByteArray bytes = publicKeyLine.toUtf8() + '\n';
    // The steps run in this order and the first failure skips the rest. Nothing appears under the
    // chosen name until commit(), so an earlier file there survives a failure, and the new one
    // already has its permissions: read and write for the owner, read for everyone else.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther)
        || !file.commit()) {
        return u"The public key couldn't be saved. Check that the folder exists and that you can write to it."_s;
    }
    return std::nullopt;
}

void SSHSettingsSection::showKeyRows()
{
    clear(*keyRows_);
    // The old button is on its way to deletion, and the timer from copyPublicKey() may still fire;
    // it checks this pointer before touching the button.
    copyButton_ = nullptr;
    // Without a key, generating starts at once, as there is nothing to lose. With one, the button
    // further down asks first.
    if (!publicKey_) {
        auto* generate = flatButton(u"Generate SSH Key"_s, u"key.horizontal"_s, this);
        connect(generate, &QPushButton::clicked, this, &SSHSettingsSection::generateKey);
        auto* import = flatButton(u"Import Existing Key…"_s, u"square.and.arrow.down"_s, this);
        connect(import, &QPushButton::clicked, this, &SSHSettingsSection::presentImport);
        keyRows_->addWidget(generate, 0, Qt::AlignLeft);
        keyRows_->addWidget(import, 0, Qt::AlignLeft);
        return;
    }
    const QString line = *publicKey_;
    keyRows_->addWidget(keyLineView(line, this));
    auto* detail = secondaryLabel(keyDetailLine(line), this);
    detail->setObjectName(u"keyDetail"_s);
    detail->setFont(monospaced(0.8));
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keyRows_->addWidget(detail);

    auto* actions = new QHBoxLayout;
    copyButton_ = flatButton(u"Copy Public Key"_s, u"doc.on.doc"_s, this);
    // Copies the line these rows show, held by the handler itself, while saving reads publicKey_
    // when the file has been chosen.
    connect(copyButton_, &QPushButton::clicked, this, [this, line] { copyPublicKey(line); });
    auto* save = flatButton(u"Save Public Key…"_s, u"square.and.arrow.up"_s, this);
    connect(save, &QPushButton::clicked, this, &SSHSettingsSection::chooseSaveFile);
    actions->addWidget(copyButton_);
    actions->addStretch(1);
    actions->addWidget(save);
    keyRows_->addLayout(actions);

    auto* newKey = flatButton(u"Generate New Key…"_s, {}, this);
    newKey->setObjectName(u"generateNewKey"_s);
    setRoleFollowingPalette(newKey, QPalette::ButtonText, NamedColor::red);
    connect(newKey, &QPushButton::clicked, this, &SSHSettingsSection::confirmNewKey);
    auto* another = flatButton(u"Import Another Key…"_s, {}, this);
    connect(another, &QPushButton::clicked, this, &SSHSettingsSection::presentImport);
    keyRows_->addWidget(newKey, 0, Qt::AlignLeft);
    keyRows_->addWidget(another, 0, Qt::AlignLeft);
    // A rebuild within the "Copied" period makes a new button, which has to take up the state the
    // old one showed.
    if (copied_) {
        copyButton_->setText(u"Copied"_s);
        copyButton_->setIcon(symbolIcon(u"checkmark"_s));
    }
}

void SSHSettingsSection::showHostRows()
{
    clear(*hostRows_);
    if (hosts_.isEmpty()) {
        hostRows_->addWidget(secondaryLabel(QString::fromUtf8(noHosts), this, 1.0));
        return;
    }
    for (const SSHKeyStore::TrustedHost& host : hosts_) {
        auto* row = new QHBoxLayout;
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* name = new QLabel(host.hostPort, this);
        name->setTextFormat(Qt::PlainText);
        auto* fingerprint = secondaryLabel(host.fingerprint, this);
        fingerprint->setFont(monospaced(0.8));
        fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(name);
        column->addWidget(fingerprint);
        auto* forgetButton = flatButton(u"Forget"_s, {}, this);
        forgetButton->setObjectName(u"forget:"_s + host.hostPort);
        // The host is captured by value, since forget() replaces the list that `host` refers into.
        connect(forgetButton, &QPushButton::clicked, this,
            [this, hostPort = host.hostPort] { forget(hostPort); });
        row->addLayout(column, 1);
        row->addWidget(forgetButton, 0, Qt::AlignVCenter);
        hostRows_->addLayout(row);
    }
}

void SSHSettingsSection::setKeyMessage(std::optional<QString> message)
{
    keyMessage_ = std::move(message);
    keyMessageLabel_->setText(keyMessage_.value_or(QString()));
    keyMessageLabel_->setVisible(keyMessage_.has_value());
}

void SSHSettingsSection::generateKey()
{
    // A failed write leaves the earlier key in place: the reload shows it, and the sentence says why.
    const bool stored = SSHKeyStore::generateLoginKey();
    // Success passes nothing, which also clears the message of an earlier failure.
    setKeyMessage(stored ? std::nullopt : std::optional<QString>(QString::fromUtf8(saveFailed)));
    reloadPublicKey();
}

void SSHSettingsSection::reloadPublicKey()
{
    publicKey_ = SSHKeyStore::loginPublicKeyLine();
    showKeyRows();
}

void SSHSettingsSection::copyPublicKey(const QString& line)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(line);
    copied_ = true;
    if (copyButton_) {
        copyButton_->setText(u"Copied"_s);
        copyButton_->setIcon(symbolIcon(u"checkmark"_s));
    }
    // Every press has its own timer, and none cancels another: the first to end ends the state.
    scheduler_.schedule(copiedDuration, this, [this] {
        // The flag is cleared even when there is no button, so that a later rebuild does not show
        // "Copied" again.
        copied_ = false;
        if (copyButton_) {
            copyButton_->setText(u"Copy Public Key"_s);
            copyButton_->setIcon(symbolIcon(u"doc.on.doc"_s));
        }
    });
}

void SSHSettingsSection::chooseSaveFile()
{
    if (!publicKey_)
        return;
    auto* dialog = new QFileDialog(this, u"Save Public Key"_s, QDir::home().filePath(u".ssh"_s));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->selectFile(u"tavren-terminal.pub"_s);
    connect(dialog, &QFileDialog::fileSelected, this, &SSHSettingsSection::savePublicKey);
    dialog->open();
}

void SSHSettingsSection::savePublicKey(const QString& path)
{
    // The key is checked again because the dialog does not block: what is written is the key held
    // now, not the one held when the dialog opened.
    if (!publicKey_ || path.isEmpty())
        return;
    // A successful write returns nothing, so the same call shows a failure or removes an old
    // message.
    setKeyMessage(writePublicKeyFile(path, *publicKey_));
}

void SSHSettingsSection::forget(const QString& hostPort)
{
    SSHKeyStore::forgetHostKey(hostPort);
    hosts_ = SSHKeyStore::trustedHosts();
    showHostRows();
}

void SSHSettingsSection::confirmNewKey()
{
    // One confirmation at a time: a further press while it is open does nothing.
    if (confirmation_)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, u"Generate a new SSH key?"_s,
        u"Generate a new SSH key?"_s, QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(
        u"Servers that have your current public key will stop accepting it until you add the new one."_s);
    QPushButton* generate = box->addButton(u"Generate New Key"_s, QMessageBox::DestructiveRole);
    // Return and Escape both lead to Cancel, so the key is replaced only by a deliberate press of
    // the other button.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(generate, &QPushButton::clicked, this, &SSHSettingsSection::generateKey);
    confirmation_ = box;
    box->open();
}

void SSHSettingsSection::presentImport()
{
    if (importSheet_)
        return;
    // An existing key makes the sheet show its replacement warning. The callback may use `this`
    // because the sheet is a child of this section and cannot outlive it.
    auto* sheet = new ImportSSHKeySheet(
        publicKey_.has_value(), [this] { reloadPublicKey(); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    importSheet_ = sheet;
    sheet->open();
}

} // namespace tavren
