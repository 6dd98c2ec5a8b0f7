// Board downloads and uploads against Python's http.server and openssl s_server -WWW on 127.0.0.1.
#include "TransferTestSupport.h"

#include "transfers/FileTransferManager.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace tavren::test {
namespace {

using State = FileTransfer::TransferState;

class TransfersHttp : public testing::Test {
protected:
    // The private folders are emptied before anything else because tests compare their whole
    // contents. A leftover report.pdf, for instance, would push the next download to a numbered
    // name.
    void SetUp() override
    {
        ASSERT_NE(testTls(), nullptr) << "openssl req failed";
        emptyPrivateFolders();
        ASSERT_TRUE(served_.isValid());
        manager_.setCertificateTrust(trust_.trust.get());
        manager_.setConnectedHost(QStringLiteral("127.0.0.1"));
        manager_.setFileChooser(&chooser_);
        manager_.onRevealFile = [this](const QString& path) { revealed_ << path; };
    }

    // This is also true at once when a command created no transfer, and it says nothing about
    // success, so tests still check the state of the record.
    bool settled()
    {
        return waitFor([&] { return !manager_.hasActiveTransfers(); });
    }

    // A failed ASSERT leaves this helper but not the test that called it, so the lines after a
    // download still run and must cope with a record in an unexpected state.
    void download(const QString& json)
    {
        manager_.handleCommand(QStringLiteral("download"), json);
        ASSERT_TRUE(settled());
    }

    // The newest transfer, which relies on the manager appending new records at the end. The list
    // must not be empty, so tests whose command may add no record check the size first.
    const FileTransfer& last() const { return manager_.transfers().constLast(); }
    // Writes into the folder the servers are started on. Tests call it after the start too,
    // because the file is looked for when it is requested.
    QString serve(const QString& name, const QByteArray& bytes)
    {
        writeFile(served_.filePath(name), bytes);
        return name;
    }

    // The manager holds plain pointers to the trust and the chooser. Members are destroyed in
    // reverse order, so declaring both before manager_ keeps them alive until it is gone.
    QTemporaryDir served_;
    TrustFixture trust_;
    ScriptedChooser chooser_;
    FileTransferManager manager_;
    QStringList revealed_;
};

// The extra text is spliced in as raw JSON, so it has to begin with a comma. Both values go in
// through one arg call: with chained calls, a %2F inside a percent-encoded redirect URL would be
// taken for the second place marker.
QString downloadCommand(const QString& url, const QString& extra = {})
{
    return QStringLiteral("{\"url\": \"%1\"%2}").arg(url, extra);
}

TEST_F(TransfersHttp, DownloadsLandByteExactUnderFreeNamesWithNothingLeftInTemp)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    // 3,145,745 bytes: the odd 17 make the body end in a partial chunk for any power-of-two buffer
    // above one byte.
    const QByteArray body = randomBytes(3 * 1024 * 1024 + 17, 7);
    serve("report.pdf", body);
    // The board's URL names localhost; it is fetched from the connected host.
    const QString url = board.url("localhost", "/file/report.pdf");

    // The same URL three times over, each download finished before the next begins, so the second
    // and third find the plain name taken and move on to (1) and (2).
    for (int i = 0; i < 3; ++i)
        download(downloadCommand(url, ", \"size\": 12.5"));
    ASSERT_EQ(manager_.transfers().size(), 3);
    const QString folder = privateHome().downloads();
    // The numbered names come first in the listing because a space sorts before a dot.
    EXPECT_EQ(filesIn(folder), (QStringList { "report (1).pdf", "report (2).pdf", "report.pdf" }));
    for (const FileTransfer& t : manager_.transfers()) {
        EXPECT_EQ(t.state, State::completed);
        EXPECT_EQ(t.url.host(), "127.0.0.1");
        // A size of 12.5 counts as unknown; the response's length replaces it.
        EXPECT_EQ(t.totalBytes, body.size());
        EXPECT_EQ(t.bytesTransferred, body.size());
        // An ASSERT rather than an EXPECT, since the next lines dereference the optional.
        ASSERT_TRUE(t.savedURL);
        EXPECT_EQ(fileSha256Hex(t.savedURL->toLocalFile()), sha256Hex(body));
        // Others may read the saved file. The owner-only 0600 that QTemporaryFile gives its files
        // would fail here.
        EXPECT_EQ(modeOf(t.savedURL->toLocalFile()), 0644);
    }
    EXPECT_EQ(revealed_.size(), 3);
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
    EXPECT_FALSE(manager_.showTransfers()); // downloads don't open the list
}

