// The thread pane offscreen at 900 × 600 over a generated 5,000-post thread (a third each 2 KB 16-colour
// art, 1 KB prose with links and plain art; replies nested up to 40 deep), the session's delays on a
// manual clock (so only the first scroll to the first unread post happens), each frame a grab of the list.
//
//   BM_OpenAtFirstUnread   "threadMessages" set → the first frame painted with the first unread post on
//                          top; counters: rows on screen, bodies rendered
//   BM_PageScroll          a page down per frame from there, 300 frames: median and 99th percentile (ms),
//                          bodies rendered per frame
//   BM_NewReply            a reply arriving 5 s after the opening, far down the thread → painted; bodies
//                          rendered per reply, for the first (which takes the list there) and the later ones
//
//     build-rel/bench/tavren_forum_pane_bench    (a Release build; offscreen by itself)

#include "ScriptedTransport.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ThreadItemModel.h"
#include "forums/ThreadPositioner.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "forums/ui/ForumThreadListView.h"
#include "forums/ui/ForumThreadPane.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace tavren;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

constexpr int postCount = 5000;
constexpr int firstUnread = 2500; // by id: posts from here on are unread

QString paneArtBody(int seed)
{
    static const char* colours[] = { "\x1b[1;31m", "\x1b[32m", "\x1b[1;33m", "\x1b[36m", "\x1b[0;35m",
        "\x1b[44;37m", "\x1b[1;94m", "\x1b[0m" };
    QString body = QString::number(seed) + u' ';
    int cell = seed;
    while (body.size() < 2000) {
        body += QString::fromLatin1(colours[cell++ % 8]);
        body += u"\u2588\u2593\u2592\u2591 \u2554\u2550\u2557 "_s;
        if (cell % 6 == 0)
            body += u"\r\n"_s;
    }
    return body;
}

QString paneProseBody(int seed)
{
    QString body;
    while (body.size() < 1000)
        body += u"Some words of post %1, see https://example.org/page/%1 for more.\n"_s.arg(seed);
    return body;
}

QString panePlainArtBody(int seed)
{
    QString body = QString::number(seed) + u'\n';
    while (body.size() < 1000)
        body += u"\u250C\u2500\u2500\u2510   col one   col two\n"_s;
    return body;
}

QJsonObject paneMessage(int id, int parent, const QString& body)
{
    QJsonObject message { { "id", QString::number(id) }, { "forumId", "f1" },
        { "subject", u"Post %1"_s.arg(id) }, { "author", QJsonObject { { "name", "bob" } } },
        { "date", "2026-03-01T10:00:00Z" }, { "body", body }, { "isUnread", id >= firstUnread } };
    if (parent > 0)
        message["parentId"] = QString::number(parent);
    return message;
}

QJsonArray paneThread()
{
    QJsonArray messages { paneMessage(1, 0, u"The first post of the thread."_s) };
    QRandomGenerator random(107);
    std::vector<int> depth { 0, 0 };
    for (int id = 2; id <= postCount; ++id) {
        int parent = 0;
        do
            parent = 1 + int(random.bounded(id - 1));
        while (depth[std::size_t(parent)] >= 40);
        depth.push_back(depth[std::size_t(parent)] + 1);
        const QString body = id % 3 == 0 ? paneArtBody(id)
            : id % 3 == 1                ? paneProseBody(id)
                                         : panePlainArtBody(id);
        messages.append(paneMessage(id, parent, body));
    }
    return messages;
}

