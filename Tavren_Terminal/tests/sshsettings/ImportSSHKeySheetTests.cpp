// Runs under tests/peers/with-keyring.sh, with keys made by ssh-keygen and openssl.
#include "connections/ssh/SSHKeyImport.h"
#include "connections/ssh/SSHKeyStore.h"
#include "settings/ui/ImportSSHKeySheet.h"
#include "settings/ui/SSHSettingsSection.h"

#include "SSHToolRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

// Key files live in a temporary folder that goes with the test, but the login key is stored
// through SSHKeyStore, outside the fixture. Tests that need a key already there store one first
// and compare against it.
class ImportSheet : public testing::Test {
protected:
    // A key of ssh-keygen's, with `extra` arguments (type, format, cipher) and the passphrase.
    QString makeKey(const QString& name, QStringList extra, const QString& passphrase = {})
    {
        const QString path = dir_.filePath(name);
        // An empty passphrase is still passed with -N, since ssh-keygen would otherwise ask for
        // one. The file name doubles as the key's comment, which the first test expects at the end
        // of the stored line.
        extra << u"-N"_s << passphrase << u"-C"_s << name << u"-q"_s << u"-f"_s << path;
        const ToolResult made = runTool(u"ssh-keygen"_s, extra);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they don't
        // compile in a function that returns one.
        EXPECT_TRUE(made.ok()) << made.err.toStdString();
        return path;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The public-key line ssh-keygen derives from the private key file.
    static QString toolPublicLine(const QString& path, const QString& passphrase)
    {
        // Passing -P even when the passphrase is empty keeps ssh-keygen from prompting.
        const ToolResult derived = runTool(u"ssh-keygen"_s, { u"-y"_s, u"-P"_s, passphrase, u"-f"_s, path });
        EXPECT_TRUE(derived.ok()) << derived.err.toStdString();
        return QString::fromUtf8(derived.out).trimmed();
    }

    // Runs the import to its end: the key is read on the pool, and its result posted back.
    static void finishImport()
    {
        // The order matters. Once the pool is idle the result is already in the event queue, so
        // one processEvents() delivers it. That call leaves deleteLater() requests pending, so
        // they are sent last, and only then does a closed sheet's QPointer turn null.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ImportSSHKeySheet& present(bool replacing = false)
    {
        // Nobody else owns the sheet: closing it deletes it. The reference returned here dangles
        // after that, so a test must ask sheet_ whether the sheet still exists before using it
        // again.
        sheet_ = new ImportSSHKeySheet(replacing, [this] { ++imports_; });
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        sheet_->open();
        return *sheet_;
    }

    QTemporaryDir dir_;
    QPointer<ImportSSHKeySheet> sheet_;
    // Counts the calls of the sheet's callback, which a test expects once for a stored key and not
    // at all for a failed or cancelled import.
    int imports_ = 0;
};

// One key for ssh-keygen to make. The passphrase is UTF-8, and an empty one makes an unencrypted
// key.
struct GoodKey {
    const char* name;
    QStringList arguments;
    const char* passphrase;
};

} // namespace

TEST_F(ImportSheet, KeysOfTheToolsBecomeTheLoginKeyThatSSHKeygenDerives)
{
    // The list varies one thing at a time: the curve, the cipher of an encrypted file, a
    // passphrase outside ASCII, and the older PEM form in place of OpenSSH's own.
    const GoodKey keys[] = {
        { "id_ed25519", { u"-t"_s, u"ed25519"_s }, "" },
        { "id_ecdsa256", { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"256"_s }, "" },
        { "id_ecdsa384", { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"384"_s }, "" },
        { "id_ecdsa521", { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"521"_s }, "" },
        { "id_ed25519_aes256", { u"-t"_s, u"ed25519"_s, u"-Z"_s, u"aes256-ctr"_s }, "correct horse" },
        { "id_ecdsa_aes128", { u"-t"_s, u"ecdsa"_s, u"-Z"_s, u"aes128-ctr"_s }, "pässwörd" },
        { "id_ecdsa_pem", { u"-t"_s, u"ecdsa"_s, u"-m"_s, u"PEM"_s }, "" },
    };
    for (const GoodKey& key : keys) {
        SCOPED_TRACE(key.name);
        const QString passphrase = QString::fromUtf8(key.passphrase);
        const QString path = makeKey(QString::fromLatin1(key.name), key.arguments, passphrase);
        // One fixture serves the whole loop, so the count starts again for each key.
        imports_ = 0;
        ImportSSHKeySheet& sheet = present();
        sheet.loadChosenFile(path);
        EXPECT_EQ(sheet.text().toUtf8(), readFileBytes(path));
        EXPECT_EQ(sheet.isPassphraseShown(), !passphrase.isEmpty());
        sheet.setPassphrase(passphrase);
        sheet.startImport();
        // The result arrives through the event loop, which hasn't run since startImport(). The
        // sheet is therefore still working here, even if the pool has already finished reading the
        // key.
        EXPECT_TRUE(sheet.isWorking());
        EXPECT_FALSE(sheet.canImport());
        finishImport();
        EXPECT_EQ(imports_, 1);
        // From here on `sheet` refers to a deleted object; only the QPointer may be looked at.
        EXPECT_FALSE(sheet_) << "the sheet closes after a stored key";
        const std::optional<QString> stored = SSHKeyStore::loginPublicKeyLine();
        ASSERT_TRUE(stored);
        const QString derived = toolPublicLine(path, passphrase);
        // A PEM file carries no comment; an OpenSSH file's comes along.
        const bool pem = key.arguments.contains(u"PEM"_s);
        // For id_ed25519 the stored line is "ssh-ed25519 <base64> id_ed25519"; for id_ecdsa_pem it
        // ends after the base64. The derived line is cut to two fields first, so the result
        // doesn't depend on whether ssh-keygen printed a comment.
        EXPECT_EQ(*stored,
            pem ? withoutComment(derived) : withoutComment(derived) + u' ' + QString::fromLatin1(key.name));
    }
}

TEST_F(ImportSheet, AFailedImportShowsItsSentenceAndKeepsTheFields)
{
    // Each file here is well formed, so an import can fail only for its kind or its passphrase,
    // not for damaged contents.
    const QString rsa = makeKey(u"id_rsa"_s, { u"-t"_s, u"rsa"_s, u"-b"_s, u"2048"_s, u"-m"_s, u"PEM"_s });
    const QString encrypted
        = makeKey(u"id_locked"_s, { u"-t"_s, u"ed25519"_s, u"-Z"_s, u"aes192-ctr"_s }, u"right"_s);
    const QString pkcs8 = dir_.filePath(u"pkcs8.pem"_s);
    const ToolResult made = runTool(u"openssl"_s,
        { u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s, u"-aes256"_s,
            u"-pass"_s, u"pass:secret"_s, u"-out"_s, pkcs8 });
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    // The encrypted key appears twice because no passphrase and a wrong one have different
    // sentences. The .pub file is one ssh-keygen wrote beside the RSA key: a real key line, but
    // not a private key.
    const struct {
        QString path;
        QString passphrase;
        SSHKeyImport::ImportError error;
    } cases[] = {
        { rsa, {}, SSHKeyImport::ImportError::rsa() },
        { rsa + u".pub"_s, {}, SSHKeyImport::ImportError::notAKey() },
        { encrypted, {}, SSHKeyImport::ImportError::needsPassphrase() },
        { encrypted, u"wrong"_s, SSHKeyImport::ImportError::wrongPassphrase() },
        { pkcs8, {},
            SSHKeyImport::ImportError::unsupported(
                u"an encrypted PKCS#8 file; convert it with ssh-keygen -p -f <file>"_s) },
    };
    // A key has to be in place before the failures, or the check that they leave it alone would
    // prove nothing.
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    const QString before = *SSHKeyStore::loginPublicKeyLine();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path.toStdString());
        ImportSSHKeySheet& sheet = present(true);
        sheet.loadChosenFile(each.path);
        sheet.setPassphrase(each.passphrase);
        sheet.startImport();
        finishImport();
        // This must be an ASSERT: if the sheet had closed, the lines below would use a dangling
        // reference.
        ASSERT_TRUE(sheet_);
        EXPECT_EQ(sheet.error(), each.error.errorDescription());
        EXPECT_FALSE(sheet.isWorking());
        EXPECT_TRUE(sheet.canImport());
        EXPECT_EQ(sheet.text().toUtf8(), readFileBytes(each.path));
        // The failed sheet is still open. Rejecting it and running the deferred delete clears it
        // away before the next case presents its own.
        sheet.reject();
        finishImport();
    }
    // Checked once after the loop, so it covers all the cases together.
    EXPECT_EQ(imports_, 0);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), before);

    // The same sheet imports once the passphrase is right.
    ImportSSHKeySheet& sheet = present(true);
    sheet.loadChosenFile(encrypted);
    sheet.setPassphrase(u"wrong"_s);
    sheet.startImport();
    finishImport();
    ASSERT_TRUE(sheet_);
    // Only the passphrase is set again. The import can succeed only if the key text outlived the
    // failed attempt.
    sheet.setPassphrase(u"right"_s);
    sheet.startImport();
    finishImport();
    EXPECT_EQ(imports_, 1);
    EXPECT_EQ(withoutComment(*SSHKeyStore::loginPublicKeyLine()),
        withoutComment(toolPublicLine(encrypted, u"right"_s)));
}