TEST_F(TransfersHttp, TheNameIsTheLastComponentOfFilenameOrOfTheURL)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    serve("logs.tar.gz", "tarball");
    const QString url = board.url("127.0.0.1", "/file/logs.tar.gz");
    // The size is given as a string this time, and matches the 7 bytes of "tarball". The folders
    // in the name must not steer where the file lands.
    download(downloadCommand(url, ", \"filename\": \"../../escape/logs.tar.gz\", \"size\": \"7\""));
    download(downloadCommand(url));
    // The number goes before the last dot only, so logs.tar.gz becomes "logs.tar (1).gz" and not
    // "logs (1).tar.gz".
    EXPECT_EQ(filesIn(privateHome().downloads()), (QStringList { "logs.tar (1).gz", "logs.tar.gz" }));
    // The record keeps the name with its folders as the board sent it; the reduction to the last
    // component shows in the saved file.
    EXPECT_EQ(manager_.transfers()[0].filename, "../../escape/logs.tar.gz");
    EXPECT_EQ(manager_.transfers()[1].filename, "logs.tar.gz");

    // A name with nothing usable fails the save, and its fetched body is removed.
    download(downloadCommand(url, ", \"filename\": \"..\""));
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason,
        "Couldn't save to Downloads. Check that the folder exists and that you can write to it.");
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
}

TEST_F(TransfersHttp, FailedDownloadsSaveNothingAndRevealNothing)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    download(downloadCommand(board.url("127.0.0.1", "/status/404"), ", \"filename\": \"x.bin\""));
    EXPECT_EQ(last().state, State::failed);
    // An error status from the server leaves no reason text, unlike a failure to save or to look
    // up a host, and the body of the error page isn't counted as progress.
    EXPECT_EQ(last().failureReason, std::nullopt);
    EXPECT_EQ(last().bytesTransferred, 0);

    // A redirect to the user's own machine is refused when the board is elsewhere.
    manager_.setConnectedHost(QStringLiteral("localhost"));
    serve("secret.txt", "local service");
    const QString loopback = board.url("127.0.0.1", "/file/secret.txt");
    download(downloadCommand(board.url("localhost", "/redirect?to=" + QUrl::toPercentEncoding(loopback))));
    EXPECT_EQ(last().state, State::failed);
    // One GET for the 404 and one for the redirect itself; a third would be the request for
    // secret.txt.
    EXPECT_EQ(board.events("GET").size(), 2) << "the redirect was followed";

    // No record at all for commands without a usable URL.
    for (const char* payload : { "{\"url\": \"file:///etc/passwd\"}", "{\"url\": 5}", "[1]", "not json" })
        manager_.handleCommand(QStringLiteral("download"), QString::fromLatin1(payload));
    manager_.handleCommand(QStringLiteral("unknown"), QStringLiteral("{}"));
    // The two records are those of the failed downloads above, so the four bad payloads and the
    // unknown command added none.
    EXPECT_EQ(manager_.transfers().size(), 2);
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList());
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
    EXPECT_TRUE(revealed_.isEmpty());
}

