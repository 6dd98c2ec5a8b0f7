// Attachment uploads against the board's HTTPS upload (tests/peers/fakeboard/mail_upload_sink.py).

#include "MailBoardProcess.h"
#include "MailUploadSink.h"

#include "FakeBoard.h"
#include "TavrenANSI/Log.h"
#include "connections/CertificateTrust.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Runs a real MailSession against a local HTTPS sink. The session is never connected, because an
// upload needs only a file path and an address. Each test has its own directory, and with it its
// own settings, log and certificate trust, so a certificate pinned in one test is unknown in the
// next, while uploads within one test share the pin. Only the sink's certificate is common to the
// suite.
class MailUploadTest : public testing::Test {
protected:
    MailUploadTest()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
        MailSession::Services services;
        services.defaults = &defaults;
        services.upload.trust = &trust;
        Favorite board;
        board.id = QUuid::createUuid();
        board.name = "Board";
        board.host = "127.0.0.1";
        board.port = 2323;
        session = std::make_unique<MailSession>(board, "alice", "secret", std::move(services));
    }
    // The session goes first, while the settings and the trust it points to still exist. The log
    // path is reset here in the body, before the member destructors remove the directory that
    // holds the log.
    ~MailUploadTest() override
    {
        session.reset();
        Log::setDebugLogging(false);
        Log::resetForTesting();
        Log::setLogFilePath(std::nullopt);
    }

    // Makes the certificate once for all tests of the suite. A failure is kept as an empty
    // optional, which startSink turns into a failed assertion in the test that needs it.
    static void SetUpTestSuite()
    {
        certificateDir = new QTemporaryDir;
        certificate = new std::optional<FakeBoard::Certificate>(
            FakeBoard::makeCertificate(certificateDir->path(), "127.0.0.1", "uploads"));
    }
    static void TearDownTestSuite()
    {
        delete certificate;
        delete certificateDir;
    }

    // The reply is written as a bytes literal, b'...', so that a test can also ask for bytes that
    // are not text. False means that there is no certificate or that the sink did not start.
    bool startSink(int status, const QByteArray& reply)
    {
        return certificate->has_value()
            && sink.start((*certificate)->certificatePath, (*certificate)->keyPath, status, reply);
    }
    // The file is closed, and so fully written, when this returns, which lets the upload read it
    // straight away. Using a name again overwrites the earlier content.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    // Makes the asynchronous upload look synchronous by waiting for its completion. An empty
    // result means that the completion was not called during the wait, so callers assert on it
    // before reading the outcome.
    std::optional<MailUploadOutcome> upload(const QString& path, const QString& url)
    {
        std::optional<MailUploadOutcome> outcome;
        session->uploadAttachment(path, url, [&](const MailUploadOutcome& got) { outcome = got; });
        waitUntil([&] { return outcome.has_value(); });
        return outcome;
    }
    // Reads the port at each call, so the sink must already be started.
    QString sinkURL() const { return "https://127.0.0.1:" + QString::number(sink.port()) + "/upload/x"; }
    // Cuts off everything before the session's tag so that tests can compare whole messages.
    // Without a log file the list is empty.
    QStringList mailLog() const
    {
        QFile log(dir.filePath("debug.log"));
        QStringList out;
        if (!log.open(QIODevice::ReadOnly))
            return out;
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n'))
            if (line.contains("[MailSession]"))
                out.append(line.sliced(line.indexOf("[MailSession]")));
        return out;
    }

    static QTemporaryDir* certificateDir;
    static std::optional<FakeBoard::Certificate>* certificate;
    // The order matters: the settings file lies in the directory, the trust is built on the
    // settings, and the session points to both, so it comes last.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    MailUploadSink sink;
    std::unique_ptr<MailSession> session;
};

QTemporaryDir* MailUploadTest::certificateDir = nullptr;
std::optional<FakeBoard::Certificate>* MailUploadTest::certificate = nullptr;

