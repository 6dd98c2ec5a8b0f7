// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring, a private home
// and XDG folders.  Logins are stored with secret-tool, as another program of the session stores them.
#include "SharePeers.h"
#include "TestCertificates.h"

#include "share/ShareTarget.h"

#include "connections/CertificateTrust.h"
#include "connections/KeychainHelper.h"
#include "favorites/ShareBoard.h"
#include "platform/LibsecretStore.h"
#include "platform/SharedSuite.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace tavren {
namespace {

using test::ShareBoardProcess;
using test::UploadServerProcess;

// An exit code of -1 means the program did not start, did not finish in time or crashed. A test
// that expects 0 or 1 therefore fails in each of those cases.
struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and returns what it printed. The input is written in full before
// anything is read back, and a program that overruns its two minutes is killed and gives the same
// empty result as one that never started.
Ran runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10'000))
        return {};
    process.write(input);
    // secret-tool reads the secret up to the end of its input, so without this close it would wait
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    // After a crash QProcess has no meaningful exit code, so the number is passed on for a normal
    // exit alone.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

// A login as the application's keyring schema files it.
bool storeLogin(const QString& service, const QString& account, const QByteArray& secret)
{
    // The secret goes in through standard input, and the name and value pairs after the label are
    // what a search matches. xdg:schema is one of them, so it has to carry the application's own
    // schema name.
    return runProgram("secret-tool",
               { "store", "--label=" + service, "xdg:schema", LibsecretStore::schemaName, "service", service,
                   "account", account },
               secret)
               .exitCode
        == 0;
}

class ShareKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running at all, so nothing is stored or
        // looked up when the variable is unset or empty.
        if (qEnvironmentVariable("TAVREN_TEST_HOME").isEmpty())
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh"; // never the developer's own keyring
    }
};

// The id is new on each call, so a password found through such a board can't depend on the id.
ShareBoard board(const QString& host, qint64 port, bool tls, const QString& user)
{
    return ShareBoard { QUuid::createUuid(), "Dune", host, port, tls, user };
}

TEST_F(ShareKeyring, SavedPasswordIsTheLoginOfTheBoardsAddressAndUser)
{
    // The first two logins differ in ?tls=1 alone. A TLS board and a plain board at one host, port
    // and user must each get their own password.
    ASSERT_TRUE(storeLogin("tavren-bbs://bbs.example.org:2323?tls=1", "alice", "tls-pw"));
    ASSERT_TRUE(storeLogin("tavren-bbs://bbs.example.org:2323", "alice", "plain-pw"));
    ASSERT_TRUE(storeLogin("tavren-bbs://bbs.example.org:2424", "alice", QByteArray("\xff\xfe", 2)));
    // Saved by the application's own helper under a mixed-case host and looked up below in lower
    // case, so both sides have to bring the host to the same form.
    ASSERT_TRUE(KeychainHelper::saveCredential("Saved.Example", 23, false, "carol", "from-the-app"));

    EXPECT_EQ(board("BBS.Example.ORG", 2323, true, "alice").savedPassword(), "tls-pw");
    EXPECT_EQ(board("bbs.example.org", 2323, false, "alice").savedPassword(), "plain-pw");
    EXPECT_EQ(board("bbs.example.org", 2323, false, "bob").savedPassword(), std::nullopt);
    EXPECT_EQ(board("bbs.example.org", 2424, false, "alice").savedPassword(), std::nullopt) << "not UTF-8";
    EXPECT_EQ(board("bbs.example.org", 2525, false, "alice").savedPassword(), std::nullopt);
    EXPECT_EQ(board("saved.example", 23, false, "carol").savedPassword(), "from-the-app");
}

