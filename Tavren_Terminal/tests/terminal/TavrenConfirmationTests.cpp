/*
 * Runs the Tavren probe against scripted boards and checks which answer it gives, when, and how
 * many times. ProbedBoard scripts the far end, the local check helper starts the probe, and
 * Outcome collects what its callback reports. Socket traffic needs the real Qt event loop, which
 * waitFor and qWait keep turning, while the probe's time limit follows a ManualScheduler that
 * moves only when a test advances it. An answer that arrives without an advance therefore came
 * from the connection and not from the time limit.
 */
#include "connections/TavrenConfirmation.h"
#include "connections/TelnetParser.h"

#include "FakeBoard.h"
#include "TerminalTestSupport.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// A board that asks for the terminal type and NEW-ENVIRON; `answer` is what it says to the status-only type.
struct ProbedBoard {
    explicit ProbedBoard(std::optional<QByteArray> answer)
    {
        board.respondsLikeTavrenBoard = true;
        // The handler runs after the constructor has returned, so it holds its own copy of
        // `answer`.
        board.onSession = [answer](FakeBoardSession* session) {
            session->sendDo(telnet::TTYPE);
            session->sendDo(telnet::NEW_ENVIRON);
            // The slot runs on every Telnet event and the type stays listed once reported, so the
            // "answered" property limits the reply to one. With std::nullopt the board negotiates
            // but sends no text.
            QObject::connect(session, &FakeBoardSession::telnetEventReceived, session, [session, answer] {
                if (answer && session->terminalTypes().contains("TAVREN-STATUS")
                    && !session->property("answered").toBool()) {
                    // Tests also wait on this property to know that the probe has named its type
                    // and the board has replied.
                    session->setProperty("answered", true);
                    session->send(*answer);
                }
            });
        };
        EXPECT_TRUE(board.listen());
    }
    FakeBoard board;
};

struct Outcome {
    std::optional<bool> answer;
    int calls = 0;
};

// Returns before the answer is known. The callback keeps a reference to `outcome` and the probe a
// pointer to `scheduler`, so both must outlive the probe.
void check(FakeBoard& board, ManualScheduler& scheduler, Outcome& outcome, QObject* context = nullptr)
{
    TavrenConfirmation::check(board.host(), board.port(), false, context,
        [&outcome](bool yes) {
            outcome.answer = yes;
            ++outcome.calls;
        },
        { &scheduler, nullptr });
}

} // namespace

// The marker is found wherever the stream splits it, and only the whole marker counts.
TEST(TavrenConfirmation, MarkerMatcherFindsASplitMarker)
{
    struct Case {
        std::vector<QByteArray> pieces;
        bool found;
    };
    // The last case needs care: after "TAVREN-" the next T is not the expected S, yet it must
    // count as the start of a new match.
    const Case cases[] = {
        { { "login: TAVREN-STATUS-READY\r\n" }, true },
        { { "TAVREN-STA", "TUS-READY" }, true },
        { { "T", "A", "VREN-STATUS-REA", "D", "Y" }, true },
        { { "TAVREN-STATUS-REA", "DX" }, false },
        { { "TAVREN-STATUS {\"a\":1}", "READY" }, false },
        { { "TAVREN-TAVREN-STATUS-", "READY" }, true },
    };
    for (const Case& each : cases) {
        TavrenConfirmation::MarkerMatcher matcher;
        bool found = false;
        // feed() stands on the left of || so that every piece reaches the matcher, even after a
        // match.
        for (const QByteArray& piece : each.pieces)
            found = matcher.feed(piece) || found;
        EXPECT_EQ(found, each.found) << each.pieces.front().toStdString();
    }
}

// A Tavren board answers the status-only terminal type with the marker: yes, and nothing but the Telnet
// negotiation left the machine (no status request, no login).
TEST(TavrenConfirmation, ConfirmsABoardThatAnswersTheStatusType)
{
    ProbedBoard probed(QByteArray("TAVREN-STA"));
    ManualScheduler scheduler;
    Outcome outcome;
    // The capture copies the old handler before the assignment replaces it. Its slot is connected
    // first and so runs first: it sends "TAVREN-STA", and this one then sends the rest.
    probed.board.onSession = [inner = probed.board.onSession](FakeBoardSession* session) {
        inner(session);
        QObject::connect(session, &FakeBoardSession::telnetEventReceived, session, [session] {
            if (session->property("answered").toBool() && !session->property("rest").toBool()) {
                session->setProperty("rest", true);
                session->send("TUS-READY\r\n");
            }
        });
    };
    check(probed.board, scheduler, outcome);
    EXPECT_EQ(outcome.calls, 0);
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.answer, true);
    FakeBoardSession* session = probed.board.lastSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->terminalTypes().contains("TAVREN-STATUS"));
    EXPECT_TRUE(session->receivedData().isEmpty()) << session->receivedData().toStdString();
    ASSERT_TRUE(waitFor([&] { return !session->isOpen(); }));
    // A timeout still pending within these 10 s would raise the count to 2.
    scheduler.advance(10s);
    EXPECT_EQ(outcome.calls, 1);
}

// An ordinary board that asks for NEW-ENVIRON but knows no status type, one that hangs up, and a port where
// nobody listens are all no; the first only once the time limit has passed.
TEST(TavrenConfirmation, EverythingElseIsNo)
{
    {
        ProbedBoard probed(QByteArray("Welcome to an ordinary board\r\nlogin: "));
        ManualScheduler scheduler;
        Outcome outcome;
        check(probed.board, scheduler, outcome);
        ASSERT_TRUE(waitFor([&] {
            return probed.board.lastSession() && probed.board.lastSession()->property("answered").toBool();
        }));
        QTest::qWait(50);
        EXPECT_EQ(outcome.calls, 0);
        // The manual clock has stood still since the probe began, so this stops exactly 1 ms short
        // of the limit.
        scheduler.advance(TavrenConfirmation::timeLimit - 1ms);
        EXPECT_EQ(outcome.calls, 0);
        scheduler.advance(1ms);
        EXPECT_EQ(outcome.answer, false);
    }
    {
        ProbedBoard probed(std::nullopt);
        // Replaces the scripted handler, so the line closes before any negotiation. The clock is
        // never advanced here, so the hang-up alone must produce the no.
        probed.board.onSession = [](FakeBoardSession* session) { session->close(); };
        ManualScheduler scheduler;
        Outcome outcome;
        check(probed.board, scheduler, outcome);
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.answer, false);
    }
    {
        RefusingPort refusing;
        ASSERT_TRUE(refusing.isBound());
        const quint16 port = refusing.port();
        ManualScheduler scheduler;
        Outcome outcome;
        TavrenConfirmation::check("127.0.0.1", port, false, nullptr,
            [&](bool yes) {
                outcome.answer = yes;
                ++outcome.calls;
            },
            { &scheduler, nullptr });
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.answer, false);
    }
}

// The answer is not delivered once the asker is gone.
TEST(TavrenConfirmation, NoAnswerToAGoneContext)
{
    ProbedBoard probed(QByteArray("login: "));
    ManualScheduler scheduler;
    Outcome outcome;
    auto context = std::make_unique<QObject>();
    check(probed.board, scheduler, outcome, context.get());
    ASSERT_TRUE(waitFor([&] {
        return probed.board.lastSession() && probed.board.lastSession()->property("answered").toBool();
    }));
    // The probe is now waiting with the marker still unseen. The real wait lets queued events run
    // and the advance covers the time limit; neither may call back.
    context.reset();
    QTest::qWait(100);
    scheduler.advance(10s);
    EXPECT_EQ(outcome.calls, 0);
}
