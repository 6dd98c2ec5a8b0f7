#pragma once

#include "updates/UpdateChecker.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QProcess;

namespace tavren {

class Defaults;

// Replaces a self-contained install (~/.local/opt/tavren-terminal: bin/ with the programs, share/ and a
// BUILD file holding the build number) with a downloaded update, then restarts it.  The archive is a
// tar.gz with one top-level folder; it is trusted only through a detached Ed25519 signature (the address +
// ".sig") checked against the key in "updatePublicKey", whatever feed named it.  The signature is checked
// over the downloaded bytes before tar sees them, so nothing unsigned is ever unpacked; a failed attempt
// removes its work folder.  A swap script outlives the program: it waits for this process to end, moves
// the new tree in place (the old one aside to ".old" and back if the move fails) and starts the program
// again.  Main thread only.
class AppSelfInstaller : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        notInstallable,
        badDownload,
        checksumMismatch,
        appNotFound,
        signatureInvalid,
        teamMismatch,
        alreadyInstalling
    };
    static QString describe(Failure failure);

    // A failure of the installer's own, or the sentence of a platform error (a transport or file error).
    struct Error {
        std::optional<Failure> failure;
        QString message;
        QString description() const { return failure ? describe(*failure) : message; }
    };

    static constexpr const char* publicKeyKey = "updatePublicKey";
    static constexpr qint64 downloadLimit = qint64(1) << 30;
    static constexpr qint64 signatureLimit = 4096;
    // What unpacking may write: the entries' sizes, plus a block for each entry.
    static constexpr qint64 unpackLimit = qint64(2) << 30;
    static constexpr qint64 entryOverhead = 4096;
    // A download that gets no byte for this long has stalled: the update check's own transfer limit.
    static constexpr std::chrono::milliseconds stallLimit = UpdateChecker::transferLimit;
    static constexpr const char* workPrefix = "tavren-update-";

    struct Services {
        Defaults* defaults = nullptr;
        // The running program, and the install folder it must be the bin/tavren-terminal of.
        QString programPath;
        QString installRoot;
        QString temporaryFolder;
        qint64 processID = 0;
        // TLS settings for the downloads: the system's trust, or a test's own CA.
        std::optional<QSslConfiguration> tls;
        // Ends the program the normal way once the swap script runs; the script waits for the end.
        std::function<void()> exitSequence;
        // The largest archive taken; more is a bad download.
        qint64 downloadLimit = AppSelfInstaller::downloadLimit;
        qint64 unpackLimit = AppSelfInstaller::unpackLimit;
        std::chrono::milliseconds stallLimit = AppSelfInstaller::stallLimit;
        QString shell = QStringLiteral("/bin/sh");
        QString tar = QStringLiteral("tar");
    };

    explicit AppSelfInstaller(Services services, QObject* parent = nullptr);
    ~AppSelfInstaller() override;

    // The process's installer: ~/.local/opt/tavren-terminal, the standard settings, this process.
    static AppSelfInstaller& shared();
    static QString standardInstallRoot();

    void setExitSequence(std::function<void()> exitSequence)
    {
        services_.exitSequence = std::move(exitSequence);
    }

    // The program runs from the install folder, the folder can be replaced, and a key is configured.
    bool canInstall() const;
    bool isInstalling() const { return installing_; }
    // The 32 bytes of the configured key, or nothing.
    std::optional<QByteArray> publicKey() const;

    using Status = std::function<void(const QString&)>;
    using Failed = std::function<void(const Error&)>;
    // Reports each step through `status` ("Downloading…" to "Relaunching…"); `failed` is called once on a
    // failure, after which a new attempt may start.  On success nothing returns: the program ends.
    void install(const QUrl& archive, const std::optional<QString>& sha256, Status status, Failed failed);
    // Ends the attempt under way, before the hand-over, as a failure would but without calling `failed`;
    // false when there is none to end (nothing started, or the script already has it).
    bool cancel();

    // The swap script for /bin/sh; every path is one single-quoted word.  `pause` runs between two looks at
    // the process and the lock; 300 pauses break a lock left behind.
    static QString swapScript(qint64 processID, const QString& installedPath, const QString& newPath,
        const QString& workPath, const QString& pause = QStringLiteral("/bin/sleep 0.2"));
    static QString shellQuote(const QString& text);
    // Checks the verbose listing of GNU tar (--quoting-style=escape) line by line against the plain one:
    // only files, folders and links that stay inside the tree.  False for anything else.
    static bool entriesAreSafe(const QStringList& names, const QStringList& verbose);
    // What unpacking the entries of a safe verbose listing writes: their sizes and a block each.
    static qint64 unpackedSize(const QStringList& verbose);
    // Removes a folder whatever modes an archive gave what is in it.
    static bool removeTree(const QString& path);
    static bool verifySignature(
        const QByteArray& publicKey, const uchar* message, qint64 size, const QByteArray& signature);
    // The first folder at the top of `unpacked` that holds bin/tavren-terminal and BUILD.
    static std::optional<QString> findTree(const QString& unpacked);

private:
    struct Attempt;
    void end(const std::optional<Error>& error);
    void fail(const Error& error) { end(error); }
    void failWith(Failure failure) { fail({ failure, {} }); }
    bool isCurrent(quint64 id) const;
    void report(const QString& text);
    void download();
    void fetchSignature();
    // The failure of a request that got no answer: a stall is a bad download, else the transport's sentence.
    void failUnanswered(QNetworkReply* reply);
    void verifyDownload();
    bool signatureIsValid() const;
    void unpack();
    void listed(const QByteArray& names, const QByteArray& verbose);
    void extracted();
    void handOver();
    void run(const QString& program, const QStringList& arguments,
        std::function<void(int, const QByteArray&)> done);
    QNetworkReply* get(const QUrl& url);

    Services services_;
    QNetworkAccessManager* network_;
    bool installing_ = false;
    quint64 attempts_ = 0;
    std::unique_ptr<Attempt> attempt_;
};

} // namespace tavren
