/*
 * Replaces the installed program folder with a downloaded release and restarts the program. One
 * attempt runs at a time, as a chain of asynchronous steps: download the archive, fetch its
 * detached signature, check both, list the archive with tar, unpack it, find the program tree, and
 * start a shell script that swaps the folders once this process has ended. The steps share
 * attempt_, and network and process callbacks check that their attempt is still the current one
 * before they touch it. end() closes an attempt early: it stops the running work, deletes the work
 * folder and reports the error.
 */
#include "updates/AppSelfInstaller.h"

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUuid>

#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace tavren {

using namespace Qt::StringLiterals;

namespace {

// The listing of an archive is text about its names; a bound keeps a hostile archive from filling memory.
constexpr qint64 listingLimit = 32 << 20;

QString programName()
{
    return u"tavren-terminal"_s;
}

// Accepts relative paths without a ".." component. The test is on whole components: "a/../b" is
// refused, while "a/..b" passes because that is an ordinary name. An empty path is refused too.
bool isPlainComponentPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    for (const QString& component : path.split(u'/'))
        if (component == ".."_L1)
            return false;
    return true;
}

// A process whose output is collected up to a bound; `done` gets the exit code (-1 when it did not start,
// crashed or said too much) and what it printed.
QProcess* runCollecting(QObject* context, const QString& program, const QStringList& arguments,
    std::function<void(int, const QByteArray&)> done)
{
    auto* process = new QProcess(context);
    auto output = std::make_shared<QByteArray>();
    auto overflow = std::make_shared<bool>(false);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps tar's output, such as the " link to " of hard links, in the untranslated
    // form that the listing checks compare with.
    environment.insert(u"LC_ALL"_s, u"C"_s);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output, overflow] {
        *output += process->readAllStandardOutput();
        if (output->size() > listingLimit && !*overflow) {
            *overflow = true;
            // Killing ends the process with a crash status, so the finished handler still runs and
            // the caller gets its -1 from there.
            process->kill();
        }
    });
    // The one exit for both signals below. Taking `done` out before the call makes a second signal
    // find it empty, so the caller is answered once. The process is deleted later because this
    // code runs inside one of its own signals.
    auto finish = std::make_shared<std::function<void(int)>>(
        [process, output, overflow, done = std::move(done)](int code) mutable {
            if (!done)
                return;
            auto call = std::move(done);
            done = nullptr;
            process->deleteLater();
            call(*overflow ? -1 : code, *output);
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, output, finish](int code, QProcess::ExitStatus status) {
            *output += process->readAllStandardOutput();
            (*finish)(status == QProcess::NormalExit ? code : -1);
        });
    // A program that did not start emits no finished signal, so this case must answer here. A
    // crash emits both signals and is left to the finished handler, which still collects the last
    // output.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (*finish)(-1);
    });
    process->start(program, arguments);
    return process;
}

QNetworkReply::NetworkError stalled()
{
    // The transfer timeout aborts the request with this code; the installer's own aborts disconnect first.
    return QNetworkReply::OperationCanceledError;
}

} // namespace

// What one install attempt owns from the first request until end() or the hand-over to the script.
// The reply and the process are guarded pointers because they are deleted through their own
// deleteLater(), independently of this struct. `tree` is a path inside `work`, so removing `work`
// removes it as well.
struct AppSelfInstaller::Attempt {
    quint64 id = 0;
    QUrl url;
    QString sha256;
    Status status;
    Failed failed;
    QString work;
    std::unique_ptr<QFile> archive;
    QCryptographicHash hash { QCryptographicHash::Sha256 };
    // Counts the bytes taken from the reply, including the one byte past the limit that shows the
    // archive is too large.
    qint64 received = 0;
    bool tooLarge = false;
    QPointer<QNetworkReply> reply;
    QPointer<QProcess> process;
    // Nothing when the server had no signature to give.
    std::optional<QByteArray> signature;
    QString tree;
};

