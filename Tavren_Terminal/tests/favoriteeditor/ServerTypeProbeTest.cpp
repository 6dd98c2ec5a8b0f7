// The server-type probe against servers: the fake board as a Tavren board and as an ordinary one, inetutils'
// telnetd (which asks for NEW-ENVIRON like a Tavren board but is not one), OpenSSH's sshd, a closed port.
#include "AppStateFakes.h"

#include "FakeBoard.h"
#include "SSHServer.h"
#include "TelnetdPeer.h"

#include "connections/TavrenConfirmation.h"
#include "connections/TelnetParser.h"
#include "favorites/ServerTypeProbe.h"

#include <QTcpServer>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using Outcome = ServerTypeProbe::Outcome;

// Generous for a connection on loopback; only a board that never answers waits it out.
constexpr std::chrono::milliseconds limit = 2s;

struct Result {
    std::optional<Outcome> outcome;
    int calls = 0;
};

// The confirmation runs for real, with its time limit on a clock the test moves.
ServerTypeProbe::Options options(ManualScheduler& scheduler)
{
    ServerTypeProbe::Options made;
    made.limit = limit;
    made.confirm = [&scheduler](const QString& host, quint16 port, bool tls, QObject* context,
                       std::function<void(bool)> done) {
        TavrenConfirmation::check(host, port, tls, context, std::move(done), { &scheduler, nullptr });
    };
    return made;
}

// `expectingNo`: the confirmation may be timed out at any moment, since every way it can end then says no.  A
// board expected to say yes is given the time it takes to answer.
Result probe(
    const QString& host, quint16 port, ManualScheduler& scheduler, bool tls = false, bool expectingNo = true)
{
    Result result;
    ServerTypeProbe::check(
        host, port, tls, nullptr,
        [&result](Outcome outcome) {
            result.outcome = outcome;
            ++result.calls;
        },
        options(scheduler));
    FakeBoard::waitUntil(
        [&] {
            if (!result.outcome && expectingNo)
                scheduler.advance(TavrenConfirmation::timeLimit);
            return result.outcome.has_value();
        },
        10s);
    return result;
}

void actLikeTavren(FakeBoard& board, bool answersStatus)
{
    board.respondsLikeTavrenBoard = true;
    board.onSession = [answersStatus](FakeBoardSession* session) {
        session->sendDo(telnet::TTYPE);
        session->sendDo(telnet::NEW_ENVIRON);
        QObject::connect(session, &FakeBoardSession::telnetEventReceived, session, [session, answersStatus] {
            if (answersStatus && session->terminalTypes().contains("TAVREN-STATUS")
                && !session->property("answered").toBool()) {
                session->setProperty("answered", true);
                session->send("TAVREN-STATUS-READY\r\n");
            }
        });
    };
}

TEST(ServerTypeProbe, ATavrenBoardIsConfirmedWithoutALogin)
{
    ManualScheduler scheduler;
    FakeBoard board;
    actLikeTavren(board, true);
    ASSERT_TRUE(board.listen());
    const Result result = probe(board.host(), board.port(), scheduler, false, false);
    EXPECT_EQ(result.outcome, Outcome::tavren);
    EXPECT_EQ(result.calls, 1);
    // The probe's own connection and the confirming one; neither sent a login.
    EXPECT_EQ(board.connectionCount(), 2);
    for (const auto& session : board.sessions()) {
        if (session) {
            EXPECT_FALSE(session->environVariables()) << "a login went out";
        }
    }
}

TEST(ServerTypeProbe, AskingForNewEnvironAloneIsNotEnough)
{
    ManualScheduler scheduler;
    FakeBoard board;
    actLikeTavren(board, false);
    ASSERT_TRUE(board.listen());
    EXPECT_EQ(probe(board.host(), board.port(), scheduler).outcome, Outcome::notTavren);
}