// A forums session logged in to a scripted board, its pane shown at 900 × 600.
struct PaneBoard {
    PaneBoard()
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
        event({ { "type", "threadList" }, { "forumId", "f1" },
            { "threads", QJsonArray { paneMessage(1, 0, u"root"_s) } } });
        session->selectForum(u"f1"_s);
        model = std::make_unique<ForumsViewModel>(*session, ForumsPane::split());
        pane = std::make_unique<ForumThreadPane>(*model);
        pane->resize(900, 600);
        pane->show();
        settle();
        thread = test::ScriptedTransport::jsonFrame(
            { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", paneThread() } });
    }

    void event(const QJsonObject& object) { transport->deliver(test::ScriptedTransport::jsonFrame(object)); }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Closes the thread and opens it again without its messages, in a new pane (nothing rendered yet).
    void reopen()
    {
        session->closeThread();
        settle();
        pane = std::make_unique<ForumThreadPane>(*model);
        pane->resize(900, 600);
        pane->show();
        settle();
        model->chooseThread(u"1"_s);
        settle();
    }
    QString topId() const { return pane->visibleMessageIds().value(0); }
    // Hands the board's bytes to the session and runs the event loop until it applies the event of this
    // type (large lists are decoded off the main thread); the time it began applying it.
    Clock::time_point deliverAndApply(const QByteArray& frame, const QString& type)
    {
        std::optional<Clock::time_point> applied;
        const QMetaObject::Connection mark
            = QObject::connect(session.get(), &ForumsSession::eventReceived, [&](const QJsonObject& event) {
                  if (!applied && event.value(u"type"_s).toString() == type)
                      applied = Clock::now();
              });
        transport->deliver(frame);
        const auto deadline = Clock::now() + 120s;
        while (!applied && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(mark);
        return applied.value_or(Clock::now());
    }

    ManualScheduler clock;
    test::ScriptedTransport* transport = nullptr;
    std::unique_ptr<ForumsSession> session;
    std::unique_ptr<ForumsViewModel> model;
    std::unique_ptr<ForumThreadPane> pane;
    QByteArray thread;
};

std::unique_ptr<PaneBoard>& paneBoardSlot()
{
    static std::unique_ptr<PaneBoard> board;
    return board;
}

// Made on first use and ended before the application object (its widgets need it).
PaneBoard& paneBoard()
{
    std::unique_ptr<PaneBoard>& board = paneBoardSlot();
    if (!board)
        board = std::make_unique<PaneBoard>();
    return *board;
}

double paneMilliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Frames until the first unread post is on top; the time to that frame from `started`.  The first frame
// is painted with whatever the applying of the event left to do.
Clock::duration frameWithFirstUnreadOnTop(PaneBoard& board, Clock::time_point started, int& frames)
{
    const QString target = board.pane->positioner().firstUnreadId().value_or(QString());
    for (frames = 1; frames < 200; ++frames) {
        if (frames > 1)
            QCoreApplication::processEvents();
        const QPixmap shown = board.pane->list()->viewport()->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        if (board.topId() == target)
            return Clock::now() - started;
    }
    return Clock::duration::zero();
}

void BM_OpenAtFirstUnread(benchmark::State& state)
{
    PaneBoard& board = paneBoard();
    for (auto _ : state) {
        board.reopen();
        const int rendersBefore = board.pane->cards().bodyRenders();
        // The clock starts when the session begins applying the messages, before the pane hears of them.
        const Clock::time_point started = board.deliverAndApply(board.thread, u"threadMessages"_s);
        int frames = 0;
        const Clock::duration elapsed = frameWithFirstUnreadOnTop(board, started, frames);
        if (elapsed == Clock::duration::zero()) {
            state.SkipWithError("the first unread post never came to the top");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        state.counters["frames"] = frames;
        state.counters["rows_on_screen"] = double(board.pane->list()->liveRows());
        state.counters["bodies_rendered"] = double(board.pane->cards().bodyRenders() - rendersBefore);
    }
}
BENCHMARK(BM_OpenAtFirstUnread)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PageScroll(benchmark::State& state)
{
    PaneBoard& board = paneBoard();
    for (auto _ : state) {
        board.reopen();
        const Clock::time_point applied = board.deliverAndApply(board.thread, u"threadMessages"_s);
        int frames = 0;
        frameWithFirstUnreadOnTop(board, applied, frames);
        QScrollBar* bar = board.pane->list()->verticalScrollBar();
        const int rendersBefore = board.pane->cards().bodyRenders();
        std::vector<double> steps;
        Clock::duration total {};
        for (int step = 0; step < 300 && bar->value() < bar->maximum(); ++step) {
            const auto started = Clock::now();
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            const QPixmap shown = board.pane->list()->viewport()->grab();
            const auto elapsed = Clock::now() - started;
            benchmark::DoNotOptimize(shown.cacheKey());
            steps.push_back(paneMilliseconds(elapsed));
            total += elapsed;
        }
        state.SetIterationTime(std::chrono::duration<double>(total).count());
        std::sort(steps.begin(), steps.end());
        if (steps.empty())
            continue;
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
        state.counters["max_ms"] = steps.back();
        state.counters["frames"] = double(steps.size());
        state.counters["renders_per_frame"]
            = double(board.pane->cards().bodyRenders() - rendersBefore) / double(steps.size());
        state.counters["widget_sets"] = double(board.pane->list()->widgetSets());
    }
}
BENCHMARK(BM_PageScroll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NewReply(benchmark::State& state)
{
    PaneBoard& board = paneBoard();
    board.reopen();
    const Clock::time_point applied = board.deliverAndApply(board.thread, u"threadMessages"_s);
    int frames = 0;
    frameWithFirstUnreadOnTop(board, applied, frames);
    board.clock.advance(5s); // a reply well after the thread opened: it comes to the centre
    board.settle();
    int next = postCount + 1;
    int renders = 0;
    int firstRenders = 0;
    for (auto _ : state) {
        const QByteArray reply = test::ScriptedTransport::jsonFrame({ { "type", "newMessage" },
            { "rootId", "1" }, { "message", paneMessage(next, firstUnread, paneArtBody(next)) } });
        ++next;
        const int before = board.pane->cards().bodyRenders();
        const Clock::time_point started = board.deliverAndApply(reply, u"newMessage"_s);
        QCoreApplication::processEvents();
        const QPixmap shown = board.pane->list()->viewport()->grab();
        const auto elapsed = Clock::now() - started;
        benchmark::DoNotOptimize(shown.cacheKey());
        const int rendered = board.pane->cards().bodyRenders() - before;
        if (next == postCount + 2)
            firstRenders = rendered;
        renders += rendered;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    state.counters["renders_per_reply"] = double(renders) / double(state.iterations());
    // The first reply takes the list to where replies land, which shows posts not seen before; each reply
    // after it is read where the last one was.
    state.counters["renders_first_reply"] = firstRenders;
    state.counters["renders_per_later_reply"] = double(renders - firstRenders)
        / double(std::max<benchmark::IterationCount>(1, state.iterations() - 1));
}
BENCHMARK(BM_NewReply)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
    paneBoardSlot().reset();
    return 0;
}