QString AppSelfInstaller::describe(Failure failure)
{
    switch (failure) {
    case Failure::notInstallable:
        return u"This copy isn't in ~/.local/opt/tavren-terminal, so it can't update itself."_s;
    case Failure::badDownload:
        return u"The update could not be downloaded."_s;
    case Failure::checksumMismatch:
        return u"The downloaded update failed checksum verification."_s;
    case Failure::appNotFound:
        return u"The downloaded archive did not contain the app."_s;
    case Failure::signatureInvalid:
        return u"The downloaded update failed code-signature verification."_s;
    case Failure::teamMismatch:
        return u"The downloaded update is signed by a different developer."_s;
    case Failure::alreadyInstalling:
        return u"The update is already being installed."_s;
    }
    return {};
}

AppSelfInstaller::AppSelfInstaller(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , network_(new QNetworkAccessManager(this))
{
    if (services_.temporaryFolder.isEmpty())
        services_.temporaryFolder = QDir::tempPath();
}

AppSelfInstaller::~AppSelfInstaller() = default;

QString AppSelfInstaller::standardInstallRoot()
{
    return QDir::home().filePath(u".local/opt/tavren-terminal"_s);
}

AppSelfInstaller& AppSelfInstaller::shared()
{
    // Created on first use and owned by the application object, so the first call must come after
    // QCoreApplication exists.
    static AppSelfInstaller* installer = [] {
        Services services;
        services.defaults = &Defaults::standard();
        services.programPath = QCoreApplication::applicationFilePath();
        services.installRoot = standardInstallRoot();
        services.processID = QCoreApplication::applicationPid();
        services.exitSequence = [] { QCoreApplication::quit(); };
        return new AppSelfInstaller(std::move(services), qApp);
    }();
    return *installer;
}

std::optional<QByteArray> AppSelfInstaller::publicKey() const
{
    if (!services_.defaults)
        return std::nullopt;
    const QByteArray text
        = services_.defaults->stringValue(QString::fromLatin1(publicKeyKey)).trimmed().toLatin1();
    if (text.isEmpty())
        return std::nullopt;
    // Strict decoding refuses a key with a stray character instead of skipping it. A raw Ed25519
    // key has 32 bytes, which is 44 Base64 characters with padding; any other decoded length
    // counts as no key, and then canInstall() is false.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return std::nullopt;
    return decoded.decoded;
}

bool AppSelfInstaller::canInstall() const
{
    if (services_.installRoot.isEmpty() || !publicKey())
        return false;
    const QFileInfo program(services_.programPath);
    const QFileInfo expected(QDir(services_.installRoot).filePath(u"bin/"_s + programName()));
    // Canonical paths are compared, so starting the program through a symbolic link still counts
    // as the installed copy. Both files must exist first, since canonicalFilePath() is empty for a
    // missing file and two empty paths would match.
    if (!program.exists() || !expected.exists()
        || program.canonicalFilePath() != expected.canonicalFilePath())
        return false;
    // The whole folder is moved aside and replaced, so it is its parent that must take the change.
    const QFileInfo parent(QFileInfo(services_.installRoot).absolutePath());
    return parent.isDir() && parent.isWritable();
}

void AppSelfInstaller::install(
    const QUrl& archive, const std::optional<QString>& sha256, Status status, Failed failed)
{
    if (!canInstall()) {
        if (failed)
            failed({ Failure::notInstallable, {} });
        return;
    }
    // The flag outlives attempt_: after the hand-over the attempt is gone but the flag stays set,
    // so a second install is refused while the script waits for this process to end.
    if (installing_) {
        if (failed)
            failed({ Failure::alreadyInstalling, {} });
        return;
    }
    installing_ = true;
    attempt_ = std::make_unique<Attempt>();
    // A new number for each attempt lets a late process callback of an earlier attempt be told
    // from the current one.
    attempt_->id = ++attempts_;
    attempt_->url = archive;
    attempt_->sha256 = sha256.value_or(QString()).trimmed();
    attempt_->status = std::move(status);
    attempt_->failed = std::move(failed);
    download();
}

void AppSelfInstaller::report(const QString& text)
{
    if (attempt_ && attempt_->status)
        attempt_->status(text);
}

bool AppSelfInstaller::isCurrent(quint64 id) const
{
    return attempt_ && attempt_->id == id;
}

// Ends the attempt without an error, so the failure callback is not called. Returns false when
// nothing runs, which includes the time after the hand-over, when the script can no longer be
// called back from here.
bool AppSelfInstaller::cancel()
{
    if (!attempt_)
        return false;
    end(std::nullopt);
    return true;
}

void AppSelfInstaller::end(const std::optional<Error>& error)
{
    if (!attempt_)
        return;
    // Taken out of the member first, so that callbacks set off by the stopping below, such as the
    // finished signal during waitForFinished(), find no current attempt and do nothing.
    std::unique_ptr<Attempt> attempt = std::move(attempt_);
    if (attempt->reply) {
        // Disconnected before abort(), because abort() emits finished at once and would run the
        // handler in the middle of this cleanup.
        attempt->reply->disconnect(this);
        attempt->reply->abort();
        attempt->reply->deleteLater();
    }
    if (attempt->process && attempt->process->state() != QProcess::NotRunning) {
        // A tar that still writes would put files back into the folder removed below.
        attempt->process->kill();
        attempt->process->waitForFinished(5'000);
    }
    attempt->archive.reset();
    if (!attempt->work.isEmpty())
        removeTree(attempt->work);
    // Cleared before the failure callback, which may therefore start a new install directly. The
    // callback comes last, when the files of this attempt have been removed.
    installing_ = false;
    if (error && attempt->failed)
        attempt->failed(*error);
}

// Deletes a file, link or folder tree. A link is removed itself and not followed, so nothing
// outside the tree is touched. Folders are made accessible from the top down, because a folder
// must be readable before its subfolders can be found; removeRecursively() then deletes
// everything, and its result is the one that counts. A path that does not exist gives true.
bool AppSelfInstaller::removeTree(const QString& path)
{
    const QFileInfo top(path);
    if (top.isSymLink() || !top.isDir())
        return QFile::remove(path) || !top.exists();
    // A folder the archive made read-only (or unreadable) keeps its entries until it is opened again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir folder(path);
    for (const QFileInfo& entry :
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir() && !entry.isSymLink())
            removeTree(entry.filePath());
    }
    return QDir(path).removeRecursively();
}

QNetworkReply* AppSelfInstaller::get(const QUrl& url)
{
    QNetworkRequest request(url);
    // A limit on silence, not on the whole download: Qt aborts the request when no bytes move for
    // this long, so a slow but steady download goes on.
    request.setTransferTimeout(int(services_.stallLimit.count()));
    if (services_.tls)
        request.setSslConfiguration(*services_.tls);
    // Redirects are followed only where they stay as safe (https to https).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return network_->get(request);
}

void AppSelfInstaller::download()
{
    report(u"Downloading…"_s);
    const QString work = QDir(services_.temporaryFolder)
                             .filePath(QString::fromLatin1(workPrefix)
                                 + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Private from the start: nobody else may put or swap files in the folder the script moves from.
    if (!QDir().mkdir(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        fail({ std::nullopt,
            u"The folder for the update couldn't be made in "_s + services_.temporaryFolder + u"."_s });
        return;
    }
    // Recorded only after mkdir succeeded, so end() deletes no folder that this attempt did not
    // make.
    attempt_->work = work;
    attempt_->archive = std::make_unique<QFile>(QDir(work).filePath(u"update.tar.gz"_s));
    if (!attempt_->archive->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail({ std::nullopt, attempt_->archive->errorString() });
        return;
    }
    QNetworkReply* reply = get(attempt_->url);
    attempt_->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!attempt_ || attempt_->reply != reply)
            return;
        // Asks for at most one byte more than the limit allows. With a limit of 100 and 90 bytes
        // received it reads up to 11; a count of 101 proves the archive too large without taking
        // in the rest.
        const QByteArray chunk = reply->read(services_.downloadLimit + 1 - attempt_->received);
        attempt_->received += chunk.size();
        if (attempt_->received > services_.downloadLimit) {
            failWith(Failure::badDownload);
            return;
        }
        // Hashed as it arrives, in the same order as it is written, so verifyDownload() has the
        // digest without reading the file again.
        attempt_->hash.addData(chunk);
        if (attempt_->archive->write(chunk) != chunk.size())
            fail({ std::nullopt, attempt_->archive->errorString() });
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (!attempt_ || attempt_->reply != reply)
            return;
        // The reply is done, so end() must not abort it, and the signature request will take this
        // place.
        attempt_->reply = nullptr;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status code no HTTP answer arrived, for example because the host was not found
        // or the connection was refused. Such errors keep the transport's own text, while a wrong
        // status gets the general download message.
        if (!code.isValid()) {
            failUnanswered(reply);
            return;
        }
        if (code.toInt() != 200 || reply->error() != QNetworkReply::NoError) {
            failWith(Failure::badDownload);
            return;
        }
        // Bytes can still be buffered when finished arrives. They go through the same limit, hash
        // and file as the earlier chunks, or the digest and the archive would lack their end.
        const QByteArray rest = reply->read(services_.downloadLimit + 1 - attempt_->received);
        attempt_->received += rest.size();
        attempt_->hash.addData(rest);
        if (attempt_->received > services_.downloadLimit || attempt_->archive->write(rest) != rest.size()
            || !attempt_->archive->flush()) {
            failWith(Failure::badDownload);
            return;
        }
        // Closed before the next steps, since the signature check and tar open the file again by
        // its name.
        attempt_->archive->close();
        fetchSignature();
    });
}