TEST_F(ImportSheet, FilesUnderTheLimitAndInUTF8AreLoadedOthersAreNotAKey)
{
    const QString key = makeKey(u"id_ed25519"_s, { u"-t"_s, u"ed25519"_s });
    QByteArray text = readFileBytes(key);
    // Line feeds pad the key to one byte below the limit. If the limit were 1000 and the key 400
    // bytes, 599 would be added to make 999. The file with one more byte is then exactly at the
    // limit and is refused, so the limit itself is excluded.
    const QByteArray largest = text + QByteArray(ImportSSHKeySheet::fileLimit - 1 - text.size(), '\n');
    const QString notAKey = SSHKeyImport::ImportError::notAKey().errorDescription();

    ImportSSHKeySheet& sheet = present();
    // Text typed beforehand shows that a refused file leaves the field as it was.
    sheet.setText(u"typed by hand"_s);
    sheet.loadChosenFile(writeFile(u"too-large"_s, largest + '\n'));
    EXPECT_EQ(sheet.error(), notAKey);
    EXPECT_EQ(sheet.text(), u"typed by hand"_s);
    // A lone 0xE9 is é in Latin-1, but in UTF-8 it begins a longer sequence that the line feed
    // breaks off.
    sheet.loadChosenFile(writeFile(u"latin1"_s, "caf\xe9\n"));
    EXPECT_EQ(sheet.error(), notAKey);
    EXPECT_EQ(sheet.text(), u"typed by hand"_s);
    sheet.loadChosenFile(dir_.filePath(u"absent"_s));
    EXPECT_EQ(sheet.error(), notAKey);

    sheet.loadChosenFile(writeFile(u"largest"_s, largest));
    EXPECT_FALSE(sheet.error());
    // The field counts UTF-16 units and the limit counts bytes. The two agree here because the key
    // file is plain ASCII.
    EXPECT_EQ(sheet.text().size(), ImportSSHKeySheet::fileLimit - 1);
    sheet.startImport();
    finishImport();
    // The padding does no harm: the largest accepted file still imports as the same key.
    EXPECT_EQ(imports_, 1);
    EXPECT_EQ(withoutComment(*SSHKeyStore::loginPublicKeyLine()), withoutComment(toolPublicLine(key, {})));

    ImportSSHKeySheet& again = present();
    again.setText(u"something"_s);
    // This refusal leaves an error and the old text behind, so that the empty file after it has
    // both to clear. An empty file is accepted as text, but there is nothing in it to import.
    again.loadChosenFile(writeFile(u"latin1"_s, "\xff"));
    again.loadChosenFile(writeFile(u"empty"_s, {}));
    EXPECT_FALSE(again.error());
    EXPECT_TRUE(again.text().isEmpty());
    EXPECT_FALSE(again.canImport());
}

