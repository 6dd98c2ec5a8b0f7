// The chat session's hot path, as a board drives it:
//
//   BM_MessageFrames      "message" frames, 4096-byte chunks, through drain -> JSON parse -> apply into a
//                          list already at its 5000 limit, with a listener on the model's row signals as a
//                          view would be; reports µs and heap allocations per event
//   BM_BurstMerge         the opening merge of a 200-message cached room with an overlapping 100-message
//   burst
//   BM_HostileFlood       floods a hostile board sends (joins of new people, direct messages for new
//                          conversations, typing, room activity, 20 KiB bodies, one search with as many
//                          results), each at two sizes; time_per_event stays flat when the handling is
//                          linear in the flood
//
//   BM_HugeBody           one "message" frame of 30 MB in 64 KiB chunks: the main thread's time, its longest
//                          single step (a chunk, or applying the event once a worker has read it),
//                          the applying step alone (apply_ms) and the worker's time beside them
//
//     build/release/bench/tavren_chat_bench    (a Release build; time_per_event is per frame)

#include "boardsession/BoardTransport.h"
#include "chat/ChatSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

// Measures the chat session from raw bytes to its message model, with no network and no real
// delays. The frame builders turn JSON objects into wire bytes, Rig joins a ChatSession to a
// transport that only hands bytes in and to a clock that moves on request, and each benchmark
// delivers prepared bytes and then checks the resulting list. The replaced global operator new
// feeds the counter below, and the benchmarks read it before and after the measured work.
// Preparation of new input stays outside both the timing and these readings.
std::atomic<long long> allocations { 0 };

} // namespace

// Replaces the global operator new for the whole program, so allocations of the linked libraries
// and of worker threads count too. The default array form calls this one. Memory that code takes
// directly with malloc is not counted.
void* operator new(std::size_t size)
{
    // Relaxed order is enough, as the counter guards no other data; only the sum has to be right.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // This form of operator new must never return null; failure has to leave as an exception.
    throw std::bad_alloc();
}
// Has to be replaced together with operator new: the memory came from malloc, so it must go back
// through free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The sized form, which the compiler may call when it knows the size. free needs no size, so it is
// ignored.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace tavren;
using namespace std::chrono_literals;

// A transport that claims to be connected and drops whatever is sent. Received data comes only
// from deliver, which passes the bytes to the inherited onDataReceived.
class NullTransport final : public BoardTransport {
public:
    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override { }
    void disconnect() override { }
    void closeAsLost(std::string_view) override { }
    void send(const QByteArray&) override { }
    bool isConnected() const override { return true; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }
    void deliver(const QByteArray& bytes) { onDataReceived(bytes); }
};

// Builds one frame: a byte of value 1, the payload length in four bytes with the highest first,
// then compact JSON. The length leaves out the five bytes in front, so a payload of 300 bytes
// starts with 1, 0, 0, 1, 44.
QByteArray frame(const QJsonObject& object)
{
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const auto length = std::uint32_t(payload.size());
    QByteArray out;
    out.append(char(1));
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return out + payload;
}

// The number goes into both the text and messageId, so different numbers give messages the list
// can tell apart; everything else stays equal.
QByteArray messageFrame(qint64 number)
{
    return frame({ { "type", "message" }, { "user", "bob" },
        { "body", "Hello everyone, this is chat line number " + QString::number(number) },
        { "channel", "lobby" }, { "messageId", number }, { "timestamp", "2026-01-02T03:04:05Z" } });
}

struct Rig {
    Rig()
    {
        // The raw pointer is taken before ownership moves into the services; it stays usable only
        // as long as the session keeps the transport.
        auto owned = std::make_unique<NullTransport>();
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        session = std::make_unique<ChatSession>(
            [] {
                Favorite favorite;
                favorite.host = "bbs.example";
                favorite.port = 23;
                return favorite;
            }(),
            "alice", "pw", std::move(services));
        session->connect();
        // These four bytes go in after connect and before the first frame.
        transport->deliver(QByteArray("TVP\x01", 4));
        // What a list view does on each change: look at the rows it was told about.
        QObject::connect(&session->chatMessages(), &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int) {
                benchmark::DoNotOptimize(session->chatMessages().data(session->chatMessages().index(first)));
            });
        QObject::connect(&session->chatMessages(), &QAbstractItemModel::rowsRemoved, [this] { ++removals; });
    }
    // Enters a room as the board would announce it, then moves the clock on by a second, so that
    // work the session scheduled within that time is done before measuring starts.
    void open(const QString& room)
    {
        transport->deliver(frame({ { "type", "channel" }, { "name", room } }));
        clock.advance(1s);
    }

    // The order of the members matters: they are destroyed from last to first, so the session goes
    // before the clock and the defaults it points to, and the folder goes last.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("bench.conf") };
    ManualScheduler clock;
    NullTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
    long long removals = 0;
};