void AppSelfInstaller::failUnanswered(QNetworkReply* reply)
{
    if (reply->error() == stalled())
        failWith(Failure::badDownload);
    else
        fail({ std::nullopt, reply->errorString() }); // no answer of the server's: the transport's sentence
}

// Still part of the download: the detached signature, kept for the check that follows.
void AppSelfInstaller::fetchSignature()
{
    QUrl url = attempt_->url;
    // Only the path gets the suffix, so "/a/update.tar.gz?x=1" becomes "/a/update.tar.gz.sig?x=1"
    // with its query unchanged.
    url.setPath(url.path() + u".sig"_s);
    QNetworkReply* reply = get(url);
    attempt_->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Nothing is read before the reply finishes, so bytesAvailable() is the whole amount
        // received so far, and an oversized answer is stopped early.
        if (attempt_ && attempt_->reply == reply && reply->bytesAvailable() > signatureLimit)
            failWith(Failure::signatureInvalid);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (!attempt_ || attempt_->reply != reply)
            return;
        attempt_->reply = nullptr;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) {
            failUnanswered(reply);
            return;
        }
        // A stall after the headers has a status code but is still a failed transfer. Without this
        // case it would pass as a missing signature and be reported as an invalid one.
        if (reply->error() == stalled()) {
            failWith(Failure::badDownload);
            return;
        }
        // Any other answer is no signature, which the check that follows refuses.
        if (code.toInt() == 200 && reply->error() == QNetworkReply::NoError)
            attempt_->signature = reply->read(signatureLimit + 1);
        verifyDownload();
    });
}