TEST_F(ImportSheet, ThePassphraseFieldAndTheImportButtonFollowTheText)
{
    const QString locked
        = makeKey(u"id_locked"_s, { u"-t"_s, u"ed25519"_s, u"-Z"_s, u"aes256-ctr"_s }, u"pw"_s);
    ImportSSHKeySheet& sheet = present();
    EXPECT_FALSE(sheet.canImport());
    EXPECT_FALSE(sheet.isPassphraseShown());
    EXPECT_FALSE(sheet.isReplacingWarningShown());
    // White space alone counts as no key.
    sheet.setText(u"  \n\t \n"_s);
    EXPECT_FALSE(sheet.canImport());
    sheet.setText(QString::fromUtf8(readFileBytes(locked)));
    EXPECT_TRUE(sheet.isPassphraseShown());
    EXPECT_TRUE(sheet.canImport());
    sheet.setPassphrase(u"kept"_s);
    // Emptying the text hides the field again, and so does the unencrypted key below: it follows
    // the present text, not what was shown before.
    sheet.setText({});
    EXPECT_FALSE(sheet.isPassphraseShown());
    sheet.setText(QString::fromUtf8(readFileBytes(makeKey(u"id_plain"_s, { u"-t"_s, u"ed25519"_s }))));
    EXPECT_FALSE(sheet.isPassphraseShown());
    // Measured last, after the passphrase field has come and gone, so neither change may leave the
    // sheet at another size.
    EXPECT_EQ(sheet.size(), QSize(480, 440));
}