TEST_F(TransfersHttp, HttpsDownloadPinsTheBoardAndRefusesASwappedCertificate)
{
    const QByteArray art = randomBytes(200'000, 3);
    ASSERT_TRUE(WwwServer::serve(served_.path(), "art.ans", art));
    WwwServer board;
    ASSERT_TRUE(board.start(served_.path(), testTls()->board)) << board.output().toStdString();
    const QString url = QStringLiteral("https://127.0.0.1:%1/art.ans").arg(board.port());
    download(downloadCommand(url));
    ASSERT_EQ(last().state, State::completed) << board.output().toStdString();
    EXPECT_EQ(fileSha256Hex(last().savedURL->toLocalFile()), sha256Hex(art));
    // The first connection has stored a certificate for this host, and that is what the restarted
    // server's certificate is compared with below.
    EXPECT_TRUE(trust_.trust->board(QStringLiteral("127.0.0.1")));

    // The port is kept so that the restarted server answers at the same URL. On another port the
    // second download would fail for want of a connection, not because of the certificate.
    const quint16 port = board.port();
    board.stop();
    ASSERT_TRUE(board.start(served_.path(), testTls()->reinstalled, port)) << board.output().toStdString();
    download(downloadCommand(url));
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason, QStringLiteral("127.0.0.1") + pinDiffersText);
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList { "art.ans" });
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
}

// The text for an address refused before any request goes out. A refused redirect is worded
// differently, because there the board has already been contacted.
QString leadsHereText(const QString& host)
{
    return host + " leads to this computer, not to the board, so Tavren Terminal didn't connect to it.";
}

// Names a board controls can resolve to this computer; what decides is the address, not the spelling.
TEST_F(TransfersHttp, BoardAddressesThatLeadToThisComputerAreNotFetched)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    serve("secret.txt", "local service");
    ScriptedLookup names;
    names.answers = {
        { "wild.test", { QHostAddress("127.0.0.1") } },
        { "ip6-localhost", { QHostAddress("::1") } },
        { "other.test", { QHostAddress("127.0.1.1") } },
        { "mixed.test", { QHostAddress("192.0.2.7"), QHostAddress("127.0.0.1") } },
        { "mapped.test", { QHostAddress("::ffff:127.0.0.1") } },
        { "any.test", { QHostAddress("0.0.0.0") } },
    };
    manager_.setHostLookup(names.lookup());
    for (const auto& [host, addresses] : names.answers) {
        download(downloadCommand(board.url(host, "/file/secret.txt")));
        EXPECT_EQ(last().state, State::failed) << host.toStdString();
        EXPECT_EQ(last().failureReason, leadsHereText(host));
    }
    // A name without a scripted answer counts as not found, which must give its own message and
    // not the one about this computer.
    download(downloadCommand(board.url("gone.test", "/file/secret.txt")));
    EXPECT_EQ(last().failureReason,
        "Couldn't find the server gone.test. Check the network connection and try again.");
    // The server is running and would have answered, so an empty log shows that the refusal came
    // before any request.
    EXPECT_EQ(board.events("GET").size(), 0);
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList());
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
    EXPECT_TRUE(revealed_.isEmpty());
}

// The same with the system's own look-up, for the names /etc/hosts gives this computer, whether the board
// is elsewhere or on this computer under another name.
TEST_F(TransfersHttp, ThisComputersOwnNamesAreNotFetched)
{
    const QStringList here = loopbackNamesOfThisComputer();
    if (here.isEmpty())
        GTEST_SKIP() << "/etc/hosts names this computer by no name but localhost";
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    serve("secret.txt", "local service");
    // In the second round the connected host really is this computer, yet its other names are
    // still refused: being the same machine as the board isn't enough.
    for (const char* boardHost : { "bbs.invalid", "127.0.0.1" }) {
        manager_.setConnectedHost(QString::fromLatin1(boardHost));
        for (const QString& name : here) {
            download(downloadCommand(board.url(name, "/file/secret.txt")));
            EXPECT_EQ(last().state, State::failed) << boardHost << " " << name.toStdString();
            EXPECT_EQ(last().failureReason, leadsHereText(name));
        }
    }
    EXPECT_EQ(board.events("GET").size(), 0);
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList());
}

