/*
 * Gives update tests an HTTPS server process and a throwaway install tree, both driven by the
 * tools at the top, which run programs and read or write files. A test makes an InstallPrefix
 * first, puts archives or feeds into its `archives` folder, starts an ArchiveServer on that
 * folder, and hands services() together with the server's tls() to an installer. The installer
 * works on pointers into the prefix, so the prefix has to outlive it. Event-driven conditions are
 * awaited with processUntil, effects of other processes with waitFor.
 */
#pragma once

// The peers of the self-installer's and the update windows' tests: an HTTPS server of archives and
// signatures (archive_server.py) with a certificate of the test's CA, and a private install prefix whose
// path holds every character a shell could misread, with archives made by scripts/make-update-archive.
#include "updates/AppSelfInstaller.h"

#include "platform/Defaults.h"

#include "DebianPython.h"
#include "EndsWithTest.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace tavren::testing {

// An exit code of -1 with empty output means that the tool did not start or crashed; a tool that
// ended normally brings its own code.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for the tool however long a busy machine takes; ctest's own limit ends a hang.
inline ToolRun runTool(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // Ends the tool's standard input, so one that reads it sees the end of file instead of waiting
    // forever.
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// False when the file cannot be opened, is written short or refuses its permissions. An existing
// file is replaced, and without `permissions` its mode is left alone.
inline bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !permissions || QFile::setPermissions(path, permissions);
}

// A missing or unreadable file gives the same empty bytes as an empty one, so callers cannot tell
// these apart.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until `condition` holds, without a clock of its own.
template <typename Condition> void processUntil(Condition condition)
{
    // The condition is tested before events run, so one that holds already returns at once. One
    // that never holds loops until the test is ended from outside.
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Waits for something another process does (the swap script), looking every 20 ms.
template <typename Condition> void waitFor(Condition condition)
{
    // This thread's events are not run here, so a condition that depends on a Qt signal or timer
    // of this thread would never come true; processUntil is for those.
    while (!condition())
        QThread::msleep(20);
}

// Owns the server process for the object's lifetime. Its standard output carries first the port
// line and then one JSON line per event, which paths() reads; its standard input carries the
// release command.
class ArchiveServer {
public:
    ArchiveServer(const QString& folder, const QJsonObject& script)
    {
        // Static, so the authority and the leaf are made once and shared by the servers of one
        // test program. If either is missing, the constructor returns early and isRunning() stays
        // false.
        static TestCertificates certificates;
        static const std::optional<CertificateFiles> authority = certificates.authority();
        static const std::optional<CertificateFiles> leaf
            = certificates.signedLeaf("archives", { "127.0.0.1" });
        if (!authority || !leaf)
            return;
        tls_ = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities, so a client using tls() accepts the test's CA and not
        // the system's.
        tls_.setCaCertificates({ authority->load() });
        endsWithTest(process_);
        process_.start(debianPython(),
            { TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/updates/archive_server.py", leaf->certificate,
                leaf->key, folder, QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact)) });
        // Blocks until a whole first line has come or the process has ended; a single read may
        // bring only part of the line.
        while (!output_.contains('\n') && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(200);
            output_ += process_.readAllStandardOutput();
        }
        const qsizetype end = output_.indexOf('\n');
        if (end < 0 || !output_.startsWith("port "))
            return;
        // For "port 43121\n" `end` is 10, so five characters from position 5 give 43121. The line
        // is then cut off, and what follows it stays for paths().
        port_ = output_.mid(5, end - 5).toInt();
        output_.remove(0, end + 1);
    }
    ~ArchiveServer()
    {
        // The end of its input is the server's cue to finish; it is killed only if it is still
        // there after ten seconds.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(2'000);
        }
    }

    bool isRunning() const { return port_ > 0; }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    const QSslConfiguration& tls() const { return tls_; }
    // Lets the answers of the script's "held" paths go.
    void release()
    {
        process_.write("release\n");
        process_.waitForBytesWritten(-1);
    }
    // The requests seen since the start, in order and with repeats, because `output_` is never
    // emptied. A last line that has come only in part does not parse, adds nothing, and is picked
    // up whole by a later call.
    QStringList paths()
    {
        // Takes in what the pipe holds now without waiting, and without needing the event loop.
        while (process_.waitForReadyRead(0)) { }
        output_ += process_.readAllStandardOutput();
        QStringList found;
        for (const QByteArray& line : output_.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("path"))
                found.append(object.value("path").toString());
        }
        return found;
    }

