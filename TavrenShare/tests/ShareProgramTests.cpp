// The real tavren-share, end to end: under tests/peers/with-keyring.sh (a private bus, keyring, home and
// XDG folders), on a private Xvfb display driven by xdotool, against the share-mode board and the HTTPS
// upload server; and started through its desktop entry by gio.
#include "SharePeers.h"
#include "TestCertificates.h"

#include "share/ShareTarget.h"

#include "favorites/ShareBoard.h"
#include "platform/LibsecretStore.h"
#include "platform/SharedSuite.h"

#include "EndsWithTest.h"
#include "PrivateXvfb.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

namespace tavren {
namespace {

using test::ShareBoardProcess;
using test::UploadServerProcess;
using test::waitUntil;

// The built program's path, from a build macro: tests start it directly, write it into a desktop
// entry and compare it with running processes.
const QString shareProgram = TAVREN_SHARE_PROGRAM;

// Text that is not a JSON object gives an empty object without an error, so a typo in a literal
// shows up only in a later comparison or in the board's answers.
QJsonObject jsonObjectFrom(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// An unreadable file gives an empty array, which can never equal a real digest of 64 hex digits.
QByteArray sha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// ASSERT_TRUE leaves only this helper, so after a failed open the test is marked failed but the
// caller runs on. The file closes on return, so a program started next reads all the bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// True only for a tool that started, ended by itself within two minutes and returned 0; a crash or
// a timeout counts as failure.
bool runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10'000))
        return false;
    process.write(input);
    // The end of input lets a tool that reads standard input to its end, such as secret-tool, go
    // on instead of waiting until the timeout.
    process.closeWriteChannel();
    return process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The secret goes through standard input, so it is not in the argument list. The other arguments
// after the label are attribute pairs, and xdg:schema is the one under which libsecret matches
// items of a schema.
bool storeLogin(const QString& service, const QString& account, const QByteArray& secret)
{
    return runTool("secret-tool",
        { "store", "--label=" + service, "xdg:schema", LibsecretStore::schemaName, "service", service,
            "account", account },
        secret);
}

// Every file below `folder`.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Names that begin with a dot count too, but folders do not, so an empty folder left behind is
    // not reported. The iteration order is not fixed; a caller that compares several names must
    // sort them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// tavren-share on a private X display, with a private temporary folder.
class ShareProgramRun {
public:
    ~ShareProgramRun()
    {
        // The program is ended before the server, so it does not lose its display while still
        // running.
        for (QProcess* process : { &program_, &server_ }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // The server must have named its display before the program can be given one. Returns false if
    // the server prints no line within the bound or the program does not start.
    bool start(const QStringList& arguments)
    {
        tavren::startPrivateXvfb(server_, "800x700x24");
        if (!waitUntil([&] { return server_.canReadLine(); }, test::startBound))
            return false;
        // The server's first output line is used as the display number, so "99" becomes ":99".
        display_ = ":" + QString::fromLatin1(server_.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // The program's temporary files land in this run's own folder, so whatever filesBelow()
        // finds there comes from this run.
        environment.insert("TMPDIR", temporary_.path());
        program_.setProcessEnvironment(environment);
        tavren::endsWithTest(program_);
        program_.start(shareProgram, arguments);
        return program_.waitForStarted(10'000);
    }

    // Presses the key in the program's window until `done` holds or the program has ended.
    bool pressUntil(const QString& key, const std::function<bool()>& done)
    {
        // Each poll presses the key at most once, after checking `done`, so no key follows once it
        // holds. The result is also true when the program has ended, so callers still check what
        // was reached; false means 90 seconds passed.
        return waitUntil(
            [&] {
                if (done() || program_.state() == QProcess::NotRunning)
                    return true;
                // The anchors demand the exact title. xdotool prints one window id per line and
                // the first is taken; before the window exists the result is empty and the next
                // poll tries again.
                const QString window = xdotool({ "search", "--name", "^Share to Chat$" }).section('\n', 0, 0);
                if (!window.isEmpty()) {
                    // The key goes to whichever window has the focus, so the focus is set first
                    // and --sync waits until it has arrived.
                    xdotool({ "windowfocus", "--sync", window });
                    xdotool({ "key", key });
                }
                return false;
            },
            std::chrono::seconds(90));
    }

    // Waits up to a minute for the end. A program still running or ended by a signal gives -1,
    // which no normal exit code can equal.
    int exitCode()
    {
        if (program_.state() != QProcess::NotRunning && !program_.waitForFinished(60'000))
            return -1;
        return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    }
    // Everything the program wrote to standard error so far.
    QString errors()
    {
        // Reading empties the process's buffer, so the text is gathered here; repeated calls from
        // a wait then keep the earlier messages.
        errors_ += QString::fromUtf8(program_.readAllStandardError());
        return errors_;
    }
    bool isRunning() const { return program_.state() != QProcess::NotRunning; }
    QString temporaryFolder() const { return temporary_.path(); }

private:
    // A failed call gives empty text, which pressUntil() takes as "no window yet".
    QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_);
        tool.setProcessEnvironment(environment);
        tool.start(QStandardPaths::findExecutable("xdotool"), arguments);
        tool.waitForFinished(10'000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Declared first and so destroyed last: the folder is removed only after both processes have
    // ended.
    QTemporaryDir temporary_;
    QProcess server_;
    QProcess program_;
    QString display_;
    QString errors_;
};

class ShareProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so publishBoard() cannot touch
        // the real settings or keyring.
        if (qEnvironmentVariable("TAVREN_TEST_HOME").isEmpty())
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh"; // never the developer's own keyring
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
    }

    // The board "Dune" published with a saved login and "lobby" remembered, so that the sheet opens on it.
    void publishBoard(quint16 port)
    {
        // The fresh id ties the two settings together: the remembered target names the board by
        // it. The port must be that of a board already started.
        const ShareBoard dune { QUuid::createUuid(), "Dune", "127.0.0.1", port, false, "alice" };
        SharedSuite suite(SharedSuite::standardFilePath());
        suite.setValue(ShareBoard::listKey, ShareBoard::encode({ dune }));
        ShareTarget::save(ShareTarget { dune.id, "#lobby" }, suite);
        ASSERT_TRUE(storeLogin(QString("tavren-bbs://127.0.0.1:%1").arg(port), "alice", "pw"));
    }
};

// The steps run in array order, and `replies` holds one answer for each action the client may
// request, such as "targets" or "post".
QJsonArray boardSession(const QJsonObject& replies)
{
    return QJsonArray { QJsonArray { "bytes", QJsonArray { 255, 253, 24, 255, 250, 24, 1, 255, 240 } },
        QJsonArray { "await-ttype" }, QJsonArray { "text", "Dune\r\nTAVREN-SHARE-READY\r\n" },
        QJsonArray { "await-request" }, QJsonArray { "answer", replies }, QJsonArray { "hold" } };
}

// The servers start in order of need: the upload port goes into the board's reply, and the board's
// port into the published settings.
TEST_F(ShareProgram, PostsTheTextAFileAPdfAndAPreparedPicture)
{
    TestCertificates certificates;
    const std::optional<CertificateFiles> uploadFiles
        = certificates.selfSignedLeaf("uploads", { "127.0.0.1" });
    ASSERT_TRUE(uploadFiles);
    UploadServerProcess uploads;
    ASSERT_TRUE(uploads.start(uploadFiles->certificate, uploadFiles->key));
    const QJsonObject targets = jsonObjectFrom(R"({"ok":true,"rooms":[{"room":"lobby"}],"people":["bob"]})");
    // One upload path for each of the three files, in the order they are given on the command
    // line.
    const QJsonObject posted { { "ok", true }, { "https", uploads.port() },
        { "uploads", QJsonArray { "/up/1", "/up/2", "/up/3" } } };
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(boardSession({ { "targets", targets }, { "post", posted } })));
    publishBoard(board.port());

    QTemporaryDir user;
    writeFile(user.filePath("notes.txt"), "plain words\n");
    // The bytes above 127 would change if the file were handled as text, and the digest compared
    // below would show it.
    writeFile(user.filePath("paper.pdf"),
        "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");
    ASSERT_TRUE(runTool("/usr/bin/convert",
        { "-size", "1200x3000", "xc:teal", "-quality", "95", user.filePath("photo.jpg") }));
    const QByteArray photoBefore = sha256Hex(user.filePath("photo.jpg"));

    ShareProgramRun run;
    // The picture is given as a file URL and must be taken as a file, while the web address must
    // end up in the message text.
    ASSERT_TRUE(run.start({ "--text", "look", user.filePath("notes.txt"), user.filePath("paper.pdf"),
        QUrl::fromLocalFile(user.filePath("photo.jpg")).toString(), "https://example.org/" }));
    // The first request asks for the targets and the second posts, so two records mean that the
    // post has reached the board.
    ASSERT_TRUE(run.pressUntil("Return", [&] { return board.values("request").size() >= 2; }))
        << run.errors().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString();

    const QList<QJsonValue> requests = board.values("request");
    ASSERT_EQ(requests.size(), 2);
    // The text and the link are joined by a line break, the remembered "#lobby" is sent as
    // "lobby", and the user name and password come from the stored login.
    EXPECT_EQ(requests[1].toObject(),
        jsonObjectFrom(R"({"action":"post","body":"look\nhttps://example.org/","files":["notes.txt",
            "paper.pdf","photo-shared.jpg"],"room":"lobby","username":"alice","password":"pw"})"));
    // The server's output comes through a pipe and may arrive after the program has ended, so the
    // count is awaited before it is checked exactly.
    ASSERT_TRUE(waitUntil([&] { return uploads.requests().size() >= 3; }));
    const QList<QJsonObject> received = uploads.requests();
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0].value("path"), "/up/1");
    EXPECT_EQ(received[0].value("sha256").toString().toLatin1(), sha256Hex(user.filePath("notes.txt")));
    EXPECT_EQ(received[1].value("filename"), "paper.pdf");
    EXPECT_EQ(received[1].value("sha256").toString().toLatin1(), sha256Hex(user.filePath("paper.pdf")));
    EXPECT_EQ(received[2].value("filename"), "photo-shared.jpg");
    EXPECT_LT(received[2].value("length").toInteger(), QFileInfo(user.filePath("photo.jpg")).size());

    EXPECT_EQ(sha256Hex(user.filePath("photo.jpg")), photoBefore) << "the user's files stay as they were";
    EXPECT_TRUE(QFileInfo::exists(user.filePath("notes.txt")));
    // Checked only after exitCode() has seen the program end, so its clean-up is over.
    EXPECT_EQ(filesBelow(run.temporaryFolder()), QStringList()) << "no copy is left behind";
}

TEST_F(ShareProgram, EscapeCancelsWithOneAndRemovesTheCopies)
{
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(
        boardSession({ { "targets", jsonObjectFrom(R"({"ok":true,"rooms":[{"room":"lobby"}]})") } })));
    publishBoard(board.port());
    QTemporaryDir user;
    writeFile(user.filePath("notes.txt"), "plain words\n");

    ShareProgramRun run;
    ASSERT_TRUE(run.start({ user.filePath("notes.txt"), user.path() }));
    // Escape only once both items were taken: the copy's file appears as soon as its copying starts, and the
    // folder is told only after that copy ended, so an earlier Escape could cancel before the folder's turn.
    const QString folderProblem = "tavren-share: cannot read " + user.path() + ": it is a folder";
    // The second condition ends the wait at once if the program stops early, instead of using up
    // the whole bound.
    ASSERT_TRUE(waitUntil([&] {
        return (!filesBelow(run.temporaryFolder()).isEmpty() && run.errors().contains(folderProblem))
            || !run.isRunning();
    }));
    // The condition never holds, so Escape is repeated and success can only mean that the program
    // ended.
    ASSERT_TRUE(run.pressUntil("Escape", [] { return false; }));
    EXPECT_EQ(run.exitCode(), 1) << run.errors().toStdString();
    EXPECT_TRUE(run.errors().contains(folderProblem));
    EXPECT_EQ(filesBelow(run.temporaryFolder()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(user.filePath("notes.txt")));
}

// A command line it cannot use is told on standard error with exit 2, without needing a display.
TEST(ShareProgramCommandLine, UnknownOptionsAndTooMuchInputExitWithTwo)
{
    struct Case {
        QStringList arguments;
        QByteArray input;
        QString message;
    };
    // The last input is 1048577 bytes, one more than 1 MiB and so the smallest that must be
    // refused.
    const Case cases[] = {
        { { "--bogus" }, {},
            "tavren-share: unknown option --bogus\nusage: tavren-share [--text TEXT] [-] [ITEM…]\n" },
        { { "--text" }, {},
            "tavren-share: --text needs a text\nusage: tavren-share [--text TEXT] [-] [ITEM…]\n" },
        { { "-" }, QByteArray(1024 * 1024 + 1, 'a'),
            "tavren-share: standard input holds more than 1 MiB of text; share it as a file instead\n" },
    };
    for (const Case& c : cases) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display and no platform chosen, a Qt window program would abort at start-up; a
        // normal exit with 2 shows that the command line is judged before that.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(shareProgram, c.arguments);
        ASSERT_TRUE(program.waitForStarted(10'000));
        program.write(c.input);
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(60'000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2) << c.arguments.join(' ').toStdString();
        // The whole output is compared, so an additional warning fails the test too.
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), c.message);
    }
}

// What the file manager's "Open With" does: gio starts the program from the installed desktop entry with
// the chosen files, which the program then copies.
TEST(ShareDesktopLaunch, GioStartsTheProgramWithTheFiles)
{
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "needs gio (libglib2.0-bin)";
    QTemporaryDir folder;
    QFile source(TAVREN_SHARE_DESKTOP_ENTRY);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray entry = source.readAll();
    // An absolute path makes gio start the built program and not one found on PATH; the rest of
    // the Exec line stays as it is installed.
    entry.replace("Exec=tavren-share ", "Exec=" + QFile::encodeName(shareProgram) + " ");
    writeFile(folder.filePath("tavren-share.desktop"), entry);
    // The space shows that a file name reaches the program as one argument.
    writeFile(folder.filePath("two words.txt"), "words");
    writeFile(folder.filePath("b.pdf"), "%PDF-1.4\n");
    // A subfolder of its own keeps the copies apart from the source files, which have the same
    // names.
    QDir(folder.path()).mkdir("tmp");

    QProcess gio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", folder.filePath("tmp"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config")); // no boards: the sheet waits
    gio.setProcessEnvironment(environment);
    gio.start("gio",
        { "launch", folder.filePath("tavren-share.desktop"), folder.filePath("two words.txt"),
            folder.filePath("b.pdf") });
    ASSERT_TRUE(gio.waitForFinished(30'000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();

    QStringList names;
    ASSERT_TRUE(waitUntil([&] {
        // Rebuilt on each poll, so that no file is counted twice, and sorted for the comparison
        // below.
        names.clear();
        for (const QString& file : filesBelow(folder.filePath("tmp")))
            names.append(QFileInfo(file).fileName());
        names.sort();
        return names.size() >= 2;
    })) << names.join(", ").toStdString();
    EXPECT_EQ(names, (QStringList { "b.pdf", "two words.txt" }));

    // The program started by gio is ours: the one whose temporary folder is this test's.
    const QByteArray marker = "TMPDIR=" + QFile::encodeName(folder.filePath("tmp"));
    // The program is not a child of this test, so no QProcess can end it and it is looked up among
    // all processes. Entries that are not numbers, and processes whose environment cannot be read,
    // are passed over.
    for (const QFileInfo& process : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = process.fileName().toInt(&isNumber);
        QFile environ(process.filePath() + "/environ");
        if (!isNumber || !environ.open(QIODevice::ReadOnly))
            continue;
        // The environment is a list parted by null bytes, so the marker must match a whole entry.
        // Other processes may inherit the same TMPDIR, hence the second check on the executable,
        // whose link holds a resolved path.
        if (environ.readAll().split('\0').contains(marker)
            && QFileInfo(process.filePath() + "/exe").symLinkTarget()
                == QFileInfo(shareProgram).canonicalFilePath())
            ::kill(pid, SIGTERM);
    }
}

} // namespace
} // namespace tavren