TEST_F(TransfersHttp, RedirectsAreJudgedByTheirAddressToo)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    serve("x.bin", "board file");
    ScriptedLookup names;
    names.answers = { { "wild.test", { QHostAddress("127.0.0.1") } } };
    manager_.setHostLookup(names.lookup());
    // Builds a URL on the board's own address that redirects to x.bin under the given host, so the
    // first request is allowed and the check of the target is what decides.
    const auto redirect = [&](const QString& host) {
        return board.url(
            "127.0.0.1", "/redirect?to=" + QUrl::toPercentEncoding(board.url(host, "/file/x.bin")));
    };
    // To the board's own host: followed once the check has answered.
    download(downloadCommand(redirect("127.0.0.1"), ", \"filename\": \"x.bin\""));
    EXPECT_EQ(last().state, State::completed);
    download(downloadCommand(redirect("wild.test"), ", \"filename\": \"x.bin\""));
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason,
        "The board sent the transfer on to wild.test, which leads to this computer, so Tavren Terminal "
        "didn't "
        "follow it.");
    EXPECT_EQ(names.asked, QStringList { "wild.test" });
    // A name that the system would take here too, so that following it would show on the server.
    for (const QString& name : loopbackNamesOfThisComputer()) {
        // The scripted look-up is given the system's real answer for the name, so the check sees
        // the same addresses a connection would use.
        names.answers[name] = QHostInfo::fromName(name).addresses();
        download(downloadCommand(redirect(name), ", \"filename\": \"x.bin\""));
        EXPECT_EQ(last().state, State::failed) << name.toStdString();
    }
    // Qt may send a request again on a kept-alive connection, so what counts is where they went.
    QStringList fetched;
    // Each request is cut down to its host without the port and the first nine characters of its
    // path: "/redirect?to=..." becomes "/redirect" and "/file/x.bin" becomes "/file/x.b".
    for (const QJsonObject& get : board.events("GET"))
        fetched << get["host"].toString().section(u':', 0, 0) + get["path"].toString().left(9);
    fetched.removeDuplicates();
    EXPECT_EQ(fetched, (QStringList { "127.0.0.1/redirect", "127.0.0.1/file/x.b" }));
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList { "x.bin" });
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
}

// A 150-letter Cyrillic name is 304 bytes with its extension; it is saved shortened, not refused.
TEST_F(TransfersHttp, BoardFileNamesAreShortenedAndShownWithoutReorderingMarks)
{
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    serve("x.bin", "payload");
    const QString url = board.url("127.0.0.1", "/file/x.bin");
    const QString cyrillic = QString(QChar(0x0434)).repeated(150);
    for (int i = 0; i < 2; ++i)
        download(downloadCommand(url, ", \"filename\": \"" + cyrillic + ".pdf\""));
    // The doubled backslash leaves a JSON escape for U+202E, the right-to-left override. Left in
    // place, it would make the name display as "invoiceexe.pdf" and hide that it is an .exe.
    download(downloadCommand(url, ", \"filename\": \"invoice\\u202Efdp.exe\""));
    for (const FileTransfer& t : manager_.transfers())
        EXPECT_EQ(t.state, State::completed) << t.failureReason.value_or("").toStdString();
    EXPECT_EQ(last().filename, "invoicefdp.exe");
    // File names may take 255 bytes, and each of these letters takes two in UTF-8. With " (1).pdf"
    // at 8 bytes, 123 letters give 246 + 8 = 254, and one more would make 256. The first copy
    // carries just ".pdf", so it fits two more letters: 250 + 4 = 254.
    const QString shortened = QString(QChar(0x0434)).repeated(123);
    EXPECT_EQ(filesIn(privateHome().downloads()),
        (QStringList {
            "invoicefdp.exe", shortened + " (1).pdf", shortened + QChar(0x0434) + QChar(0x0434) + ".pdf" }));
}