// The probe's own connection ends the board's negotiation by declining every option before it hangs up, so
// that no board is left waiting for a terminal type that never comes.
TEST(ServerTypeProbe, TheProbeDeclinesTheBoardsOptionsBeforeItHangsUp)
{
    ManualScheduler scheduler;
    FakeBoard board;
    board.onSession = [](FakeBoardSession* session) {
        session->sendDo(telnet::TTYPE);
        session->sendDo(telnet::NEW_ENVIRON);
        session->sendWill(telnet::ECHO);
    };
    ASSERT_TRUE(board.listen());
    EXPECT_EQ(probe(board.host(), board.port(), scheduler).outcome, Outcome::notTavren);
    ASSERT_FALSE(board.sessions().isEmpty());
    QPointer<FakeBoardSession> first = board.sessions().front();
    ASSERT_TRUE(first);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return !first || !first->isOpen(); }, 10s));
    ASSERT_TRUE(first) << "the board keeps its ended sessions";
    using Kind = FakeBoardSession::TelnetEvent::Kind;
    EXPECT_TRUE(first->hasEvent(Kind::Wont, telnet::TTYPE));
    EXPECT_TRUE(first->hasEvent(Kind::Wont, telnet::NEW_ENVIRON));
    EXPECT_TRUE(first->hasEvent(Kind::Dont, telnet::ECHO));
    EXPECT_FALSE(first->environVariables()) << "a login went out";
}

TEST(ServerTypeProbe, TelnetdAsksForNewEnvironButIsAnOrdinaryBoard)
{
    if (!TelnetdPeer::available())
        GTEST_SKIP() << "telnetd or socat missing";
    TelnetdPeer telnetd("echo welcome; sleep 5");
    ASSERT_TRUE(telnetd.start()) << telnetd.log().toStdString();
    ManualScheduler scheduler;
    EXPECT_EQ(probe("127.0.0.1", telnetd.port(), scheduler).outcome, Outcome::notTavren);
}

TEST(ServerTypeProbe, AnSshServerIsReachedButIsNoBoardOfOurs)
{
    SSHServer sshd;
    if (!sshd.start())
        GTEST_SKIP() << "sshd did not start: " << sshd.log().toStdString();
    ManualScheduler scheduler;
    EXPECT_EQ(probe("127.0.0.1", sshd.port(), scheduler).outcome, Outcome::notTavren);
}

TEST(ServerTypeProbe, ABoardThatClosesAtOnceIsReachedAndNotTavren)
{
    ManualScheduler scheduler;
    FakeBoard board;
    board.onSession = [](FakeBoardSession* session) { session->close(); };
    ASSERT_TRUE(board.listen());
    EXPECT_EQ(probe(board.host(), board.port(), scheduler).outcome, Outcome::notTavren);
}

TEST(ServerTypeProbe, AClosedPortOrAFailedHandshakeIsUnreachable)
{
    ManualScheduler scheduler;
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
    const quint16 closed = reserve.serverPort();
    reserve.close();
    EXPECT_EQ(probe("127.0.0.1", closed, scheduler).outcome, Outcome::unreachable);
    EXPECT_EQ(probe("127.0.0.1", 0, scheduler).outcome, Outcome::unreachable);

    // A plain board probed over TLS: the handshake fails before anything is said.
    FakeBoard plain;
    plain.onSession = [](FakeBoardSession* session) { session->send("Welcome\r\n"); };
    ASSERT_TRUE(plain.listen());
    EXPECT_EQ(probe(plain.host(), plain.port(), scheduler, true).outcome, Outcome::unreachable);
}

TEST(ServerTypeProbe, NoAnswerToAGoneContext)
{
    FakeBoard board;
    ASSERT_TRUE(board.listen());
    int calls = 0;
    {
        QObject context;
        ServerTypeProbe::check(board.host(), board.port(), false, &context, [&](Outcome) { ++calls; });
    }
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
    bool second = false;
    ServerTypeProbe::check("127.0.0.1", 0, false, nullptr, [&](Outcome) { second = true; });
    FakeBoard::waitUntil([&] { return second; });
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace tavren
