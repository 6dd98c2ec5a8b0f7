// The forums at the sizes a board may send, offscreen:
//
//   BM_ColourChangesLaidOut/N   a post of N colour changes (one a character) the whole way to the screen:
//                               cut to the shown length, rendered, built and laid out at a card's width
//   BM_ColourDocument/N         the document built and laid out from all N runs, nothing cut: the builder's
//                               own cost, which grows with N and no faster
//   BM_ThreadList/N             N threads in one "threadList": from the session applying it to the thread
//   list
//                               painted (the model reset and the view's first screenful); counter: rows laid
//                               out
//   BM_LargestFrame/0..3        an 8 MiB post, a 60 MiB post (the largest payload is 64 MiB), a
//                               100,000-thread list and the 60 MiB post sent again while it is open, each
//                               in socket-sized reads through the session into the split window until
//                               painted; counters: the longest main-thread step (ms) and the steps
//
//     build/bench/bench/tavren_forum_limits_bench    (a Release build; offscreen by itself)

#include "ScriptedTransport.h"

#include "connections/TelnetClient.h"
#include "forums/ANSIBodyRenderer.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ForumBodyDocument.h"
#include "forums/ui/ForumThreadListPane.h"
#include "forums/ui/ForumThreadPane.h"
#include "platform/Scheduler.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QJsonArray>
#include <QListView>
#include <QTextDocument>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace tavren;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

constexpr int cardWidth = 600;

// A colour change before every character, cycling through the 16 colours.
QString colourChanges(int changes)
{
    static const QString codes[] = { u"\x1b[31m"_s, u"\x1b[32m"_s, u"\x1b[1;33m"_s, u"\x1b[34m"_s,
        u"\x1b[0;35m"_s, u"\x1b[36m"_s, u"\x1b[1;37m"_s, u"\x1b[0;91m"_s };
    QString body;
    body.reserve(qsizetype(changes) * 8);
    for (int i = 0; i < changes; ++i) {
        body += codes[i % 8];
        body += QChar(u'a' + i % 26);
        if (i % 80 == 79)
            body += u"\r\n"_s;
    }
    return body;
}

void layOut(QTextDocument& document)
{
    document.setTextWidth(cardWidth);
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
}

void BM_ColourChangesLaidOut(benchmark::State& state)
{
    const QString body = colourChanges(int(state.range(0)));
    for (auto _ : state) {
        ForumBodyLayout shown = ForumBodyCache::make(body, QApplication::font(), Qt::black);
        layOut(*shown.document);
    }
    state.SetBytesProcessed(state.iterations() * body.size() * 2);
}
BENCHMARK(BM_ColourChangesLaidOut)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ColourDocument(benchmark::State& state)
{
    const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(colourChanges(int(state.range(0))));
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> document
            = ForumBodyDocument::document(rendered, QApplication::font(), Qt::black);
        layOut(*document);
    }
    state.counters["runs"] = double(rendered.runs.size());
}
BENCHMARK(BM_ColourDocument)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

QJsonObject listedThread(int id)
{
    return { { "id", QString::number(id) }, { "forumId", "f1" }, { "subject", u"Thread number %1"_s.arg(id) },
        { "author", QJsonObject { { "name", "bob" } } }, { "date", "2026-03-01T10:00:00Z" },
        { "body", u"The opening post of thread %1."_s.arg(id) }, { "isUnread", id % 3 == 0 },
        { "replyCount", id % 17 } };
}

QByteArray threadListFrame(int count)
{
    QJsonArray threads;
    for (int id = count; id >= 1; --id)
        threads.append(listedThread(id));
    return test::ScriptedTransport::jsonFrame(
        { { "type", "threadList" }, { "forumId", "f1" }, { "threads", threads }, { "total", count } });
}