void BM_MessageFrames(benchmark::State& state)
{
    constexpr int events = 50000;
    Rig rig;
    rig.open("lobby");
    QByteArray fill;
    for (int n = 1; n <= 5000; ++n)
        fill += messageFrame(n);
    // Fills the list to its limit before timing, so that each measured message also pushes an old
    // row out.
    rig.transport->deliver(fill);
    QByteArray stream;
    for (int n = 5001; n < 5001 + events; ++n)
        stream += messageFrame(n);
    // The first stream holds 5001 to 55000, so the next unused number is 55001.
    qint64 next = 5001 + events;
    long long allocationsSeen = 0;
    for (auto _ : state) {
        const long long before = allocations.load();
        // Chunk borders fall anywhere in a frame, so the receiving side also has to keep a partial
        // frame until the next chunk.
        for (qsizetype at = 0; at < stream.size(); at += 4096)
            rig.transport->deliver(stream.mid(at, 4096));
        // Only the difference over the delivery loop is added; building the next stream allocates
        // as well and must not count.
        allocationsSeen += allocations.load() - before;
        state.PauseTiming();
        // The next round needs numbers the list has not seen.
        stream.clear();
        for (int n = 0; n < events; ++n)
            stream += messageFrame(next++);
        state.ResumeTiming();
    }
    if (rig.session->chatMessages().size() != ChatSession::messageLimit)
        state.SkipWithError("the list left its limit");
    const double total = double(state.iterations()) * events;
    // A rate turned upside down gives seconds per event: 50000 events in 0.5 s show as 10 µs.
    state.counters["time_per_event"]
        = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_event"] = double(allocationsSeen) / total;
    state.SetItemsProcessed(int64_t(total));
}
BENCHMARK(BM_MessageFrames)->Unit(benchmark::kMillisecond);

void BM_BurstMerge(benchmark::State& state)
{
    Rig rig;
    rig.open("lobby");
    QByteArray cached;
    for (int n = 1; n <= 200; ++n)
        cached += messageFrame(n);
    rig.transport->deliver(cached);
    QList<QByteArray> burst;
    // Numbers 151 to 250 are a hundred frames: in the first round 50 of them are already cached
    // and 50 are new.
    for (int n = 151; n <= 250; ++n)
        burst.append(messageFrame(n));
    long long allocationsSeen = 0;
    // One failed round makes the whole run fail. The lowest good size is 200: the first round ends
    // with 150 + 100 lines, later ones with 100 + 100.
    bool merged = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Leaving the room and coming back makes the session open it anew, which each round needs.
        rig.open("other");
        rig.transport->deliver(
            frame({ { "type", "channel" }, { "name", "lobby" } })); // the cached 200 are on view
        // The first 99 frames arrive untimed and only wait; the last one sets off the merge.
        for (qsizetype i = 0; i + 1 < burst.size(); ++i)
            rig.transport->deliver(burst[i]);
        const long long before = allocations.load();
        state.ResumeTiming();
        rig.transport->deliver(burst.last()); // the hundredth: merged at once
        state.PauseTiming();
        allocationsSeen += allocations.load() - before;
        // The first round keeps 150 older lines in front, later ones (a cache of 51..250) keep 100.
        merged = merged && !rig.session->isOpening() && rig.session->chatMessages().size() >= 200;
        state.ResumeTiming();
    }
    if (!merged)
        state.SkipWithError("the merge did not happen");
    state.counters["allocs_per_merge"] = double(allocationsSeen) / double(state.iterations());
}
BENCHMARK(BM_BurstMerge)->Unit(benchmark::kMicrosecond);

// The order is part of the interface: the benchmark's first argument, 0 to 5, is cast to this
// type.
enum class Flood { Joins, DirectMessages, Typing, RoomActivity, LongBodies, SearchResults };

