/*
 * Takes a private key from pasted text or a file to the key store. Whatever the source, the text
 * lands in the text field, whose change signal decides whether the passphrase is asked for and
 * whether Import is enabled. startImport() hands text and passphrase to an asynchronous reader,
 * and its callback stores the key, tells the owner and closes the sheet, in that order. A failure
 * on the way puts a message in the sheet and leaves it open for another try. working_ bars a
 * second import meanwhile, and abandoned_ makes a late result harmless to a closed sheet.
 */
#include "settings/ui/ImportSSHKeySheet.h"

#include "connections/ssh/SSHKeyImport.h"
#include "connections/ssh/SSHKeyStore.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "settings/ui/NamedColorLabel.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::StringLiterals;

namespace {

QLabel* footer(const QString& text, QWidget* parent)
{
    auto* label = new NamedColorLabel(text, NamedColor::secondary, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Scaled from the label's own font, so it follows the desktop's size: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLabel* header(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A file that can't be used gets the same sentence as text that is not a key, whether it was
// unreadable, too large or not UTF-8.
QString notAKeyText()
{
    return SSHKeyImport::ImportError::notAKey().errorDescription();
}

} // namespace

ImportSSHKeySheet::ImportSSHKeySheet(bool replacing, std::function<void()> onImport, QWidget* parent)
    : QDialog(parent)
    , onImport_(std::move(onImport))
{
    setWindowTitle(u"Import SSH Key"_s);
    setFixedSize(480, 440);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header(u"Import SSH Key"_s, this));

    layout->addWidget(header(u"Private Key"_s, this));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(u"keyText"_s);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.9);
    text_->setFont(mono);
    text_->setMinimumHeight(140);
    // Tab moves on to the next control instead of typing a tab character into the key.
    text_->setTabChangesFocus(true);
    layout->addWidget(text_, 1);
    auto* choose = new QPushButton(symbolIcon(u"folder"_s), u"Choose File…"_s, this);
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &ImportSSHKeySheet::chooseFile);
    layout->addWidget(choose, 0, Qt::AlignLeft);
    layout->addWidget(
        footer(u"Paste the private key, or choose its file: usually id_ed25519 in ~/.ssh (press "
               "Ctrl+H in the file dialog to see hidden folders). Not the .pub file.\n\nEd25519 or "
               "ECDSA keys only; RSA keys aren't supported."_s,
            this));

    passphraseSection_ = new QWidget(this);
    auto* passphraseLayout = new QVBoxLayout(passphraseSection_);
    passphraseLayout->setContentsMargins(0, 0, 0, 0);
    passphrase_ = new QLineEdit(passphraseSection_);
    passphrase_->setObjectName(u"passphrase"_s);
    passphrase_->setEchoMode(QLineEdit::Password);
    passphrase_->setPlaceholderText(u"Passphrase"_s);
    passphraseLayout->addWidget(passphrase_);
    passphraseLayout->addWidget(footer(u"Needed once, to open the key."_s, passphraseSection_));
    passphraseSection_->hide();
    layout->addWidget(passphraseSection_);

