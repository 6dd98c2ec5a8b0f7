// The share exchange's receive loop: a 2 MiB banner in 512-byte chunks, the ready marker, then a 1 MiB
// "targets" reply (about 20,000 people) in 512-byte chunks.  The floor is parsing that reply once with
// QJsonDocument; the whole receive loop should stay within twice the floor, and what the exchange keeps
// must not grow with the banner (the "held" counter).
// Run:  build-rel/bench/tavren_share_bench

#include "share/ShareExchange.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace tavren;

// Must stay the size that the targets are set for. The 2 MiB banner makes exactly 4,096 chunks of
// it, so any work repeated per chunk shows up in the time.
constexpr qsizetype chunkSize = 512;

QByteArray banner()
{
    // The line is 53 bytes long, so dividing by 52 gives slightly more copies than needed: 40,329
    // copies make 2,137,437 bytes, which left() cuts to exactly 2,097,152. The last line may
    // therefore be cut short.
    return QByteArray("Welcome to the Dune board, where the spice flows!  \r\n")
        .repeated(2 * 1024 * 1024 / 52)
        .left(2 * 1024 * 1024);
}

QByteArray targetsJson()
{
    QJsonArray people;
    // Each name is 50 characters, the number padded to five digits. With quotes and comma that is
    // 53 bytes, so 20,000 names come to about 1,060,000 bytes.
    for (int n = 0; people.size() < 20000; ++n)
        people.append(QStringLiteral("person-%1-of-the-dune-board-who-likes-the-spice")
                          .arg(n, 5, 10, QLatin1Char('0')));
    QJsonArray rooms;
    for (int n = 0; n < 200; ++n)
        rooms.append(QJsonObject { { "room", QStringLiteral("room %1").arg(n) }, { "topic", "A topic 😀" } });
    // Compact output has no line breaks, so the whole reply remains one line, ended only by the
    // "\r\n" that replyLine() adds.
    QByteArray json = QJsonDocument(QJsonObject { { "ok", true }, { "rooms", rooms },
                                        { "dms", QJsonArray { "bob" } }, { "people", people } })
                          .toJson(QJsonDocument::Compact);
    return json;
}

const QByteArray& replyLine()
{
    static const QByteArray line = "TAVREN-SHARE " + targetsJson() + "\r\n";
    return line;
}

// Raises held to the largest heldBytes() seen after a chunk. It never resets held, so a caller can
// carry one maximum over several calls.
void feedInChunks(ShareExchange& exchange, const QByteArray& bytes, qsizetype& held)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize) {
        // sliced() must not reach past the end, hence the shorter last chunk: 1,000 bytes go in as
        // 512 and then 488.
        exchange.feed(QByteArrayView(bytes).sliced(at, std::min(chunkSize, bytes.size() - at)));
        held = std::max(held, exchange.heldBytes());
    }
}

void BM_JsonFloor(benchmark::State& state)
{
    const QByteArray json = targetsJson();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(document.object().size());
    }
    state.counters["replyBytes"] = static_cast<double>(json.size());
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_JsonFloor)->Unit(benchmark::kMillisecond);

void BM_ReplyOnly(benchmark::State& state)
{
    for (auto _ : state) {
        ShareExchange exchange("{}\n");
        exchange.feed("TAVREN-SHARE-READY\r\n");
        qsizetype held = 0;
        feedInChunks(exchange, replyLine(), held);
        benchmark::DoNotOptimize(exchange.isFinished());
    }
    state.SetBytesProcessed(state.iterations() * replyLine().size());
}
BENCHMARK(BM_ReplyOnly)->Unit(benchmark::kMillisecond);

void BM_BannerThenReply(benchmark::State& state)
{
    const QByteArray text = banner();
    qsizetype heldBeforeReply = 0;
    for (auto _ : state) {
        ShareExchange exchange("{}\n");
        qsizetype held = 0;
        feedInChunks(exchange, text, held);
        // Taken before the marker is fed, so the counter covers the banner alone; held goes on to
        // include the reply.
        heldBeforeReply = std::max(heldBeforeReply, held);
        exchange.feed("TAVREN-SHARE-READY\r\n");
        feedInChunks(exchange, replyLine(), held);
        benchmark::DoNotOptimize(exchange.isFinished());
    }
    state.counters["heldBeforeReply"] = static_cast<double>(heldBeforeReply);
    state.SetBytesProcessed(state.iterations() * (text.size() + replyLine().size()));
}
BENCHMARK(BM_BannerThenReply)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