void AppSelfInstaller::verifyDownload()
{
    report(u"Verifying download…"_s);
    // The checksum is optional and compared only when the caller gave one, in either letter case.
    // The signature check below has no such exception: a missing signature ends the attempt.
    if (!attempt_->sha256.isEmpty()) {
        const QString actual = QString::fromLatin1(attempt_->hash.result().toHex());
        if (attempt_->sha256.compare(actual, Qt::CaseInsensitive) != 0) {
            failWith(Failure::checksumMismatch);
            return;
        }
    }
    if (!signatureIsValid()) {
        failWith(Failure::signatureInvalid);
        return;
    }
    unpack();
}

void AppSelfInstaller::run(
    const QString& program, const QStringList& arguments, std::function<void(int, const QByteArray&)> done)
{
    // Captured by number, not by pointer, because the attempt may be destroyed while the process
    // still runs.
    const quint64 id = attempt_->id;
    attempt_->process = runCollecting(
        this, program, arguments, [this, id, done = std::move(done)](int code, const QByteArray& output) {
            // A process of an attempt that has ended (failed, cancelled) has nothing left to say.
            if (isCurrent(id))
                done(code, output);
        });
}

void AppSelfInstaller::unpack()
{
    report(u"Unpacking…"_s);
    const QString archive = attempt_->archive->fileName();
    // Escape quoting prints a line break inside a name as \n, so each entry stays on one line.
    // Numeric owners contain no spaces, which the pattern for the verbose lines relies on.
    const QStringList common { u"--quoting-style=escape"_s, u"--numeric-owner"_s, u"-z"_s, u"-f"_s, archive };
    // Lists the archive twice before anything is written: names alone, then the verbose form. The
    // plain names show where a name ends in a verbose line, which the line alone cannot tell when
    // a name itself contains " -> ".
    run(services_.tar, QStringList { u"-t"_s } + common,
        [this, archive, common](int code, const QByteArray& names) {
            if (code != 0) {
                failWith(Failure::badDownload);
                return;
            }
            run(services_.tar, QStringList { u"-t"_s, u"-v"_s } + common,
                [this, names](int verboseCode, const QByteArray& verbose) {
                    if (verboseCode != 0) {
                        failWith(Failure::badDownload);
                        return;
                    }
                    listed(names, verbose);
                });
        });
}