// Builds the whole flood in advance. The size counts the events of the chosen kind, which is not
// always the number of frames: a search is one frame with that many results, and room activity has
// one list frame in front.
QByteArray floodOf(Flood kind, int size)
{
    QByteArray stream;
    const QString longBody(20 * 1024, u'x');
    switch (kind) {
    case Flood::Joins:
        // 7919 and 1000003 share no factor, so the names stay distinct for i below 1000003, yet
        // come unsorted: i = 126 gives user997794 and i = 127 gives user5710. The product for
        // 40000 events still fits an int.
        for (int i = 0; i < size; ++i)
            stream
                += frame({ { "type", "join" }, { "user", "user" + QString::number((i * 7919) % 1000003) } });
        break;
    case Flood::DirectMessages:
        for (int i = 0; i < size; ++i)
            stream += frame({ { "type", "dm" }, { "user", "u" + QString::number(i) }, { "body", "hi" },
                { "channelName", "dm-" + QString::number(i) } });
        break;
    case Flood::Typing:
        for (int i = 0; i < size; ++i)
            stream += frame({ { "type", "typing" }, { "user", "bob" } });
        break;
    case Flood::RoomActivity: {
        // The rooms are announced first, so that the activity that follows names rooms from the
        // list.
        QJsonArray rooms;
        for (int i = 0; i < size; ++i)
            rooms.append(QJsonObject { { "name", "room" + QString::number(i) } });
        stream += frame({ { "type", "channelList" }, { "channels", rooms } });
        for (int i = 0; i < size; ++i)
            stream += frame({ { "type", "roomActivity" }, { "channel", "room" + QString::number(i) } });
        break;
    }
    // At 40000 events this stream alone takes over 800 MB of memory.
    case Flood::LongBodies:
        for (int i = 0; i < size; ++i)
            stream += frame(
                { { "type", "message" }, { "user", "bob" }, { "body", longBody }, { "messageId", i } });
        break;
    case Flood::SearchResults: {
        QJsonArray results;
        for (int i = 0; i < size; ++i)
            results.append(QJsonObject { { "user", "bob" }, { "body", "hit " + QString::number(i) } });
        stream += frame({ { "type", "searchResults" }, { "query", "x" }, { "results", results } });
        break;
    }
    }
    return stream;
}

void BM_HostileFlood(benchmark::State& state)
{
    const auto kind = Flood(state.range(0));
    const int size = int(state.range(1));
    const QByteArray stream = floodOf(kind, size);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh session each round, as the people and conversations left by one flood would
        // change the cost of the next.
        auto rig = std::make_unique<Rig>();
        rig->open("lobby");
        state.ResumeTiming();
        for (qsizetype at = 0; at < stream.size(); at += 65536)
            rig->transport->deliver(stream.mid(at, 65536));
        state.PauseTiming();
        // Only an upper bound is checked, because some kinds, such as typing, need not add any
        // message.
        if (rig->session->chatMessages().size() > ChatSession::messageLimit)
            state.SkipWithError("the list left its limit");
        rig.reset();
        state.ResumeTiming();
    }
    const double total = double(state.iterations()) * size;
    state.counters["time_per_event"]
        = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostileFlood)
    ->ArgNames({ "flood", "events" })
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5 }, { 5000, 40000 } })
    ->Unit(benchmark::kMillisecond);

void BM_HugeBody(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    QString body;
    body.reserve(30'000'000);
    // Nine characters at a time, so the body ends at 30,000,006, just past the reserved size.
    while (body.size() < 30'000'000)
        body += QStringLiteral("word *a* ");
    const QByteArray stream = frame({ { "type", "message" }, { "user", "bob" }, { "body", body },
        { "channel", "lobby" }, { "messageId", 1 } });
    body.clear();
    double longest = 0;
    double worker = 0;
    double apply = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->open("lobby");
        state.ResumeTiming();
        Clock::duration mainThread {};
        // Runs one piece of main-thread work, adds its time to the round's sum and raises the
        // longest step if this one took longer.
        const auto step = [&](auto&& work) {
            const auto started = Clock::now();
            work();
            const Clock::duration took = Clock::now() - started;
            mainThread += took;
            const double ms = std::chrono::duration<double, std::milli>(took).count();
            longest = std::max(longest, ms);
        };
        for (qsizetype at = 0; at < stream.size(); at += 65536)
            step([&] { rig->transport->deliver(stream.mid(at, 65536)); });
        // This is the time the main thread waits after the last chunk, not the worker's full
        // running time, as the worker may have started earlier.
        const auto waited = Clock::now();
        QThreadPool::globalInstance()->waitForDone();
        worker = std::chrono::duration<double, std::milli>(Clock::now() - waited).count();
        // The maximum is set aside and cleared so that the next step's time can be read alone,
        // then both are joined: 12 ms before and 5 ms for applying leave 12 as the longest.
        const double before = longest;
        longest = 0;
        // The worker's result reaches the session through the event loop, which nothing else runs
        // here.
        step([] { QCoreApplication::processEvents(); });
        apply = longest;
        longest = std::max(before, longest);
        // The reported time is the sum of the main-thread steps; the wait for the worker is left
        // out.
        state.SetIterationTime(std::chrono::duration<double>(mainThread).count());
        state.PauseTiming();
        if (rig->session->chatMessages().size() != 1)
            state.SkipWithError("the message did not arrive");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["worker_wait_ms"] = worker;
    state.counters["apply_ms"] = apply;
}
BENCHMARK(BM_HugeBody)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The application object must exist before the benchmarks run, since BM_HugeBody depends on its
// event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
