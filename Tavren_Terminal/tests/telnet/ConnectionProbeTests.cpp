#include "connections/ConnectionProbe.h"
#include "connections/TelnetParser.h"

#include "FakeBoard.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::telnet;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

struct Answer {
    std::optional<bool> value;
    qint64 elapsedMs = 0;
};

Answer probe(const QString& host, quint16 port, bool tls, std::chrono::milliseconds limit)
{
    Answer answer;
    QObject context;
    QElapsedTimer timer;
    timer.start();
    int calls = 0;
    ConnectionProbe::check(host, port, tls, &context, [&](bool v) {
        ++calls;
        answer.value = v;
        answer.elapsedMs = timer.elapsed();
    }, limit);
    EXPECT_FALSE(answer.value) << "answered inside check()";
    FakeBoard::waitUntil([&] { return answer.value.has_value(); }, limit + 2s);
    FakeBoard::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(calls, 1);
    return answer;
}

} // namespace

TEST(ConnectionProbe, SignatureIsFoundAcrossPieces)
{
    const QByteArray streams[] = {bytes({'h', 'i', IAC, DO, NEW_ENVIRON}), bytes({IAC, IAC, DO, NEW_ENVIRON})};
    for (const QByteArray& stream : streams) {
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            ConnectionProbe::SignatureMatcher matcher;
            const bool first = matcher.feed(QByteArrayView(stream).first(cut));
            const bool second = matcher.feed(QByteArrayView(stream).sliced(cut));
            EXPECT_TRUE(first || second) << show(stream) << " cut at " << cut;
        }
    }
    ConnectionProbe::SignatureMatcher matcher;
    EXPECT_FALSE(matcher.feed(bytes({IAC, DO, TTYPE, IAC, WILL, NEW_ENVIRON, IAC, DO})));
    EXPECT_FALSE(matcher.feed(bytes({'x', NEW_ENVIRON})));
}

TEST(ConnectionProbe, AnswersByWhatTheServerSends)
{
    struct Row {
        const char* name;
        std::function<void(FakeBoardSession*)> behave;
        bool answer;
        qint64 atLeastMs; // the answer must not come before
        qint64 atMostMs;  // nor much after
    };
    const auto limit = 600ms;
    const Row rows[] = {
        {"banner, then the request split over two writes",
         [](FakeBoardSession* s) {
             s->sendText("Welcome to the board\r\n");
             s->send(bytes({IAC, DO, TTYPE, IAC}));
             QTimer::singleShot(100, s, [s] { s->send(bytes({DO, NEW_ENVIRON})); });
         },
         true, 0, 500},
        {"only DO TTYPE, then close", [](FakeBoardSession* s) {
             s->sendDo(TTYPE);
             s->close();
         },
         false, 0, 500},
        {"closed at once", [](FakeBoardSession* s) { s->close(); }, false, 0, 500},
        {"silent", [](FakeBoardSession*) {}, false, 550, 1500},
    };
    for (const Row& row : rows) {
        FakeBoard board;
        ASSERT_TRUE(board.listen());
        board.onSession = row.behave;
        Answer answer = probe(board.host(), board.port(), false, limit);
        ASSERT_TRUE(answer.value) << row.name;
        EXPECT_EQ(*answer.value, row.answer) << row.name;
        EXPECT_GE(answer.elapsedMs, row.atLeastMs) << row.name;
        EXPECT_LE(answer.elapsedMs, row.atMostMs) << row.name;
        // The probe never sends a byte.
        if (board.lastSession()) {
            EXPECT_TRUE(board.lastSession()->received().isEmpty()) << row.name;
        }
    }
}

TEST(ConnectionProbe, UnreachableServerIsNo)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    Answer refused = probe("127.0.0.1", port, false, 3s);
    EXPECT_EQ(refused.value, false);
    EXPECT_LT(refused.elapsedMs, 1000);
    EXPECT_EQ(probe("127.0.0.1", 0, false, 3s).value, false);
}

TEST(ConnectionProbe, TlsBoardWithSelfSignedCertificateIsRecognised)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    auto certificate = FakeBoard::makeCertificate(dir.path(), "localhost");
    ASSERT_TRUE(certificate);
    FakeBoard board;
    ASSERT_TRUE(board.listenTls(certificate->certificate, certificate->key));
    board.greeting = bytes({IAC, DO, NEW_ENVIRON});
    EXPECT_EQ(probe(board.host(), board.port(), true, 3s).value, true);
    // Over plain TCP the same server speaks no Telnet at all.
    EXPECT_EQ(probe(board.host(), board.port(), false, 500ms).value, false);
}
