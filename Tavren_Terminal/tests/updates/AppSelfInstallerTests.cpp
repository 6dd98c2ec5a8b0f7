#include "updates/AppSelfInstaller.h"

#include "UpdatePeers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <limits>

#include <signal.h>

namespace tavren {
namespace {

using namespace tavren::testing;

// The signature is checked as part of verifying the download, before anything is unpacked.
const QStringList allStatuses { "Downloading…", "Verifying download…", "Unpacking…", "Installing…",
    "Relaunching…" };
// Each status is announced before its step begins, so a failing step leaves its own text last. A
// bad signature stops at the second status, a bad archive at the third.
const QStringList throughVerifying = allStatuses.mid(0, 2);
const QStringList throughUnpacking = allStatuses.mid(0, 3);

struct Outcome {
    QStringList statuses;
    std::optional<AppSelfInstaller::Error> error;
};

// Starts one attempt and runs the event loop until it either fails or asks the program to exit.
// The callbacks refer to locals of this function, so it must not return while the attempt could
// still call them.
Outcome runInstall(
    AppSelfInstaller& installer, InstallPrefix& prefix, const QUrl& url, const std::optional<QString>& sha256)
{
    Outcome outcome;
    bool failed = false;
    // One prefix can see several installs, so the wait looks for a new exit and not for any exit.
    // With a count of 1 from an earlier install, a plain test for more than zero would end at
    // once.
    const int exitsBefore = prefix.exits;
    installer.install(
        url, sha256, [&](const QString& status) { outcome.statuses << status; },
        [&](const AppSelfInstaller::Error& error) {
            outcome.error = error;
            failed = true;
        });
    processUntil([&] { return failed || prefix.exits > exitsBefore; });
    return outcome;
}

// A server entry is the HTTP status and the name of a file in the archives folder. The tests use
// the plain string "hang" instead for a path that gets no answer.
QJsonArray served(int status, const QString& file)
{
    return { status, file };
}

QStringList workFolders(const InstallPrefix& prefix)
{
    // Hidden entries are listed as well, so a leftover whose name starts with a dot also counts as
    // something left behind.
    return QDir(prefix.temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A signature made by the tool the release is signed with.
void sign(const QString& key, const QString& file)
{
    // ASSERT needs a function returning void, and it leaves only this helper: the calling test
    // records the failure and goes on. The signature lands beside the file, under the same name
    // plus ".sig".
    ASSERT_EQ(runTool("openssl",
                  { "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", file, "-out", file + ".sig" })
                  .exitCode,
        0);
}

TEST(AppSelfInstaller, ASignedArchiveReplacesTheInstallOnceTheProgramHasEnded)
{
    InstallPrefix prefix(100);
    const QString archive = prefix.makeArchive(512, prefix.key);
    // The installer is given only the archive's address and asks for the signature at that address
    // plus ".sig", so both paths have to be served.
    ArchiveServer server(prefix.archives,
        { { "/u/" + archive, served(200, archive) },
            { "/u/" + archive + ".sig", served(200, archive + ".sig") } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix.services(server.tls()));
    ASSERT_TRUE(installer.canInstall());

    // The checksum is passed in upper case on purpose: the comparison has to ignore the case of
    // the hex digits.
    const Outcome outcome
        = runInstall(installer, prefix, server.url("/u/" + archive), prefix.sha256Of(archive).toUpper());
    ASSERT_FALSE(outcome.error) << outcome.error->description().toStdString();
    EXPECT_EQ(outcome.statuses, allStatuses);
    EXPECT_EQ(prefix.exits, 1);
    // The attempt still counts as running after the hand-over, because the script has yet to do
    // the swap.
    EXPECT_TRUE(installer.isInstalling());
    // The script waits for the program: while it runs, nothing has moved.
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "100\n");
    EXPECT_TRUE(prefix.started().isEmpty());

    // The script is waiting for this process. Waiting for it here also reaps it; until then its
    // process number would still exist and the script could go on waiting.
    prefix.standIn.kill();
    prefix.standIn.waitForFinished(-1);
    // The script's last steps: the restart, the work folder, the lock.
    waitFor([&] {
        return !prefix.started().isEmpty() && workFolders(prefix).isEmpty()
            && !QFileInfo::exists(prefix.root + ".installing");
    });
    EXPECT_EQ(prefix.started(), QStringList { "512" });
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "512\n");
    // A second file shows that the whole tree was exchanged and not just the build number.
    EXPECT_EQ(readFile(prefix.root + "/share/tavren/data"), "data of 512");
    EXPECT_FALSE(QFileInfo::exists(prefix.root + ".old"));
    EXPECT_FALSE(QFileInfo::exists(prefix.root + ".installing"));
}

TEST(AppSelfInstaller, EveryRefusalLeavesTheInstallAsItWasAndAllowsAnotherAttempt)
{
    // One prefix and one installer serve all the cases, so each case also proves that the refusal
    // before it left the installer ready for another attempt.
    InstallPrefix prefix(100);
    const QString good = prefix.makeArchive(512, prefix.key);
    const QString otherSigned = prefix.makeArchive(513, prefix.otherKey);
    ASSERT_TRUE(writeFile(prefix.archives + "/garbage.sig", QByteArray(64, '\x5a')));
    ASSERT_TRUE(writeFile(prefix.archives + "/not-gzip.tar.gz", "this is not an archive"));
    // Signed with the right key, so that it passes verification and fails only when it is
    // unpacked. The hostile archives below are signed for the same reason.
    sign(prefix.key, prefix.archives + "/not-gzip.tar.gz");
    const QStringList hostile { "traversal", "absolute", "link-out", "hardlink-out", "device", "no-program" };
    for (const QString& kind : hostile) {
        const QString file = prefix.archives + "/" + kind + ".tar.gz";
        ASSERT_EQ(runTool("/usr/bin/python3",
                      { TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/updates/hostile_archive.py", kind, file })
                      .exitCode,
            0);
        sign(prefix.key, file);
    }
    // Paths left out are part of the test: "/missing" has no entry at all, and "/no-sig" has an
    // archive but no signature beside it.
    QJsonObject script {
        { "/206", served(206, good) },
        { "/bad-sig", served(200, good) },
        { "/bad-sig.sig", served(200, "garbage.sig") },
        { "/other-key", served(200, otherSigned) },
        { "/other-key.sig", served(200, otherSigned + ".sig") },
        { "/no-sig", served(200, good) },
        { "/sum", served(200, good) },
        { "/not-gzip", served(200, "not-gzip.tar.gz") },
        { "/not-gzip.sig", served(200, "not-gzip.tar.gz.sig") },
    };
    for (const QString& kind : hostile) {
        script.insert("/" + kind, served(200, kind + ".tar.gz"));
        script.insert("/" + kind + ".sig", served(200, kind + ".tar.gz.sig"));
    }
    ArchiveServer server(prefix.archives, script);
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix.services(server.tls()));

    using F = AppSelfInstaller::Failure;
    // "/206" carries the good archive and is still refused for its status. "/sum" has no signature
    // either, yet it must fail as a checksum mismatch, so the checksum is judged before the
    // signature. "/no-program" unpacks without complaint and fails only because the program isn't
    // found in it, which is a failure of its own.
    const struct {
        const char* path;
        std::optional<QString> sha256;
        F failure;
        QStringList statuses;
    } cases[] = {
        { "/missing", std::nullopt, F::badDownload, { "Downloading…" } },
        { "/206", std::nullopt, F::badDownload, { "Downloading…" } },
        { "/sum", QString(64, '0'), F::checksumMismatch, throughVerifying },
        { "/not-gzip", std::nullopt, F::badDownload, throughUnpacking },
        { "/traversal", std::nullopt, F::badDownload, throughUnpacking },
        { "/absolute", std::nullopt, F::badDownload, throughUnpacking },
        { "/link-out", std::nullopt, F::badDownload, throughUnpacking },
        { "/hardlink-out", std::nullopt, F::badDownload, throughUnpacking },
        { "/device", std::nullopt, F::badDownload, throughUnpacking },
        { "/no-program", std::nullopt, F::appNotFound, throughUnpacking },
        { "/bad-sig", QString(""), F::signatureInvalid, throughVerifying },
        { "/other-key", std::nullopt, F::signatureInvalid, throughVerifying },
        { "/no-sig", std::nullopt, F::signatureInvalid, throughVerifying },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        const Outcome outcome = runInstall(installer, prefix, server.url(each.path), each.sha256);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->failure, each.failure) << outcome.error->description().toStdString();
        EXPECT_EQ(outcome.statuses, each.statuses);
        EXPECT_FALSE(installer.isInstalling());
        EXPECT_EQ(workFolders(prefix), QStringList());
    }
    EXPECT_EQ(prefix.exits, 0);
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "100\n");
    // An unchanged build number wouldn't reveal an entry written outside the work folder, so the
    // places around it are looked at too.
    EXPECT_FALSE(QFileInfo::exists(prefix.dir.path() + "/escaped"));
    EXPECT_FALSE(QFileInfo::exists(prefix.base + "/escaped"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/tavren-absolute-entry"));
}

// Ends the stand-in program, so the handed-over script runs to its end inside the test's own folder.
void letTheScriptFinish(InstallPrefix& prefix)
{
    prefix.standIn.kill();
    prefix.standIn.waitForFinished(-1);
    // The restart is not the script's last act. Waiting for the lock to go as well keeps the
    // script from still working in the folder when the test removes it.
    waitFor([&] { return !prefix.started().isEmpty() && !QFileInfo::exists(prefix.root + ".installing"); });
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "512\n");
}

QString makeBomb(const InstallPrefix& prefix, const QString& name, qint64 zeros)
{
    const QString file = prefix.archives + "/" + name;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(runTool("/usr/bin/python3",
                  { TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/updates/hostile_archive.py", "bomb", file,
                      QString::number(zeros) })
                  .exitCode,
        0);
    return file;
}

// A small archive that unpacks to far more: unsigned, it never reaches tar; signed, the stated sizes are
// over the limit and tar never extracts it.  Either way nothing stays on disk, however often it is tried.
TEST(AppSelfInstaller, AnArchiveBombIsNeverUnpackedAndLeavesNothingBehind)
{
    InstallPrefix prefix(100);
    // 16 << 20 is 16777216 bytes. The unpack limit below is half of that, 8388608, so the stated
    // size alone is over it, before anything is added per entry.
    constexpr qint64 zeros = 16 << 20;
    makeBomb(prefix, "bomb.tar.gz", zeros);
    ASSERT_TRUE(writeFile(prefix.archives + "/garbage.sig", QByteArray(64, '\x5a')));
    // Both paths serve the same bytes, so the signature alone decides how far each of them gets.
    ASSERT_TRUE(QFile::copy(prefix.archives + "/bomb.tar.gz", prefix.archives + "/signed.tar.gz"));
    sign(prefix.key, prefix.archives + "/signed.tar.gz");
    ArchiveServer server(prefix.archives,
        { { "/unsigned", served(200, "bomb.tar.gz") }, { "/unsigned.sig", served(200, "garbage.sig") },
            { "/signed", served(200, "signed.tar.gz") },
            { "/signed.sig", served(200, "signed.tar.gz.sig") } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller::Services services = prefix.services(server.tls());
    services.unpackLimit = zeros / 2;
    // A tar that notes each run: the unsigned archive must never reach it.
    const QString tarLog = prefix.base + "/tar-runs";
    const QString tar = prefix.base + "/tar";
    // The wrapper notes its first argument and then becomes the real tar with all arguments
    // unchanged. It appends, so two runs in one attempt leave two lines. The shell has to read the
    // file as well as execute it, hence both permissions.
    ASSERT_TRUE(writeFile(tar,
        "#!/bin/sh\necho \"$1\" >>" + QFile::encodeName(AppSelfInstaller::shellQuote(tarLog))
            + "\nexec tar \"$@\"\n",
        QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    services.tar = tar;
    AppSelfInstaller installer(services);

    using F = AppSelfInstaller::Failure;
    const struct {
        const char* path;
        F failure;
        QStringList statuses;
        QByteArray tarRuns;
    } cases[] = {
        { "/unsigned", F::signatureInvalid, throughVerifying, "" },
        // Listed twice (names, then modes and sizes), never extracted.
        { "/signed", F::badDownload, throughUnpacking, "-t\n-t\n" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        // Repeated so that a leftover from one attempt, on disk or in the installer's state, would
        // show in the next.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The log is emptied for each attempt, as the expected runs are those of a single one.
            // If tar never starts, the file stays absent and reads as empty.
            QFile::remove(tarLog);
            const Outcome outcome = runInstall(installer, prefix, server.url(each.path), std::nullopt);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->failure, each.failure);
            EXPECT_EQ(outcome.statuses, each.statuses);
            EXPECT_EQ(readFile(tarLog), each.tarRuns);
            EXPECT_EQ(workFolders(prefix), QStringList());
        }
    }
    EXPECT_FALSE(installer.isInstalling());
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "100\n");
}

TEST(AppSelfInstaller, EntriesCountTheirStatedSizesAndABlockEach)
{
    const qint64 block = AppSelfInstaller::entryOverhead;
    const QStringList listing { "drwxr-xr-x 0/0               0 2026-01-02 03:04 t/",
        "-rw-r--r-- 0/0            1000 2026-01-02 03:04 t/BUILD",
        "-rw-r--r-- 0/0      1073741824 2026-01-02 03:04:05 t/zeros" };
    // The directory states 0 bytes but still costs a block, so three entries add three blocks to
    // 1000 + 1073741824. The last entry has seconds in its time, which must not shift the column
    // the size is read from.
    EXPECT_EQ(AppSelfInstaller::unpackedSize(listing), 1000 + 1073741824 + 3 * block);
    // Twenty digits don't fit in 64 bits. The result is the largest value instead of a wrapped
    // one, which could have slipped under the limit.
    EXPECT_EQ(AppSelfInstaller::unpackedSize({ "-rw-r--r-- 0/0 99999999999999999999 2026-01-02 03:04 t/x" }),
        std::numeric_limits<qint64>::max());
    // A line that can't be read counts as the largest size too, so an unknown listing format leads
    // to a refusal and not to a total that is too small.
    EXPECT_EQ(AppSelfInstaller::unpackedSize({ "not a listing" }), std::numeric_limits<qint64>::max());
}

// A server that takes a request and sends nothing more ends the attempt after the stall limit, with the
// download's sentence; the next install is not refused.
TEST(AppSelfInstaller, AStalledServerEndsTheAttemptAndTheNextInstallGoesThrough)
{
    InstallPrefix prefix(100);
    const QString archive = prefix.makeArchive(512, prefix.key);
    ArchiveServer server(prefix.archives,
        { { "/archive-stalls", "hang" }, { "/signature-stalls", served(200, archive) },
            { "/signature-stalls.sig", "hang" }, { "/u", served(200, archive) },
            { "/u.sig", served(200, archive + ".sig") } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller::Services services = prefix.services(server.tls());
    // Short, so that the test doesn't sit through the usual limit twice.
    services.stallLimit = std::chrono::milliseconds(300);
    AppSelfInstaller installer(services);
    // The two paths stall at different requests: the first at the archive, the second after the
    // archive has arrived and while its signature is being fetched.
    for (const char* path : { "/archive-stalls", "/signature-stalls" }) {
        SCOPED_TRACE(path);
        const Outcome outcome = runInstall(installer, prefix, server.url(path), std::nullopt);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->description(), "The update could not be downloaded.");
        // The signature is fetched before verifying is announced, so both stalls end under the
        // first status. A signature the server doesn't have is another matter: that is reported as
        // invalid, during verification.
        EXPECT_EQ(outcome.statuses, QStringList { "Downloading…" });
        EXPECT_FALSE(installer.isInstalling());
        EXPECT_EQ(workFolders(prefix), QStringList());
    }
    const Outcome next = runInstall(installer, prefix, server.url("/u"), std::nullopt);
    EXPECT_FALSE(next.error);
    EXPECT_EQ(next.statuses, allStatuses);
    letTheScriptFinish(prefix);
}

TEST(AppSelfInstaller, ACancelledAttemptLeavesNothingAndAllowsAnother)
{
    InstallPrefix prefix(100);
    const QString archive = prefix.makeArchive(512, prefix.key);
    ArchiveServer server(prefix.archives,
        { { "/slow", "hang" }, { "/u", served(200, archive) }, { "/u.sig", served(200, archive + ".sig") } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix.services(server.tls()));
    // With no attempt running there is nothing to cancel, and the call says so by returning false.
    EXPECT_FALSE(installer.cancel());
    bool failed = false;
    installer.install(
        server.url("/slow"), std::nullopt, [](const QString&) {},
        [&](const AppSelfInstaller::Error&) { failed = true; });
    // Waits until the request has reached the server, so the cancel hits a download in progress.
    // By then the attempt has made its one work folder.
    processUntil([&] { return server.paths().contains("/slow"); });
    ASSERT_EQ(workFolders(prefix).size(), 1);
    EXPECT_TRUE(installer.cancel());
    // These checks come straight after the call with no event loop in between: cancelling must
    // clean up before it returns, and it doesn't report a failure to the caller who asked for it.
    EXPECT_FALSE(installer.isInstalling());
    EXPECT_FALSE(failed);
    EXPECT_EQ(workFolders(prefix), QStringList());

    const Outcome next = runInstall(installer, prefix, server.url("/u"), std::nullopt);
    EXPECT_FALSE(next.error);
    EXPECT_EQ(next.statuses, allStatuses);
    EXPECT_FALSE(installer.cancel()); // the script has it now
    letTheScriptFinish(prefix);
}

TEST(AppSelfInstaller, AnArchiveLargerThanTheLimitIsABadDownload)
{
    InstallPrefix prefix(100);
    const QString archive = prefix.makeArchive(512, prefix.key);
    ArchiveServer server(prefix.archives,
        { { "/u.tar.gz", served(200, archive) }, { "/u.tar.gz.sig", served(200, archive + ".sig") } });
    ASSERT_TRUE(server.isRunning());
    const qint64 size = QFileInfo(prefix.archives + "/" + archive).size();
    // The limit is inclusive: one byte below the archive's size refuses it, and exactly its size
    // lets it through. The refusal comes first because the accepted install hands over to the
    // script.
    for (const qint64 limit : { size - 1, size }) {
        SCOPED_TRACE(limit);
        AppSelfInstaller::Services services = prefix.services(server.tls());
        services.downloadLimit = limit;
        // This installer is destroyed at the end of its round, while the script of the accepted
        // install is still waiting. The script must be able to finish without it.
        AppSelfInstaller installer(services);
        const Outcome outcome = runInstall(installer, prefix, server.url("/u.tar.gz"), std::nullopt);
        if (limit < size) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->failure, AppSelfInstaller::Failure::badDownload);
        } else {
            EXPECT_FALSE(outcome.error);
            EXPECT_EQ(outcome.statuses.back(), "Relaunching…");
        }
    }
    // The handed-over script ends with the program, as in an install that goes through.
    prefix.standIn.kill();
    prefix.standIn.waitForFinished(-1);
    waitFor([&] { return !prefix.started().isEmpty() && !QFileInfo::exists(prefix.root + ".installing"); });
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "512\n");
}

TEST(AppSelfInstaller, OnlyTheInstallFolderWithAKeyCanInstall)
{
    InstallPrefix prefix(100);
    ArchiveServer server(prefix.archives, {});
    ASSERT_TRUE(server.isRunning());
    const QString elsewhere = prefix.base + "/tavren-terminal";
    ASSERT_TRUE(writeFile(elsewhere, "#!/bin/sh\n"));
    // Each case is wrong in one respect only. The first has a valid key but runs from another
    // place; the others run from the right place with a key that is absent, one of 31 bytes, or
    // text that doesn't decode.
    const struct {
        const char* what;
        QString program;
        QString key;
    } cases[] = {
        { "another copy", elsewhere, InstallPrefix::publicKeyBase64(prefix.key) },
        { "no key", prefix.root + "/bin/tavren-terminal", "" },
        { "a short key", prefix.root + "/bin/tavren-terminal", QByteArray(31, 'k').toBase64() },
        { "not base64", prefix.root + "/bin/tavren-terminal", "@@@@" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The key is read from the settings, so it has to be stored before the installer is built
        // and asked.
        prefix.defaults.setValue(AppSelfInstaller::publicKeyKey, each.key);
        AppSelfInstaller::Services services = prefix.services(server.tls());
        services.programPath = each.program;
        AppSelfInstaller installer(services);
        EXPECT_FALSE(installer.canInstall());
        const Outcome outcome = runInstall(installer, prefix, server.url("/anything"), std::nullopt);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->failure, AppSelfInstaller::Failure::notInstallable);
        EXPECT_EQ(outcome.error->description(),
            "This copy isn't in ~/.local/opt/tavren-terminal, so it can't update itself.");
        EXPECT_TRUE(outcome.statuses.isEmpty());
    }
    // The refusal comes before any network use: not even one request has reached the server in the
    // four rounds.
    EXPECT_TRUE(server.paths().isEmpty());
}

TEST(AppSelfInstaller, ASecondInstallWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    InstallPrefix prefix(100);
    ArchiveServer server(prefix.archives, { { "/slow", "hang" } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix.services(server.tls()));
    QStringList first;
    std::optional<AppSelfInstaller::Error> firstError;
    installer.install(
        server.url("/slow"), std::nullopt, [&](const QString& status) { first << status; },
        [&](const AppSelfInstaller::Error& error) { firstError = error; });
    // Makes sure that the first attempt is really under way before the second one is tried.
    processUntil([&] { return server.paths().contains("/slow"); });

    // The same installer is used, so the wait inside ends on the second call's own error. The
    // first attempt keeps its callbacks and must not hear of the refusal.
    const Outcome second = runInstall(installer, prefix, server.url("/slow"), std::nullopt);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->description(), "The update is already being installed.");
    EXPECT_TRUE(second.statuses.isEmpty());
    EXPECT_TRUE(installer.isInstalling());
    EXPECT_FALSE(firstError);
    EXPECT_EQ(first, QStringList { "Downloading…" });
}

// The swap script on its own, run by /bin/sh as the installer starts it.
class SwapScript : public ::testing::Test {
protected:
    SwapScript()
    {
        // The program has ended already: the script finds no process of that number.
        endedProgram = prefix.standIn.processId();
        // The process number was read first because QProcess gives 0 once the process has ended.
        prefix.standIn.kill();
        prefix.standIn.waitForFinished(-1);
        work = prefix.temporary + "/tavren-update-TEST";
        // A constructor can't use ASSERT, so a folder that can't be made is recorded here and the
        // test goes on.
        EXPECT_TRUE(QDir().mkpath(work + "/unpacked"));
        // Only a path so far. Each test decides whether a tree is put there, and with which build.
        tree = work + "/unpacked/tavren-terminal";
    }
    // Writes the script into the work folder, runs it to its end and returns its exit code. The
    // code doesn't show that the restarted program has run, so callers go on to waitForRestart.
    // The pause is the command the script runs between tries, which lets a test shorten or count
    // the waiting.
    int run(const QString& newTree, const QString& pause = "/bin/sleep 0.2")
    {
        const QString path = work + "/install.sh";
        EXPECT_TRUE(writeFile(path,
            QFile::encodeName(
                AppSelfInstaller::swapScript(endedProgram, prefix.root, newTree, work, pause))));
        return runTool("/bin/sh", { path }).exitCode;
    }
    // The script's last steps: the restart, the work folder, the lock, in either order of the last two.
    void waitForRestart()
    {
        waitFor([&] {
            return !prefix.started().isEmpty() && !QFileInfo::exists(work)
                && !QFileInfo::exists(prefix.root + ".installing");
        });
    }

    InstallPrefix prefix { 100 };
    qint64 endedProgram = 0;
    QString work;
    QString tree;
};

TEST_F(SwapScript, PassesShellcheckWithHostilePaths)
{
    // The script is only checked here and never run, so 4242 need not belong to a process.
    const QString script = AppSelfInstaller::swapScript(4242, prefix.root, tree, work);
    ASSERT_TRUE(writeFile(work + "/install.sh", QFile::encodeName(script)));
    const ToolRun checked = runTool("shellcheck", { "--shell=sh", work + "/install.sh" });
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
    EXPECT_TRUE(script.contains(AppSelfInstaller::shellQuote(prefix.root)));
    // Nothing can be escaped inside single quotes, so the quote is closed, a backslashed quote is
    // added and a new one is opened: it's becomes 'it'\''s'.
    EXPECT_EQ(AppSelfInstaller::shellQuote("it's"), "'it'\\''s'");
}

TEST_F(SwapScript, AnInstalledBuildNotOlderIsKeptAndStartedAgain)
{
    // Only a higher build replaces the installed one: 99 and 100 leave 100 in place, 101 takes
    // over. An installed "1.2" isn't a whole number and gives way to 5, so an unreadable build
    // doesn't block updates.
    const struct {
        const char* installed;
        const char* offered;
        bool replaced;
    } cases[] = {
        { "100", "99", false },
        { "100", "100", false },
        { "100", "101", true },
        { "1.2", "5", true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.installed) + " / " + each.offered);
        ASSERT_TRUE(writeFile(prefix.root + "/BUILD", QByteArray(each.installed) + "\n"));
        // The script deletes the work folder when it ends, so each round has to build it again.
        ASSERT_TRUE(QDir().mkpath(work + "/unpacked"));
        ASSERT_TRUE(prefix.makeTree(tree, QByteArray(each.offered).toLongLong()));
        ASSERT_TRUE(writeFile(tree + "/BUILD", QByteArray(each.offered) + "\n"));
        // Without this the start noted in the previous round would satisfy waitForRestart before
        // this round's program had started.
        QFile::remove(prefix.startedLog);
        // Keeping the installed build is no error: the script exits with 0 and starts the program
        // in either case.
        EXPECT_EQ(run(tree), 0);
        waitForRestart();
        EXPECT_EQ(readFile(prefix.root + "/BUILD"),
            QByteArray(each.replaced ? each.offered : each.installed) + "\n");
        EXPECT_FALSE(QFileInfo::exists(prefix.root + ".old"));
        ASSERT_TRUE(QDir().mkpath(work));
    }
}

TEST_F(SwapScript, ALockLeftBehindIsBrokenAfterThreeHundredPauses)
{
    ASSERT_TRUE(prefix.makeTree(tree, 200));
    // The lock is a folder beside the install. No script owns this one, so nobody will remove it
    // and waiting alone can't succeed.
    ASSERT_TRUE(QDir().mkpath(prefix.root + ".installing"));
    const QString counted = prefix.base + "/pauses";
    // The pause is replaced by a command that adds one line to a file. This makes the waiting
    // countable and takes the sleeping out of it.
    EXPECT_EQ(run(tree, "echo >>" + AppSelfInstaller::shellQuote(counted)), 0);
    waitForRestart();
    // One line for each pause, so 301 ran in all. The number is exact and changes with the
    // script's limit.
    EXPECT_EQ(readFile(counted).count('\n'), 301);
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "200\n");
    EXPECT_FALSE(QFileInfo::exists(prefix.root + ".installing"));
}

// A lock that cannot be made (its folder is gone) ends the script instead of waiting for ever; the trap set
// after the lock never runs, so nothing of another script's is removed.
TEST_F(SwapScript, ALockThatCannotBeMadeEndsTheScript)
{
    ASSERT_TRUE(prefix.makeTree(tree, 200));
    const QString path = work + "/install.sh";
    // Written out by hand because run() always passes the real install folder. Here the folder
    // that should hold the lock doesn't exist, so making the lock fails however often it is tried.
    ASSERT_TRUE(writeFile(path,
        QFile::encodeName(
            AppSelfInstaller::swapScript(endedProgram, prefix.base + "/gone/tavren-terminal", tree, work))));
    EXPECT_EQ(runTool("/bin/sh", { path }).exitCode, 1);
    // The new tree is still in the work folder, which shows that the clean-up after a swap did not
    // run.
    EXPECT_TRUE(QFileInfo::exists(tree));
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "100\n");
}

TEST_F(SwapScript, ANewTreeThatCannotBeMovedInPutsTheOldOneBack)
{
    // Nothing was ever put at this path, so moving the new tree in must fail. The script still
    // exits with 0, because it recovers by itself.
    EXPECT_EQ(run(work + "/unpacked/absent"), 0);
    waitForRestart();
    // The old build is the one started again, and no ".old" folder remains, so it was moved back
    // and not copied.
    EXPECT_EQ(prefix.started(), QStringList { "100" });
    EXPECT_EQ(readFile(prefix.root + "/BUILD"), "100\n");
    EXPECT_FALSE(QFileInfo::exists(prefix.root + ".old"));
}

} // namespace
} // namespace tavren