private:
    QSslConfiguration tls_;
    QProcess process_;
    QByteArray output_;
    int port_ = 0;
};

// A self-contained install of build `build` under a hostile path, the keys, and a stand-in for the running
// program (a process whose end the swap script waits for).  Every program the trees hold notes its build
// in `startedLog` when it starts.
class InstallPrefix {
public:
    explicit InstallPrefix(qint64 build)
    {
        base = dir.filePath(QStringLiteral("pre fix 'q' \"d\" $HOME `x`\nline"));
        root = base + "/opt/tavren-terminal";
        temporary = base + "/tmp";
        archives = base + "/archives";
        // Has to be set before makeTree() runs, which writes this path into the program's script.
        startedLog = base + "/started";
        EXPECT_TRUE(QDir().mkpath(temporary) && QDir().mkpath(archives));
        EXPECT_TRUE(makeTree(root, build));
        key = makeKey("key.pem");
        otherKey = makeKey("other.pem");
        defaults.setValue(AppSelfInstaller::publicKeyKey, publicKeyBase64(key));
        standIn.start("/bin/sleep", { "infinity" });
        standIn.waitForStarted(-1);
    }
    ~InstallPrefix()
    {
        standIn.kill();
        standIn.waitForFinished(-1);
    }

    bool makeTree(const QString& tree, qint64 build)
    {
        const QString program = tree + "/bin/tavren-terminal";
        const QByteArray standIn = "#!/bin/sh\necho " + QByteArray::number(build) + " >>"
            + QFile::encodeName(AppSelfInstaller::shellQuote(startedLog)) + "\n";
        return QDir().mkpath(tree + "/bin") && QDir().mkpath(tree + "/share/tavren")
            && writeFile(tree + "/BUILD", QByteArray::number(build) + "\n")
            && writeFile(tree + "/share/tavren/data", "data of " + QByteArray::number(build))
            && writeFile(program, standIn,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }

    QString makeKey(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(runTool("openssl", { "genpkey", "-algorithm", "ed25519", "-out", path }).exitCode, 0);
        return path;
    }

    static QString publicKeyBase64(const QString& keyPath)
    {
        const ToolRun der = runTool("openssl", { "pkey", "-in", keyPath, "-pubout", "-outform", "DER" });
        // The DER form of an Ed25519 public key is a fixed header followed by the raw key, so its
        // last 32 bytes are the key itself.
        return QString::fromLatin1(der.out.right(32).toBase64());
    }

    // The archive of a tree of `build`, signed with `signer`, into `archives`: its file name.
    QString makeArchive(qint64 build, const QString& signer)
    {
        const QString tree = dir.filePath("tree-" + QString::number(build));
        EXPECT_TRUE(makeTree(tree, build));
        const ToolRun made
            = runTool(TAVREN_SOURCE_DIR "/scripts/make-update-archive", { tree, signer, archives });
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return "tavren-terminal-" + QString::number(build) + ".tar.gz";
    }

    QString sha256Of(const QString& archive) const
    {
        return QString::fromLatin1(readFile(archives + "/" + archive + ".sha256")).trimmed();
    }

    AppSelfInstaller::Services services(const QSslConfiguration& tls)
    {
        AppSelfInstaller::Services services;
        services.defaults = &defaults;
        services.programPath = root + "/bin/tavren-terminal";
        services.installRoot = root;
        services.temporaryFolder = temporary;
        services.processID = standIn.processId();
        services.tls = tls;
        // Counts instead of quitting, so a test can see that the installer asked the program to
        // end. The lambda holds `this`, so the prefix must stay where it is.
        services.exitSequence = [this] { ++exits; };
        return services;
    }

    QStringList started() const
    {
        return QString::fromLatin1(readFile(startedLog)).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString base;
    QString root;
    QString temporary;
    QString archives;
    QString startedLog;
    QString key;
    QString otherKey;
    // Its initializer uses `dir`, which therefore has to be declared above it; members are made in
    // the order of declaration.
    Defaults defaults { dir.filePath("tavren-terminal.conf") };
    QProcess standIn;
    int exits = 0;
};

} // namespace tavren::testing