namespace {

// "<mode> <owner>/<group> <size> <date> <time> " and then the name, as GNU tar prints it in the C locale.
QString verboseHead()
{
    return u"^(\\S)\\S*\\s+\\S+\\s+(\\S+)\\s+\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}(?::\\d{2})? "_s;
}

} // namespace

// Adds up the stated sizes plus a fixed overhead per entry, so that many empty files also count.
// Entries of 512 and 100 bytes give 612 plus twice the overhead. A line that cannot be read yields
// the largest qint64, which the caller's limit check then compares like any other size.
qint64 AppSelfInstaller::unpackedSize(const QStringList& verbose)
{
    static const QRegularExpression head(verboseHead());
    qint64 total = 0;
    for (const QString& line : verbose) {
        const QRegularExpressionMatch match = head.match(line);
        bool ok = false;
        const qint64 size = match.hasMatch() ? match.captured(2).toLongLong(&ok) : 0;
        // Comparing with half the range minus the total avoids an overflow in the addition itself:
        // the sum stays at or below half the maximum before the overhead is added.
        if (!ok || size < 0 || size > std::numeric_limits<qint64>::max() / 2 - total)
            return std::numeric_limits<qint64>::max();
        total += size + entryOverhead;
    }
    return total;
}

// Checks the two listings against each other, entry by entry, and refuses the whole archive at the
// first mismatch. Both must have the same number of lines, and an empty archive is refused. Only
// plain files, folders, symbolic links and hard links pass.
bool AppSelfInstaller::entriesAreSafe(const QStringList& names, const QStringList& verbose)
{
    if (names.size() != verbose.size() || names.isEmpty())
        return false;
    // "<mode> <owner>/<group> <size> <date> <time> " and then the name, as GNU tar prints it in the C locale.
    static const QRegularExpression head(verboseHead());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QRegularExpressionMatch match = head.match(verbose[i]);
        if (!match.hasMatch() || !isPlainComponentPath(name))
            return false;
        // What follows the date and time: the name, and for links the target. For a link named
        // "a/x" the rest could be "a/x -> b"; after the name and the arrow are cut off, "b" is
        // checked as the target.
        const QString rest = verbose[i].mid(match.capturedEnd());
        const QChar type = match.captured(1).front();
        if (type == u'-' || type == u'd') {
            if (rest != name)
                return false;
        } else if (type == u'l' || type == u'h') {
            const QString arrow = type == u'l' ? u" -> "_s : u" link to "_s;
            if (!rest.startsWith(name + arrow))
                return false;
            // A link may only point further down: no absolute target and no "..", so it cannot leave.
            if (!isPlainComponentPath(rest.mid(name.size() + arrow.size())))
                return false;
        } else {
            return false; // devices, pipes and the rest
        }
    }
    return true;
}

