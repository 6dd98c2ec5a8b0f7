// The forums session's receive path, as a board drives it:
//
//   BM_ThreadMessages      one "threadMessages" of 5,000 messages with 2 KB coloured bodies and no "preview"
//                          (about 10 MB), through ForumsSession::handlePacket until applied: parse, decode
//                          (every preview built from its body, on a worker) and apply; bytes/s
//   BM_ThreadMessagesMain  the same, counting only the main thread's part: handing the frame over and
//                          applying the decoded event
//   BM_JsonFloor           QJsonDocument::fromJson of the same bytes, the floor the above is measured against
//   BM_ThreadPage          a 20-thread "threadList" page applied to the thread list model with a view
//   attached
//
//     build/bench/bench/tavren_forums_bench

#include "boardsession/BoardTransport.h"
#include "forums/ForumsSession.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using namespace tavren;

// A connection that never opens: the benchmark feeds the session's packet handler itself.
class IdleTransport final : public BoardTransport {
public:
    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override { }
    void disconnect() override { }
    void closeAsLost(std::string_view) override { }
    void send(const QByteArray&) override { }
    // The session is told it has no connection, yet the benchmarks still work because they pass
    // frames straight to handlePacket.
    bool isConnected() const override { return false; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }
};

// Adds whole lines until the body holds at least 2,000 characters, so the result overshoots a
// little and never ends in the middle of a line or an escape sequence.
QString colouredBody(int seed)
{
    static const char* colours[] = { "\x1b[1;31m", "\x1b[32m", "\x1b[1;33m", "\x1b[36m", "\x1b[0;35m" };
    QString body;
    // The last pass can start at 1,999 characters and add at most about 90, quoted line included,
    // so 2,100 avoids a reallocation.
    body.reserve(2100);
    int line = 0;
    while (body.size() < 2000) {
        body += QString::fromLatin1(colours[(seed + line) % 5]);
        body += QStringLiteral("Line %1 of message %2, with some words to read\x1b[0m\r\n")
                    .arg(line)
                    .arg(seed);
        if (line % 4 == 3)
            body += QStringLiteral("> a quoted line from before\r\n");
        ++line;
    }
    return body;
}

QJsonObject message(int id, const QString& forum, std::optional<int> parent, bool withBody)
{
    QJsonObject object { { "id", QString::number(id) }, { "forumId", forum }, { "subject", "Subject" },
        { "author", QJsonObject { { "name", "bob" } } }, { "date", "2026-01-02T03:04:05Z" } };
    // A message without a parent gets no "parentId" key at all, rather than a null or empty one.
    if (parent)
        object["parentId"] = QString::number(*parent);
    if (withBody)
        object["body"] = colouredBody(id);
    return object;
}

QByteArray threadMessagesPayload()
{
    QJsonArray messages;
    messages.append(message(1, "1", std::nullopt, true));
    // Gives each parent four replies: ids 2 to 5 answer 1, ids 6 to 9 answer 2, and 5000 answers 1
    // + 4998 / 4 = 1250. A parent always has a lower id than its reply, so it comes earlier in the
    // array and no cycle can arise.
    for (int id = 2; id <= 5000; ++id)
        messages.append(message(id, "1", 1 + (id - 2) / 4, true));
    return QJsonDocument(
        QJsonObject { { "type", "threadMessages" }, { "rootId", "1" }, { "messages", messages } })
        .toJson(QJsonDocument::Compact);
}

QByteArray threadPagePayload()
{
    QJsonArray threads;
    // Counts down from 100 to 81, which makes 20 threads with the highest id first.
    for (int id = 100; id > 80; --id) {
        QJsonObject thread = message(id, "1", std::nullopt, true);
        thread["replyCount"] = 3;
        thread["lastAuthor"] = QJsonObject { { "name", "carol" } };
        threads.append(thread);
    }
    // The total of 45 is larger than the 20 threads carried here, so the page describes itself as
    // part of a longer list.
    return QJsonDocument(QJsonObject { { "type", "threadList" }, { "forumId", "1" }, { "threads", threads },
                             { "totalThreads", 45 } })
        .toJson(QJsonDocument::Compact);
}

std::unique_ptr<ForumsSession> makeSession()
{
    ForumsSession::Services services;
    services.transport = std::make_unique<IdleTransport>();
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = "Bench";
    board.host = "127.0.0.1";
    board.port = 2323;
    // The services are moved in because they own the transport through a unique pointer.
    return std::make_unique<ForumsSession>(board, "alice", "secret", std::move(services));
}

void BM_ThreadMessages(benchmark::State& state)
{
    const QByteArray payload = threadMessagesPayload();
    std::unique_ptr<ForumsSession> session = makeSession();
    for (auto _ : state) {
        // Emptying the reader stays out of the measured time. It is also what makes the wait below
        // meaningful, as messages left from the previous iteration would satisfy it at once.
        state.PauseTiming();
        session->openThread("1"); // empties the reader, as opening does
        state.ResumeTiming();
        session->handlePacket(PacketClient::PacketType::json, payload);
        // The decoded event reaches the session through this thread's event loop, so events must
        // run while waiting. The limit of 1 ms lets the size be checked often. The 5000 has to
        // match the count built by threadMessagesPayload.
        while (session->threadMessages().size() != 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_ThreadMessagesMain(benchmark::State& state)
{
    const QByteArray payload = threadMessagesPayload();
    std::unique_ptr<ForumsSession> session = makeSession();
    for (auto _ : state) {
        session->openThread("1");
        QElapsedTimer handOver;
        handOver.start();
        session->handlePacket(PacketClient::PacketType::json, payload);
        const qint64 handOverNs = handOver.nsecsElapsed();
        // Blocks until the worker has finished without running this thread's events, so the
        // decoded result stays queued and its application falls into the second timer. This relies
        // on the decoding running in the global thread pool.
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer apply;
        apply.start();
        QCoreApplication::processEvents();
        const qint64 applyNs = apply.nsecsElapsed();
        // One round of events must be enough to apply the messages. If it was not, the run is
        // reported as an error instead of showing a time that lacks the apply step.
        if (session->threadMessages().size() != 5000)
            state.SkipWithError("not applied");
        // The library expects seconds: 2 ms of handing over and 28 ms of applying give 30,000,000
        // ns, reported as 0.03.
        state.SetIterationTime(double(handOverNs + applyNs) / 1e9);
    }
}

void BM_JsonFloor(benchmark::State& state)
{
    const QByteArray payload = threadMessagesPayload();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(payload);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_ThreadPage(benchmark::State& state)
{
    const QByteArray payload = threadPagePayload();
    std::unique_ptr<ForumsSession> session = makeSession();
    // The page carries forum id "1" too, so it belongs to the forum selected here.
    session->selectForum("1");
    qsizetype rows = 0;
    // What a view attached to the model hears.
    QObject::connect(
        &session->threads(), &QAbstractItemModel::modelReset, [&] { rows = session->threads().size(); });
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty model, so the page is not compared with an identical
        // one left from the iteration before.
        session->threadModel().replaceAll({});
        state.ResumeTiming();
        session->handlePacket(PacketClient::PacketType::json, payload);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

BENCHMARK(BM_ThreadMessages)->Unit(benchmark::kMillisecond);
// Manual time makes the library use the sum given to SetIterationTime, which leaves out opening
// the thread and waiting for the worker.
BENCHMARK(BM_ThreadMessagesMain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any benchmark runs, since they process events and
    // receive results from worker threads.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