// The look-up answers for this computer's name as if it were elsewhere, so that what it lets through reaches
// the test server: a cancel while the check runs stops the upload, and only the DELETE goes out.
TEST_F(TransfersHttp, ACancelWhileTheUploadAddressIsCheckedSendsOnlyTheDelete)
{
    const QStringList here = loopbackNamesOfThisComputer();
    if (here.isEmpty())
        GTEST_SKIP() << "/etc/hosts names this computer by no name but localhost";
    BoardHttpServer board;
    ASSERT_TRUE(board.start(served_.path())) << board.output().toStdString();
    ScriptedLookup names;
    names.answers = { { here[0], { QHostAddress("192.0.2.7") } } };
    // Answers are held back until release, which keeps the upload in its address check while the
    // cancel comes in. This has to be set before the command starts the look-up.
    names.hold = true;
    manager_.setHostLookup(names.lookup());
    const QString picked = served_.filePath("a.txt");
    writeFile(picked, "payload");
    chooser_.answer = picked;
    manager_.handleCommand(QStringLiteral("upload"),
        QStringLiteral("{\"url\": \"%1\"}").arg(board.url(here[0], "/upload/held")));
    // The record and the upload state exist as soon as the command returns, before the address is
    // known, which is what makes a cancel at this point possible.
    ASSERT_EQ(manager_.transfers().size(), 1);
    EXPECT_TRUE(manager_.isUploadInProgress());
    manager_.cancelUpload();
    EXPECT_FALSE(manager_.isUploadInProgress());
    // The answer now arrives for an upload that is already cancelled, and must not set off the
    // POST.
    names.release();
    ASSERT_TRUE(
        waitFor([&] { return board.events("DELETE").size() == 1 && !manager_.hasActiveTransfers(); }));
    EXPECT_EQ(board.events("DELETE")[0]["path"].toString(), "/upload/held");
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(board.events("POST").size(), 0);
    EXPECT_FALSE(manager_.isUploadInProgress());
}

class TransfersUpload : public TransfersHttp {
protected:
    // GoogleTest calls just the most derived SetUp, so the base version has to be called here, and
    // first, to prepare the folders and the manager.
    void SetUp() override
    {
        TransfersHttp::SetUp();
        ASSERT_TRUE(board_.start(served_.path(), &testTls()->board)) << board_.output().toStdString();
    }
    // Both conditions are needed: a declined file ends the upload without ever making a record, so
    // the list of transfers alone can't show that it is over. The DELETE may still be on its way
    // on return, so tests wait for it with deletesArrive.
    void upload(const QString& path)
    {
        manager_.handleCommand(QStringLiteral("upload"),
            QStringLiteral("{\"url\": \"%1\", \"description\": \"d\"}").arg(board_.url("localhost", path)));
        ASSERT_TRUE(
            waitFor([&] { return !manager_.isUploadInProgress() && !manager_.hasActiveTransfers(); }));
    }
    // Counts all DELETEs since the server started, not those since the last call. The wait ends at
    // the count or above it, and the comparison then rejects a surplus.
    bool deletesArrive(int count)
    {
        return waitFor([&] { return board_.events("DELETE").size() >= count; })
            && board_.events("DELETE").size() == count;
    }
    BoardHttpServer board_;
};