void AppSelfInstaller::listed(const QByteArray& names, const QByteArray& verbose)
{
    const auto lines = [](const QByteArray& text) {
        // The output ends with a line break, so splitting "a\nb\n" gives "a", "b" and an empty
        // string. Only that last one is dropped; an empty line elsewhere stays and is refused by
        // the path check.
        QStringList list = QString::fromUtf8(text).split(u'\n');
        if (!list.isEmpty() && list.back().isEmpty())
            list.removeLast();
        return list;
    };
    const QStringList entries = lines(verbose);
    if (!entriesAreSafe(lines(names), entries)) {
        failWith(Failure::badDownload);
        return;
    }
    // Sizes as the archive states them; tar writes no more than that for plain files and folders.
    const qint64 needed = unpackedSize(entries);
    const QStorageInfo volume(attempt_->work);
    // The fixed limit applies in any case; the free space counts only when the volume can be
    // queried. Both are checked before tar writes its first file.
    if (needed > services_.unpackLimit || (volume.isValid() && needed > volume.bytesAvailable())) {
        failWith(Failure::badDownload);
        return;
    }
    const QString unpacked = QDir(attempt_->work).filePath(u"unpacked"_s);
    if (!QDir().mkdir(unpacked)) {
        fail({ std::nullopt, u"The update couldn't be unpacked in "_s + attempt_->work + u"."_s });
        return;
    }
    // Unpacks into a new folder inside the work folder, so whatever tar leaves behind after a
    // failure is deleted with it. The files belong to the current user and not to the owner named
    // in the archive.
    run(services_.tar,
        { u"-x"_s, u"-z"_s, u"--no-same-owner"_s, u"--no-overwrite-dir"_s, u"-f"_s,
            attempt_->archive->fileName(), u"-C"_s, unpacked },
        [this](int code, const QByteArray&) {
            if (code != 0) {
                failWith(Failure::badDownload);
                return;
            }
            extracted();
        });
}

// Looks one level down for the first folder, by name, that holds both the program as a regular
// file and a BUILD file. Linked folders are skipped, and so is a program that is itself a link.
std::optional<QString> AppSelfInstaller::findTree(const QString& unpacked)
{
    const QDir top(unpacked);
    for (const QString& entry :
        top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QDir tree(top.filePath(entry));
        const QFileInfo program(tree.filePath(u"bin/"_s + programName()));
        const QFileInfo build(tree.filePath(u"BUILD"_s));
        if (program.isFile() && !program.isSymLink() && build.isFile())
            return tree.absolutePath();
    }
    return std::nullopt;
}

void AppSelfInstaller::extracted()
{
    const std::optional<QString> tree = findTree(QDir(attempt_->work).filePath(u"unpacked"_s));
    if (!tree) {
        failWith(Failure::appNotFound);
        return;
    }
    attempt_->tree = *tree;
    handOver();
}

// Checks an Ed25519 signature over the whole message. The sizes are fixed by the scheme: 32 bytes
// of key and 64 of signature. An empty message may come with a null pointer; a longer one may not.
bool AppSelfInstaller::verifySignature(
    const QByteArray& publicKey, const uchar* message, qint64 size, const QByteArray& signature)
{
    if (publicKey.size() != 32 || signature.size() != 64 || (!message && size > 0))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(publicKey.constData()), publicKey.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL refuses a
    // separate digest for it.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    // Success is exactly 1. OpenSSL may return 0 or a negative value on failure, so a plain truth
    // test would accept an error.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               signature.size(), size > 0 ? message : &empty, size_t(size))
        == 1;
}