TEST_F(MailUploadTest, TheWholeFileIsPostedAndTheBoardsIdComesBack)
{
    ASSERT_TRUE(startSink(200, R"(b'{"fileId": 7}')"));
    // The _qba literal keeps its full length, so the bytes after the NUL are part of the content.
    // Together with the CRLF they show that the body is sent unchanged and is not cut off or
    // converted.
    const QByteArray content = "line one\r\nline two\0 with a NUL"_qba;
    const QString path = file("my notes.txt", content);
    const std::optional<MailUploadOutcome> outcome = upload(path, sinkURL());
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<MailUploadedFile>(*outcome));
    EXPECT_EQ(std::get<MailUploadedFile>(*outcome), (MailUploadedFile { 7, "my notes.txt", content.size() }));
    // The outcome only shows that the reply arrived; the sink's record of the request is waited
    // for separately.
    ASSERT_TRUE(waitUntil([&] { return sink.requests().size() == 1; }));
    const QJsonObject request = sink.requests().first();
    EXPECT_EQ(request.value("method"), "POST");
    EXPECT_EQ(request.value("path"), "/upload/x");
    const QJsonObject headers = request.value("headers").toObject();
    EXPECT_EQ(headers.value("x-filename"), "my notes.txt");
    EXPECT_EQ(headers.value("content-type"), "text/plain");
    EXPECT_FALSE(headers.contains("cookie"));
    // The record is JSON, which cannot carry arbitrary bytes in a string, so the body is held
    // there as base64.
    EXPECT_EQ(QByteArray::fromBase64(request.value("body").toString().toLatin1()), content);
    EXPECT_TRUE(mailLog().contains("[MailSession] uploadAttachment: my notes.txt ("
        + QString::number(content.size()) + " bytes) to " + sinkURL()));
    // The 13 bytes are {"fileId": 7} alone; the b'' around it in the test belongs to the literal.
    EXPECT_TRUE(mailLog().contains("[MailSession] uploadAttachment: response status=200, 13 bytes"));
}

TEST_F(MailUploadTest, AUsableIdCountsWhateverTheStatus)
{
    // Status 500 together with a numeric id: the id decides, so the upload counts as done with
    // file 12.
    ASSERT_TRUE(startSink(500, R"(b'{"fileId": 12}')"));
    const std::optional<MailUploadOutcome> outcome = upload(file("a.pdf", "%PDF"), sinkURL());
    ASSERT_TRUE(outcome && std::holds_alternative<MailUploadedFile>(*outcome));
    EXPECT_EQ(std::get<MailUploadedFile>(*outcome).fileId, 12);
    // value(0) gives an empty object if nothing was recorded, so a missing record fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(sink.requests().value(0).value("headers").toObject().value("content-type"), "application/pdf");
}