TEST_F(ShareKeyring, EmptySecretCountsAsNoLogin)
{
    SecretStore& store = SecretStore::preferred();
    ASSERT_EQ(
        store.store({ "tavren-bbs://empty.example:23", "alice", QByteArray(), std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    // Shows that the item really is in the keyring, so the missing password below comes from the
    // empty secret and not from a failed search.
    ASSERT_EQ(store.find({ "tavren-bbs://empty.example:23", QString("alice") }).status, SecretStatus::Ok);
    EXPECT_EQ(board("empty.example", 23, false, "alice").savedPassword(), std::nullopt);
}

// The probe does everything the share program does, against the share-mode board over TLS, the upload
// server and this keyring, with the boards published in the suite as the application publishes them.
TEST_F(ShareKeyring, ProbeFetchesPostsUploadsAndRemembers)
{
    TestCertificates certificates;
    const std::optional<CertificateFiles> boardFiles = certificates.selfSignedLeaf("board", { "127.0.0.1" });
    const std::optional<CertificateFiles> uploadFiles
        = certificates.selfSignedLeaf("uploads", { "127.0.0.1" });
    ASSERT_TRUE(boardFiles && uploadFiles);
    UploadServerProcess uploads;
    ASSERT_TRUE(uploads.start(uploadFiles->certificate, uploadFiles->key));

    const QJsonObject targets = QJsonDocument::fromJson(
        R"({"ok":true,"rooms":[{"room":"🎮 games","topic":"Play"},{"room":"lobby"}],"dms":["bob"],"people":["bob","carol"]})")
                                    .object();
    const QJsonObject posted { { "ok", true }, { "https", uploads.port() },
        { "uploads", QJsonArray { "/up/1" } } };
    // Each run of the probe opens a connection of its own and plays this script again, so the
    // answer step holds one reply for each action.
    const QJsonObject replies { { "targets", targets }, { "post", posted } };
    const QJsonArray session { QJsonArray { "bytes", QJsonArray { 255, 253, 24, 255, 250, 24, 1, 255, 240 } },
        QJsonArray { "await-ttype" }, QJsonArray { "text", "Dune\r\nTAVREN-SHARE-READY\r\n" },
        QJsonArray { "await-request" }, QJsonArray { "answer", replies }, QJsonArray { "hold" } };
    ShareBoardProcess dune;
    ASSERT_TRUE(dune.start(session, { "--cert", boardFiles->certificate, "--key", boardFiles->key }));

    const ShareBoard published { QUuid::createUuid(), "Dune", "127.0.0.1", dune.port(), true, "alice" };
    const ShareBoard noLogin { QUuid::createUuid(), "Arrakis", "127.0.0.1", 1, false, "paul" };
    // The probe is another process and learns of the boards through this file, which is why the
    // suite sits at the standard path.
    SharedSuite suite(SharedSuite::standardFilePath());
    suite.setValue(ShareBoard::listKey, ShareBoard::encode({ published, noLogin }));
    // The service names the port the board process got when it started, and ?tls=1 because the
    // published board uses TLS.
    ASSERT_TRUE(storeLogin(QString("tavren-bbs://127.0.0.1:%1?tls=1").arg(dune.port()), "alice", "pw"));

    const QString probe = TAVREN_SHARE_PROBE;
    Ran ran = runProgram(probe, { "boards" });
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains("\tDune\t127.0.0.1:" + QString::number(dune.port()) + " tls\talice"))
        << ran.out.toStdString();

    // Arrakis has no stored login, and the message must say so instead of reporting port 1 as out
    // of reach.
    ran = runProgram(probe, { "targets", "--board", "Arrakis" });
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_TRUE(ran.err.contains("No saved login for Arrakis. Log in once in Tavren Terminal."))
        << ran.err.toStdString();

    ran = runProgram(probe, { "targets" });
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    // bob is both a conversation and a person but is listed once, as recent. lobby has no topic,
    // so its line ends after the name.
    EXPECT_EQ(ran.out, QString("room\t🎮 games\tPlay\nroom\tlobby\nrecent\tbob\nperson\tcarol\n"));

    QTemporaryDir files;
    QFile photo(files.filePath("holiday.png"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(QByteArray(300'000, 'p'));
    // Closing writes out QFile's buffer, so the probe reads all 300,000 bytes.
    photo.close();
    ran = runProgram(probe, { "post", "--room", "🎮 games", "--text", "  look \n", photo.fileName() });
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out, "posted\n");

    const QList<QJsonValue> requests = dune.values("request");
    ASSERT_EQ(requests.size(), 3); // the post's run fetches the targets first
    EXPECT_EQ(requests[2].toObject(),
        QJsonDocument::fromJson(
            R"({"action":"post","body":"look","files":["holiday.png"],"room":"🎮 games","username":"alice","password":"pw"})")
            .object());
    // The server is a separate process, so its record of the upload may turn up after the probe
    // has exited.
    EXPECT_TRUE(test::waitUntil([&] { return !uploads.requests().isEmpty(); }));
    const QList<QJsonObject> received = uploads.requests();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].value("path"), "/up/1");
    EXPECT_EQ(received[0].value("filename"), "holiday.png");
    EXPECT_EQ(received[0].value("sha256").toString(),
        QCryptographicHash::hash(QByteArray(300'000, 'p'), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(QFileInfo::exists(photo.fileName())) << "the user's own file stays";

    EXPECT_EQ(ShareTarget::load(suite), (ShareTarget { published.id, "#🎮 games" }));
    CertificateTrust application(suite); // the application's pin store over the same suite file
    const std::optional<CertificateTrust::Board> pins = application.board("127.0.0.1");
    ASSERT_TRUE(pins);
    // Board and upload server share a host but not a port or a certificate, so the host's one
    // entry must hold two separate pins.
    EXPECT_EQ(pins->pins.value(CertificateTrust::pinKey("127.0.0.1", dune.port())),
        CertificateTrust::fingerprint(boardFiles->load()));
    EXPECT_EQ(pins->pins.value(CertificateTrust::pinKey("127.0.0.1", uploads.port())),
        CertificateTrust::fingerprint(uploadFiles->load()));

    ran = runProgram(probe, { "targets" });
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.endsWith("destination\t#🎮 games\n")) << ran.out.toStdString();
}

} // namespace
} // namespace tavren
