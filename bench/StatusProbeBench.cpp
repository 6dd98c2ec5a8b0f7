// The status probe's receive path over a board that talks a lot: 1 MiB less a little of greeting in
// 4096-byte chunks, then the ready marker (or, for the reply, the request and then 1 MiB less a little of
// reply text before its line end).  Each chunk is handled as a connection hands it over, one queued step
// each; the cost per chunk must not grow with what came before.
// Run:  build-rel/bench/tavren_status_bench

#include "favorites/Favorite.h"
#include "platform/Scheduler.h"
#include "status/StatusProbe.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace tavren;

constexpr qsizetype chunkSize = 4096;
constexpr qsizetype chunks = (StatusProbe::maxBufferBytes - 2 * chunkSize) / chunkSize;

// A silent listener for the probes to connect to; the bytes are handed to them directly.  Each probe's
// connection is taken and kept until the next probe comes, so that the backlog never fills.
QTcpServer& listener()
{
    static QTcpServer* server = [] {
        auto* made = new QTcpServer;
        made->listen(QHostAddress::LocalHost, 0);
        QObject::connect(made, &QTcpServer::newConnection, made, [made] {
            static QTcpSocket* previous = nullptr;
            delete previous;
            previous = made->nextPendingConnection();
        });
        return made;
    }();
    return *server;
}

std::unique_ptr<StatusProbe> connectedProbe(bool& done)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.host = QStringLiteral("127.0.0.1");
    favorite.port = listener().serverPort();
    favorite.isTavren = true;
    auto probe = std::make_unique<StatusProbe>(
        favorite, "ann", "pw", [&done](const StatusProbe::Result&) { done = true; },
        StatusServices::inactive());
    // Time that never moves: no budget runs out here.
    static ManualScheduler standingStill;
    probe->setScheduler(standingStill);
    probe->start();
    while (!probe->client().isConnected() && !done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return probe;
}

void feed(StatusProbe& probe, const QByteArray& chunk)
{
    probe.client().processIncoming(chunk);
    QCoreApplication::processEvents();
}

void greetingBeforeTheMarker(benchmark::State& state)
{
    const QByteArray noise(chunkSize, 'x');
    for (auto _ : state) {

        bool done = false;
        std::unique_ptr<StatusProbe> probe = connectedProbe(done);

        for (qsizetype i = 0; i < chunks; ++i)
            feed(*probe, noise);
        feed(*probe, "TAVREN-STATUS-READY\r\n");
        if (!probe->sentCredentials() || done)
            state.SkipWithError("the marker was not found");
    }
    state.SetBytesProcessed(state.iterations() * chunks * chunkSize);
}
BENCHMARK(greetingBeforeTheMarker)->Unit(benchmark::kMillisecond);

void longReplyLine(benchmark::State& state)
{
    QByteArray text(chunkSize, 'a');
    for (auto _ : state) {

        bool done = false;
        std::unique_ptr<StatusProbe> probe = connectedProbe(done);

        feed(*probe, "TAVREN-STATUS-READY\r\n");
        feed(*probe, "TAVREN-STATUS {\"ok\":true,\"x\":\"");
        for (qsizetype i = 0; i < chunks; ++i)
            feed(*probe, text);
        feed(*probe, "\"}\r\n");
        if (!done)
            state.SkipWithError("no result");
    }
    state.SetBytesProcessed(state.iterations() * chunks * chunkSize);
}
BENCHMARK(longReplyLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
