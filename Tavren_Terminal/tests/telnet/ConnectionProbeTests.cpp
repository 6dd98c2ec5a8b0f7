/*
 * Checks that a server is recognised as a board by one Telnet request, IAC DO NEW_ENVIRON, and
 * that each probe answers exactly once. The matcher is tested alone on cut byte streams; the other
 * tests run a whole probe through one helper against real loopback sockets. Network events take
 * real time there, while the probe's time limit follows a manual scheduler, so a test decides
 * whether the limit is ever reached.
 */
#include "connections/ConnectionProbe.h"
#include "connections/TelnetParser.h"
#include "platform/Scheduler.h"

#include "FakeBoard.h"
#include "TestSupport.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::telnet;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

enum class Limit { neverRunsOut, runsOut };

// The answer of one probe.  Unless the limit is to run out, it must come from what the server does
// alone; when it is, no answer may come before it.
std::optional<bool> probe(const QString& host, quint16 port, bool tls, Limit limit)
{
    std::optional<bool> answer;
    // This clock moves only through advance(). With `neverRunsOut` it stands still, so an answer
    // can come only from the connection.
    ManualScheduler scheduler;
    QObject context;
    int calls = 0;
    ConnectionProbe::check(
        host, port, tls, &context,
        [&](bool v) {
            ++calls;
            answer = v;
        },
        scheduler);
    EXPECT_FALSE(answer) << "answered inside check()";
    if (limit == Limit::runsOut) {
        // Stops one millisecond short of the limit, then lets real time pass so that a premature
        // answer from the socket would show. The last millisecond then reaches the limit exactly.
        scheduler.advance(ConnectionProbe::timeLimit - 1ms);
        FakeBoard::waitUntil([] { return false; }, 100ms);
        EXPECT_FALSE(answer) << "answered before the time limit";
        scheduler.advance(1ms);
    }
    FakeBoard::waitUntil([&] { return answer.has_value(); }, 10s);
    // The extra wait gives a second callback time to arrive, which the count below would catch.
    FakeBoard::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(calls, 1);
    return answer;
}

} // namespace

TEST(ConnectionProbe, SignatureIsFoundAcrossPieces)
{
    // In the second stream the request starts at the second IAC. A matcher that dropped back to
    // its start on the repeated IAC would miss it.
    const QByteArray streams[]
        = { bytes({ 'h', 'i', IAC, DO, NEW_ENVIRON }), bytes({ IAC, IAC, DO, NEW_ENVIRON }) };
    for (const QByteArray& stream : streams) {
        // Cuts at 0 and at the full size make one piece empty; the five-byte stream is cut in six
        // ways.
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            ConnectionProbe::SignatureMatcher matcher;
            const bool first = matcher.feed(QByteArrayView(stream).first(cut));
            const bool second = matcher.feed(QByteArrayView(stream).sliced(cut));
            EXPECT_TRUE(first || second) << show(stream) << " cut at " << cut;
        }
    }
    ConnectionProbe::SignatureMatcher matcher;
    // WILL NEW_ENVIRON is not the request, and the piece ends on a half match, IAC DO.
    EXPECT_FALSE(matcher.feed(bytes({ IAC, DO, TTYPE, IAC, WILL, NEW_ENVIRON, IAC, DO })));
    // The 'x' breaks that half match, so the NEW_ENVIRON behind it must not complete it.
    EXPECT_FALSE(matcher.feed(bytes({ 'x', NEW_ENVIRON })));
}

TEST(ConnectionProbe, AnswersByWhatTheServerSends)
{
    struct Row {
        const char* name;
        std::function<void(FakeBoardSession*)> behave;
        bool answer;
        Limit limit;
    };
    const Row rows[] = {
        { "banner, then the request split over two writes",
            [](FakeBoardSession* s) {
                s->sendText("Welcome to the board\r\n");
                s->send(bytes({ IAC, DO, TTYPE, IAC }));
                // The pause puts the two halves of the request into separate writes, so the match
                // has to survive from one read to the next.
                QTimer::singleShot(100, s, [s] { s->send(bytes({ DO, NEW_ENVIRON })); });
            },
            true, Limit::neverRunsOut },
        { "only DO TTYPE, then close",
            [](FakeBoardSession* s) {
                s->sendDo(TTYPE);
                s->close();
            },
            false, Limit::neverRunsOut },
        { "closed at once", [](FakeBoardSession* s) { s->close(); }, false, Limit::neverRunsOut },
        { "silent", [](FakeBoardSession*) {}, false, Limit::runsOut },
    };
    for (const Row& row : rows) {
        FakeBoard board;
        ASSERT_TRUE(board.listen());
        board.onSession = row.behave;
        std::optional<bool> answer = probe(board.host(), board.port(), false, row.limit);
        ASSERT_TRUE(answer) << row.name;
        EXPECT_EQ(*answer, row.answer) << row.name;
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
    // Read before close(), since a server that no longer listens reports port 0. Closing it then
    // leaves a port where nothing answers.
    const quint16 port = closed.serverPort();
    closed.close();
    // Refused at once, not after the time limit.
    EXPECT_EQ(probe("127.0.0.1", port, false, Limit::neverRunsOut), false);
    // Port 0 cannot be connected to, yet the answer must still come after check() has returned,
    // and once.
    EXPECT_EQ(probe("127.0.0.1", 0, false, Limit::neverRunsOut), false);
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
    board.greeting = bytes({ IAC, DO, NEW_ENVIRON });
    EXPECT_EQ(probe(board.host(), board.port(), true, Limit::neverRunsOut), true);
    // Over plain TCP the same server speaks no Telnet at all: it waits for a handshake that never comes.
    EXPECT_EQ(probe(board.host(), board.port(), false, Limit::runsOut), false);
}