bool AppSelfInstaller::signatureIsValid() const
{
    const std::optional<QByteArray> key = publicKey();
    if (!key || !attempt_->signature)
        return false;
    QFile archive(attempt_->archive->fileName());
    if (!archive.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 signs the message whole; the archive is mapped, not read into memory.
    const qint64 size = archive.size();
    // An empty file cannot be mapped, so null is expected for size 0, while for a larger file it
    // means that mapping failed and the check is refused.
    uchar* bytes = size > 0 ? archive.map(0, size) : nullptr;
    const bool valid = (size == 0 || bytes) && verifySignature(*key, bytes, size, *attempt_->signature);
    if (bytes)
        archive.unmap(bytes);
    return valid;
}

// Makes one literal shell word. Inside single quotes only the quote itself is special, so it
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString AppSelfInstaller::shellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

// Builds the script that outlives this process. It waits until the process is gone, then takes a
// lock by making a folder, which succeeds for one script at a time; after more than 300 tries the
// old lock is removed. The exit trap is set only once the lock is held, so an earlier exit leaves
// another script's lock alone. An installed BUILD equal to or above the new one, such as 42
// against 42, skips the swap and only restarts. Otherwise the old folder is moved aside and moved
// back if the new one cannot take its place.
QString AppSelfInstaller::swapScript(qint64 processID, const QString& installedPath, const QString& newPath,
    const QString& workPath, const QString& pause)
{
    QStringList lines {
        u"#!/bin/sh"_s,
        u"# Replaces the install folder with the unpacked update once the program has ended."_s,
        u"# The paths are literal words: nothing in them is meant to expand."_s,
        u"# shellcheck disable=SC2016"_s,
        u"pid="_s + QString::number(processID),
        u"installed="_s + shellQuote(installedPath),
        u"new="_s + shellQuote(newPath),
        u"work="_s + shellQuote(workPath),
        u"unlock() {"_s,
        u"    /bin/rm -rf \"$installed.installing\""_s,
        u"}"_s,
        u"restart() {"_s,
        u"    /usr/bin/setsid -f \"$installed/bin/tavren-terminal\" </dev/null >/dev/null 2>&1"_s,
        u"}"_s,
        u"while /bin/kill -0 \"$pid\" 2>/dev/null; do"_s,
        u"    "_s + pause,
        u"done"_s,
        u"count=0"_s,
        u"until /bin/mkdir \"$installed.installing\" 2>/dev/null; do"_s,
        u"    # No lock there and none can be made: the folder is gone or closed, and waiting cannot help."_s,
        u"    if [ ! -d \"$installed.installing\" ]; then"_s,
        u"        /bin/mkdir \"$installed.installing\" 2>/dev/null && break"_s,
        u"        [ -d \"$installed.installing\" ] || exit 1"_s,
        u"    fi"_s,
        u"    count=$((count + 1))"_s,
        u"    if [ \"$count\" -gt 300 ]; then"_s,
        u"        /bin/rm -rf \"$installed.installing\""_s,
        u"    fi"_s,
        u"    "_s + pause,
        u"done"_s,
        u"trap unlock EXIT"_s,
        u"current=$(/bin/cat \"$installed/BUILD\" 2>/dev/null) || current=0"_s,
        u"next=$(/bin/cat \"$new/BUILD\" 2>/dev/null) || next=0"_s,
        u"if [ \"$current\" -ge \"$next\" ] 2>/dev/null; then"_s,
        u"    /bin/rm -rf \"$work\""_s,
        u"    restart"_s,
        u"    exit 0"_s,
        u"fi"_s,
        u"/bin/rm -rf \"$installed.old\""_s,
        u"/bin/mv \"$installed\" \"$installed.old\" || exit 1"_s,
        u"if /bin/mv \"$new\" \"$installed\"; then"_s,
        u"    /bin/rm -rf \"$installed.old\""_s,
        u"else"_s,
        u"    /bin/mv \"$installed.old\" \"$installed\""_s,
        u"fi"_s,
        u"restart"_s,
        u"/bin/rm -rf \"$work\""_s,
    };
    return lines.join(u'\n') + u'\n';
}

void AppSelfInstaller::handOver()
{
    report(u"Installing…"_s);
    const QString scriptPath = QDir(attempt_->work).filePath(u"install.sh"_s);
    // Made absolute because the script uses the path later, on its own, and must not depend on a
    // working directory.
    const QString installed = QFileInfo(services_.installRoot).absoluteFilePath();
    QSaveFile script(scriptPath);
    const QByteArray text
        = QFile::encodeName(swapScript(services_.processID, installed, attempt_->tree, attempt_->work));
    // QSaveFile puts the script under its final name only at commit(), so the shell gets either
    // the complete text or no file.
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size() || !script.commit()) {
        fail({ std::nullopt, script.errorString() });
        return;
    }
    if (!QFile::setPermissions(scriptPath,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
        fail({ std::nullopt, u"The install script couldn't be made executable."_s });
        return;
    }
    // Started detached so that it survives this process, whose end it waits for. From here on the
    // script owns the work folder and deletes it when it is done.
    if (!QProcess::startDetached(services_.shell, { scriptPath })) {
        fail({ std::nullopt, u"The install script couldn't be started."_s });
        return;
    }
    report(u"Relaunching…"_s);
    // Reset directly and not through end(), which would delete the work folder with the script and
    // the new tree still in it.
    attempt_.reset();
    // Still installing: the script owns the rest, and this process only has to end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs from the event loop after the current callback has returned, so the program
            // does not begin to quit inside the installer's own call chain.
            if (services_.exitSequence)
                services_.exitSequence();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