QByteArray threadMessagesFrame(qsizetype bodyBytes)
{
    // Prose with a colour change every few lines, as a long log pasted with its colours; the escape codes
    // are rare enough that the frame stays within the largest payload accepted.
    QString body;
    body.reserve(bodyBytes + 512);
    QString line = u"\x1b[32m"_s;
    while (line.size() < 500)
        line += u"The quick brown fox jumps over the lazy dog, again and again.\r\n"_s;
    while (body.size() + line.size() <= bodyBytes)
        body += line;
    const QJsonObject message { { "id", "1" }, { "forumId", "f1" }, { "subject", "A long post" },
        { "author", QJsonObject { { "name", "bob" } } }, { "date", "2026-03-01T10:00:00Z" }, { "body", body },
        { "isUnread", true } };
    return test::ScriptedTransport::jsonFrame(
        { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", QJsonArray { message } } });
}

// A forums session logged in to a scripted board, in the split window at 1100 × 700, its forum selected.
struct LimitsBoard {
    LimitsBoard()
    {
        auto owned = std::make_unique<test::ScriptedTransport>();
        transport = owned.get();
        ForumsSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        Favorite board;
        board.id = QUuid::createUuid();
        board.host = u"bbs.example"_s;
        board.port = 23;
        board.isTavren = true;
        session = std::make_unique<ForumsSession>(board, u"alice"_s, u"pw"_s, std::move(services));
        session->connect();
        transport->comeUp();
        transport->deliver("Welcome\r\n" + QByteArray("TVP\x01", 4));
        event({ { "type", "forumTree" },
            { "conferences",
                QJsonArray { QJsonObject { { "id", "c1" }, { "name", "General" },
                    { "forums",
                        QJsonArray { QJsonObject {
                            { "id", "f1" }, { "name", "Lobby" }, { "canPost", true } } } } } } } });
        session->selectForum(u"f1"_s);
        event(
            { { "type", "threadList" }, { "forumId", "f1" }, { "threads", QJsonArray { listedThread(1) } } });
        view = std::make_unique<ClientForumsView>(*session);
        view->resize(1100, 700);
        view->show();
        settle();
    }

    void event(const QJsonObject& object) { transport->deliver(test::ScriptedTransport::jsonFrame(object)); }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QListView* threadList() const { return view->threadList()->list(); }

    ManualScheduler clock;
    test::ScriptedTransport* transport = nullptr;
    std::unique_ptr<ForumsSession> session;
    std::unique_ptr<ClientForumsView> view;
};

std::unique_ptr<LimitsBoard>& limitsBoardSlot()
{
    static std::unique_ptr<LimitsBoard> board;
    return board;
}

// Made on first use and ended before the application object (its widgets need it).
LimitsBoard& limitsBoard()
{
    std::unique_ptr<LimitsBoard>& board = limitsBoardSlot();
    if (!board)
        board = std::make_unique<LimitsBoard>();
    return *board;
}

double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The main thread's steps from handing the frame over until `done` holds and the window is painted: each
// turn of the event loop is one step, and so is the handing over.
struct Steps {
    Clock::duration total {};
    Clock::duration longest {};
    int count = 0;
    bool reached = false;

    void add(Clock::duration step)
    {
        total += step;
        longest = std::max(longest, step);
        ++count;
    }
};

template <typename Done> Steps handleFrame(LimitsBoard& board, const QByteArray& frame, Done done)
{
    Steps steps;
    auto started = Clock::now();
    // In the reads a socket delivers, each its own step, as the Telnet client hands them over.
    for (qsizetype at = 0; at < frame.size(); at += TelnetClient::maxReadSize) {
        started = Clock::now();
        board.transport->deliver(frame.sliced(at, std::min(TelnetClient::maxReadSize, frame.size() - at)));
        steps.add(Clock::now() - started);
    }
    const auto deadline = Clock::now() + 300s;
    while (Clock::now() < deadline) {
        started = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool finished = done();
        if (finished) {
            const QPixmap shown = board.view->grab();
            benchmark::DoNotOptimize(shown.cacheKey());
        }
        steps.add(Clock::now() - started);
        if (finished) {
            steps.reached = true;
            break;
        }
    }
    // The batches a long list is laid out in come after its first screen; they are steps too.
    for (int i = 0; i < 200; ++i) {
        started = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        steps.add(Clock::now() - started);
    }
    return steps;
}

void resetToOneThread(LimitsBoard& board)
{
    board.session->closeThread();
    board.event(
        { { "type", "threadList" }, { "forumId", "f1" }, { "threads", QJsonArray { listedThread(1) } } });
    board.settle();
}

void BM_ThreadList(benchmark::State& state)
{
    LimitsBoard& board = limitsBoard();
    const int count = int(state.range(0));
    const QByteArray frame = threadListFrame(count);
    for (auto _ : state) {
        state.PauseTiming();
        resetToOneThread(board);
        std::optional<Clock::time_point> applying;
        const QMetaObject::Connection mark
            = QObject::connect(board.session.get(), &ForumsSession::eventReceived, [&](const QJsonObject& e) {
                  if (!applying && e.value(u"type"_s).toString() == u"threadList"_s)
                      applying = Clock::now();
              });
        board.transport->deliver(frame);
        const auto deadline = Clock::now() + 120s;
        while (!applying && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(mark);
        // Applied within that turn; what is left is the first paint of the list.
        const QPixmap shown = board.threadList()->viewport()->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        const Clock::duration elapsed = Clock::now() - applying.value_or(Clock::now());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        state.counters["rows"] = double(board.threadList()->model()->rowCount());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThreadList)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargestFrame(benchmark::State& state)
{
    LimitsBoard& board = limitsBoard();
    const int which = int(state.range(0));
    const QByteArray frame = which == 0 ? threadMessagesFrame(8 * 1024 * 1024)
        : which == 1 || which == 3      ? threadMessagesFrame(60 * 1024 * 1024)
                                        : threadListFrame(100000);
    const char* labels[] = { "8 MiB post", "60 MiB post", "100,000 threads", "60 MiB post sent again" };
    state.SetLabel(labels[which]);
    for (auto _ : state) {
        resetToOneThread(board);
        Steps steps;
        if (which == 3) {
            // The open thread's answer again, as after a reconnect: the same post compared and replaced.
            board.view->model().chooseThread(u"1"_s);
            board.transport->deliver(frame);
            QThreadPool::globalInstance()->waitForDone();
            board.settle();
            steps = handleFrame(
                board, frame, [&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        } else if (which == 2) {
            steps = handleFrame(board, frame, [&] { return board.session->threads().size() == 100000; });
        } else {
            board.view->model().chooseThread(u"1"_s);
            board.settle();
            steps = handleFrame(board, frame, [&] {
                return !board.session->threadMessages().isEmpty()
                    && board.session->threadMessages().first().body.value_or(QString()).size() > 1024 * 1024;
            });
        }
        if (!steps.reached) {
            state.SkipWithError("the frame was never applied");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(steps.total).count());
        state.counters["longest_step_ms"] = milliseconds(steps.longest);
        state.counters["steps"] = steps.count;
    }
}
BENCHMARK(BM_LargestFrame)->DenseRange(0, 3)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    limitsBoardSlot().reset();
    return 0;
}