// Cancel abandons the import: whatever it yields later is dropped, and the key that was stored stays.
TEST_F(ImportSheet, CancelDropsAnImportThatIsStillRunning)
{
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    const QString before = *SSHKeyStore::loginPublicKeyLine();
    const QString other
        = makeKey(u"id_other"_s, { u"-t"_s, u"ed25519"_s, u"-Z"_s, u"aes256-ctr"_s }, u"pw"_s);

    // A sheet that stays after it closes.
    ImportSSHKeySheet kept(true, [this] { ++imports_; });
    // It is on the stack and not deleted on close, so a late result finds a living object. The
    // sheet itself has to drop it; its destruction can't hide a mistake.
    kept.open();
    kept.loadChosenFile(other);
    kept.setPassphrase(u"pw"_s);
    kept.startImport();
    // No events run between the start and the cancel, so the result can't have been delivered yet,
    // however fast the pool was.
    kept.reject();
    finishImport();
    EXPECT_EQ(imports_, 0);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), before);

    // The section's own sheet, which goes when it closes.
    SSHSettingsSection section;
    section.presentImport();
    QPointer<ImportSSHKeySheet> sheet = section.importSheet();
    ASSERT_TRUE(sheet);
    sheet->loadChosenFile(other);
    sheet->setPassphrase(u"pw"_s);
    sheet->startImport();
    sheet->reject();
    // This waits for the abandoned work as well, so a key stored late would show in the checks
    // below.
    finishImport();
    EXPECT_FALSE(sheet);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), before);
    // The section must go on showing the old key too, not just the store.
    EXPECT_EQ(section.publicKey(), before);
}