TEST_F(TransfersUpload, TheBodyGoesOutRawWithItsTypeAndNameAndOnly200Succeeds)
{
    const QByteArray body = randomBytes(2 * 1024 * 1024 + 3, 9);
    const QString picked = served_.filePath("picture.png");
    writeFile(picked, body);
    chooser_.answer = picked;

    upload("/upload?token=abc");
    ASSERT_EQ(manager_.transfers().size(), 1);
    EXPECT_EQ(chooser_.titles, QStringList { "Choose a file to upload" });
    EXPECT_EQ(last().state, State::completed);
    EXPECT_EQ(last().bytesTransferred, body.size());
    EXPECT_EQ(last().totalBytes, body.size());
    EXPECT_TRUE(manager_.showTransfers());
    const QList<QJsonObject> posts = board_.events("POST");
    ASSERT_EQ(posts.size(), 1);
    // Length and hash match the file itself, so the body was sent without a multipart wrapper,
    // which would change both.
    EXPECT_EQ(posts[0]["length"].toInteger(), body.size());
    EXPECT_EQ(posts[0]["sha256"].toString().toLatin1(), sha256Hex(body));
    EXPECT_EQ(posts[0]["contentType"].toString(), "image/png");
    EXPECT_EQ(posts[0]["filename"].toString(), "picture.png");
    EXPECT_EQ(manager_.currentUploadURL(), std::nullopt);

    // A name without an extension gives the generic type, although the content is plain text.
    const QString plain = served_.filePath("notes");
    writeFile(plain, "hello");
    chooser_.answer = plain;
    upload("/fail");
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason, std::nullopt);
    EXPECT_EQ(board_.events("POST").last()["contentType"].toString(), "application/octet-stream");
    // A POST that the server answered with an error is not followed by a DELETE; that is kept for
    // uploads that are declined, unreadable or cancelled.
    EXPECT_EQ(board_.events("DELETE").size(), 0);
}

// With the clock standing still, the record hears of the upload's progress once at the start and once
// at the end, however many chunks go out.
TEST_F(TransfersUpload, ProgressReachesTheRecordAtMostFourTimesASecond)
{
    ManualScheduler scheduler;
    // Time stands still unless the scheduler is moved, so no quarter of a second ever passes
    // during the upload and the number of updates doesn't depend on the machine's speed.
    manager_.setClock(manualClock(scheduler));
    const QString picked = served_.filePath("big.bin");
    writeFile(picked, randomBytes(8 * 1024 * 1024, 12));
    chooser_.answer = picked;
    QList<qint64> seen;
    QObject::connect(manager_.model(), &QAbstractItemModel::dataChanged, [&] {
        const qint64 bytes = manager_.transfers().constLast().bytesTransferred;
        // The signal also fires for changes that leave the byte count alone, so a count is noted
        // only when it differs from the one before.
        if (seen.isEmpty() || seen.constLast() != bytes)
            seen.append(bytes);
    });
    upload("/upload");
    ASSERT_EQ(last().state, State::completed);
    EXPECT_LE(seen.size(), 3) << "first count, last count, and the completion";
    EXPECT_EQ(seen.constLast(), 8 * 1024 * 1024);
}

TEST_F(TransfersUpload, ADeclinedOrUnreadableFileSendsExactlyOneDelete)
{
    chooser_.answer = std::nullopt;
    upload("/upload/1");
    // Declining the file leaves no record, whereas the unreadable file below leaves a failed one
    // with a reason and opens the list.
    EXPECT_TRUE(manager_.transfers().isEmpty());
    ASSERT_TRUE(deletesArrive(1));
    EXPECT_EQ(board_.events("DELETE")[0]["path"].toString(), "/upload/1");

    chooser_.answer = served_.filePath("does-not-exist.bin");
    upload("/upload/2");
    ASSERT_EQ(manager_.transfers().size(), 1);
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason,
        "Couldn't read the file. Check that the folder exists and that you can read it.");
    EXPECT_TRUE(manager_.showTransfers());
    // The total is now two, one DELETE for each of the two uploads.
    ASSERT_TRUE(deletesArrive(2));

    // Without an upload URL nothing goes out; a second cancel has nothing left to tell.
    manager_.cancelUpload();
    manager_.cancelUpload();
    EXPECT_TRUE(deletesArrive(2));
    EXPECT_EQ(board_.events("POST").size(), 0);
}