TEST_F(MailUploadTest, RepliesWithoutAUsableIdFail)
{
    struct Case {
        const char* reply;
        const char* logged;
    };
    // The four ways to lack an id: a string instead of a number, another key, an array instead of
    // an object, and bytes that are not UTF-8. The log shows the body as text, or "nil" when it
    // cannot be decoded.
    const Case cases[] = {
        { R"(b'{"fileId": "12"}')", R"({"fileId": "12"})" },
        { R"(b'{"other": 1}')", R"({"other": 1})" },
        { R"(b'[12]')", "[12]" },
        { R"(b'\xff\xfe not text')", "nil" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // A sink's reply is fixed when it starts, so each case gets its own sink. All use the
        // suite's certificate, which keeps the reply the only thing that differs.
        MailUploadSink own;
        ASSERT_TRUE(certificate->has_value());
        ASSERT_TRUE(own.start((*certificate)->certificatePath, (*certificate)->keyPath, 200, c.reply));
        const std::optional<MailUploadOutcome> outcome
            = upload(file("f.bin", "x"), "https://127.0.0.1:" + QString::number(own.port()) + "/u");
        ASSERT_TRUE(outcome && std::holds_alternative<MailUploadError>(*outcome));
        EXPECT_EQ(std::get<MailUploadError>(*outcome).kind, MailUploadError::Kind::badServerResponse);
        const QStringList log = mailLog();
        EXPECT_TRUE(log.contains(QString("[MailSession] uploadAttachment: bad response: ") + c.logged));
        EXPECT_TRUE(log.contains("[MailSession] uploadAttachment: FAILED: bad server response"));
    }
}

TEST_F(MailUploadTest, NamesLoseTheirControlCharactersAndUnknownTypesAreOctetStreams)
{
    ASSERT_TRUE(startSink(200, R"(b'{"fileId": 3}')"));
    // The CR and LF are dropped and the rest joined, giving the single value "reportX-Evil: 1".
    // Left in, they would end the header line and start a separate x-evil header.
    const std::optional<MailUploadOutcome> outcome = upload(file("report\r\nX-Evil: 1", "data"), sinkURL());
    ASSERT_TRUE(outcome && std::holds_alternative<MailUploadedFile>(*outcome));
    ASSERT_TRUE(upload(file("README", "data"), sinkURL()));
    ASSERT_TRUE(upload(file("blob.zzqq", "data"), sinkURL()));
    ASSERT_TRUE(waitUntil([&] { return sink.requests().size() == 3; }));
    const QList<QJsonObject> requests = sink.requests();
    const QJsonObject first = requests[0].value("headers").toObject();
    EXPECT_EQ(first.value("x-filename"), "reportX-Evil: 1");
    EXPECT_FALSE(first.contains("x-evil"));
    // README has no suffix and .zzqq is unknown. Both files hold plain text, so the type is not
    // guessed from the content.
    for (int i : { 1, 2 })
        EXPECT_EQ(requests[i].value("headers").toObject().value("content-type"), "application/octet-stream");
}

TEST_F(MailUploadTest, LocalFailuresAreTheCallersAndNetworkOnesAreLogged)
{
    // No file: the caller hears it, the log does not.
    std::optional<MailUploadOutcome> outcome = upload(dir.filePath("missing.txt"), "https://127.0.0.1:1/u");
    ASSERT_TRUE(outcome && std::holds_alternative<MailUploadError>(*outcome));
    EXPECT_EQ(std::get<MailUploadError>(*outcome).kind, MailUploadError::Kind::unreadable);
    // This check has to come before the cases below, which do write to the log.
    EXPECT_TRUE(mailLog().isEmpty());

    const QString path = file("a.txt", "x");
    for (const char* bad : { "ftp://127.0.0.1/u", "httpx://127.0.0.1/u", "not a url", "" }) {
        outcome = upload(path, bad);
        ASSERT_TRUE(outcome && std::holds_alternative<MailUploadError>(*outcome)) << bad;
        EXPECT_EQ(std::get<MailUploadError>(*outcome).kind, MailUploadError::Kind::badURL) << bad;
        EXPECT_TRUE(mailLog().contains(QString("[MailSession] uploadAttachment: bad URL: ") + bad)) << bad;
    }

    // Listening on port 0 lets the system choose a free port. Closing the server again leaves a
    // port number where nobody answers, so the connection itself fails.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    outcome = upload(path, "https://127.0.0.1:" + QString::number(port) + "/u");
    ASSERT_TRUE(outcome && std::holds_alternative<MailUploadError>(*outcome));
    EXPECT_EQ(std::get<MailUploadError>(*outcome).kind, MailUploadError::Kind::network);
    // Only the start of the line is compared, because the error text after it comes from the
    // network layer.
    EXPECT_TRUE(mailLog().last().startsWith("[MailSession] uploadAttachment: FAILED: "));
}

TEST_F(MailUploadTest, AnotherCertificateThanThePinnedOneIsRefused)
{
    ASSERT_TRUE(startSink(200, R"(b'{"fileId": 1}')"));
    ASSERT_TRUE(upload(file("a.txt", "x"), sinkURL())); // the board's certificate, pinned on first use
    // Address and port are saved before the sink stops, since the second server must appear at
    // exactly the same place for the pin to apply.
    const QString url = sinkURL();
    const quint16 port = sink.port();
    sink.stop();
    QTemporaryDir otherDir;
    const std::optional<FakeBoard::Certificate> other
        = FakeBoard::makeCertificate(otherDir.path(), "127.0.0.1", "other");
    ASSERT_TRUE(other);
    MailUploadSink impostor;
    // Takes over the old port with a different certificate for the same host. Had it been
    // accepted, the upload would have returned file 2.
    ASSERT_TRUE(impostor.start(other->certificatePath, other->keyPath, 200, R"(b'{"fileId": 2}')", port));
    const std::optional<MailUploadOutcome> outcome = upload(file("b.txt", "secret"), url);
    ASSERT_TRUE(outcome && std::holds_alternative<MailUploadError>(*outcome));
    EXPECT_EQ(std::get<MailUploadError>(*outcome).kind, MailUploadError::Kind::network);
    // The connection must fail before the request is sent, so neither the headers nor the file's
    // content reach the other server.
    EXPECT_TRUE(impostor.requests().isEmpty());
    EXPECT_TRUE(mailLog().last().startsWith("[MailSession] uploadAttachment: FAILED: "));
}

} // namespace