    errorLabel_ = new NamedColorLabel(QString(), NamedColor::red, this);
    errorLabel_->setObjectName(u"importError"_s);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    replacing_ = footer(QString::fromUtf8(replacingWarning), this);
    replacing_->setVisible(replacing);
    layout->addWidget(replacing_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    import_ = new QPushButton(u"Import"_s, this);
    // Return in the passphrase field does nothing of its own: no button is the default.
    import_->setAutoDefault(false);
    connect(import_, &QPushButton::clicked, this, &ImportSSHKeySheet::startImport);
    indicator_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, since the import reports no progress.
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    indicator_->setFixedSize(48, 12);
    indicator_->hide();
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(indicator_, 0, Qt::AlignVCenter);
    buttons->addWidget(import_);
    layout->addLayout(buttons);

    connect(text_, &QPlainTextEdit::textChanged, this, &ImportSSHKeySheet::followText);
    // Sets the first state by hand, as no change signal has come yet: with the field empty, Import
    // starts disabled.
    followText();
}

std::optional<QString> ImportSSHKeySheet::readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells a file of the limit's size from a smaller one, whatever it reports.
    const QByteArray bytes = file.read(fileLimit);
    // With the limit at 65536, a file of 65535 bytes is accepted and one of 65536 is refused. The
    // error check tells a failed read from an empty file, which is accepted as empty text.
    if (bytes.size() >= fileLimit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error instead of a state kept
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion takes place when the result becomes a QString, so hasError() means something
    // only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString ImportSSHKeySheet::text() const
{
    return text_->toPlainText();
}

void ImportSSHKeySheet::setText(const QString& text)
{
    // The change signal runs followText(), so text set from code updates the passphrase field and
    // the Import button as typing does.
    text_->setPlainText(text);
}

void ImportSSHKeySheet::setPassphrase(const QString& passphrase)
{
    passphrase_->setText(passphrase);
}

bool ImportSSHKeySheet::isPassphraseShown() const
{
    // isHidden() reads the section's own flag, so the answer is right before the sheet is on
    // screen, when isVisible() would be false.
    return !passphraseSection_->isHidden();
}

bool ImportSSHKeySheet::canImport() const
{
    return !working_ && import_->isEnabled() && !import_->isHidden();
}

bool ImportSSHKeySheet::isReplacingWarningShown() const
{
    return !replacing_->isHidden();
}

void ImportSSHKeySheet::followText()
{
    const QString current = text();
    passphraseSection_->setVisible(SSHKeyImport::needsPassphrase(current));
    import_->setEnabled(!current.trimmed().isEmpty());
}

void ImportSSHKeySheet::setError(std::optional<QString> error)
{
    error_ = std::move(error);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
}

// Import and the busy bar take turns in the button row. Call this after each change of working_,
// which it only reads.
void ImportSSHKeySheet::showWorking()
{
    import_->setVisible(!working_);
    indicator_->setVisible(working_);
}

void ImportSSHKeySheet::chooseFile()
{
    auto* dialog = new QFileDialog(this, u"Choose File"_s, QDir::home().filePath(u".ssh"_s));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Folders such as .ssh begin with a dot and are left out of the listing without this flag.
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    connect(dialog, &QFileDialog::fileSelected, this, &ImportSSHKeySheet::loadChosenFile);
    // open() returns at once; the chosen path arrives later through fileSelected, and the dialog
    // deletes itself on closing.
    dialog->open();
}

void ImportSSHKeySheet::loadChosenFile(const QString& path)
{
    if (path.isEmpty())
        return;
    if (std::optional<QString> contents = readKeyFile(path)) {
        setText(*contents);
        setError(std::nullopt);
    } else {
        // The text already in the field stays as it was; only the message changes.
        setError(notAKeyText());
    }
}

void ImportSSHKeySheet::startImport()
{
    // Checked here as well as through the button's state, because this method is public and can be
    // called without a click.
    if (working_ || text().trimmed().isEmpty())
        return;
    working_ = true;
    setError(std::nullopt);
    showWorking();
    QPointer<ImportSSHKeySheet> sheet(this);
    SSHKeyImport::importKeyAsync(
        text(), passphrase_->text(), this, [sheet](SSHKeyImport::ImportResult result) {
            // The sheet may have been deleted or closed since the import began. This check comes
            // before the key is stored, so a cancelled import leaves the login key alone.
            if (!sheet || sheet->abandoned_)
                return;
            sheet->working_ = false;
            sheet->showWorking();
            if (!result.ok()) {
                sheet->setError(result.error().errorDescription());
                return;
            }
            // Storing comes before onImport_, whose receiver may read the key back from the store.
            if (!SSHKeyStore::saveImportedKey(result.value())) {
                sheet->setError(QString::fromUtf8(saveFailed));
                return;
            }
            if (sheet->onImport_)
                sheet->onImport_();
            sheet->accept();
        });
}

// QDialog sends both accept() and reject() through done(), so this one override sees each way of
// ending the sheet.
void ImportSSHKeySheet::done(int result)
{
    // A sheet closed by "Cancel" (or Escape) while its import runs drops that import's result: nothing is
    // stored and `onImport` does not run.
    if (result != QDialog::Accepted)
        abandoned_ = true;
    QDialog::done(result);
}

} // namespace tavren