TEST_F(TransfersUpload, ARedirectToTheUsersOwnMachineIsRefused)
{
    manager_.setConnectedHost(QStringLiteral("localhost"));
    const QString picked = served_.filePath("a.txt");
    writeFile(picked, "payload");
    chooser_.answer = picked;
    const QString loopback = board_.url("127.0.0.1", "/upload");
    upload("/redirect?to=" + QUrl::toPercentEncoding(loopback));
    EXPECT_EQ(last().state, State::failed);
    const QList<QJsonObject> posts = board_.events("POST");
    // The one POST is the request to the redirect itself; following it would have logged a second,
    // to /upload.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0]["path"].toString().left(9), "/redirect");
}

TEST_F(TransfersUpload, UploadAddressesThatLeadToThisComputerGetNothing)
{
    ScriptedLookup names;
    names.answers = { { "wild.test", { QHostAddress("127.0.0.1") } } };
    manager_.setHostLookup(names.lookup());
    const QString picked = served_.filePath("a.txt");
    writeFile(picked, "payload");
    const QString wild = board_.url("wild.test", "/upload");

    chooser_.answer = picked;
    // Sent directly because the upload helper builds its URL on localhost, which would not
    // exercise the foreign name.
    manager_.handleCommand(QStringLiteral("upload"), QStringLiteral("{\"url\": \"%1\"}").arg(wild));
    ASSERT_TRUE(waitFor([&] { return !manager_.isUploadInProgress() && !manager_.hasActiveTransfers(); }));
    ASSERT_EQ(manager_.transfers().size(), 1);
    EXPECT_EQ(last().state, State::failed);
    EXPECT_EQ(last().failureReason, leadsHereText("wild.test"));
    EXPECT_EQ(manager_.currentUploadURL(), std::nullopt);

    // Chat attachments don't come in as a board command, but their address goes through the same
    // check and fails with the same text.
    manager_.uploadChatAttachment(picked, QUrl(wild));
    ASSERT_TRUE(waitFor([&] { return !manager_.hasActiveTransfers(); }));
    ASSERT_EQ(manager_.transfers().size(), 2);
    EXPECT_EQ(last().failureReason, leadsHereText("wild.test"));

    // Declined: the DELETE that would tell the board goes nowhere either; the board's own still does.
    chooser_.answer = std::nullopt;
    manager_.handleCommand(QStringLiteral("upload"), QStringLiteral("{\"url\": \"%1\"}").arg(wild));
    // This upload's DELETE does reach the server, which gives the wait something to end on; one
    // sent for wild.test as well would raise the count to two.
    upload("/upload/declined");
    ASSERT_TRUE(deletesArrive(1));
    EXPECT_EQ(board_.events("DELETE")[0]["path"].toString(), "/upload/declined");
    EXPECT_EQ(board_.events("POST").size(), 0);
}

TEST_F(TransfersUpload, ChatAttachmentsLeaveTheBoardUploadStateAlone)
{
    const QString picked = served_.filePath("photo.jpg");
    writeFile(picked, randomBytes(50'000, 2));
    manager_.uploadChatAttachment(picked, QUrl(board_.url("127.0.0.1", "/upload")));
    // Checked right after the start, while the transfer may still be running, since an attachment
    // must not count as a board upload even then.
    EXPECT_FALSE(manager_.isUploadInProgress());
    ASSERT_TRUE(waitFor([&] { return !manager_.hasActiveTransfers(); }));
    EXPECT_EQ(last().state, State::completed);
    EXPECT_EQ(board_.events("POST")[0]["contentType"].toString(), "image/jpeg");

    manager_.uploadChatAttachment(served_.filePath("missing.jpg"), QUrl(board_.url("127.0.0.1", "/upload")));
    // A missing attachment adds no record, so the count stays at one, unlike a board upload whose
    // file can't be read.
    EXPECT_EQ(manager_.transfers().size(), 1);
    // With no board upload under way, the cancel has no URL to send a DELETE to, and the finished
    // attachment must not supply one.
    manager_.cancelUpload();
    EXPECT_TRUE(deletesArrive(0));
}

} // namespace
} // namespace tavren::test
