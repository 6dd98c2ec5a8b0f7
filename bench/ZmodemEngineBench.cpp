// 64 MiB of random data over a socketpair: our receiver fed by sz and our sender feeding rz, each next to
// sz feeding rz directly through the same kind of socketpair.  Every received file is written to disk,
// as rz does.  Run a Release build:
//
//     ./build-release/bench/tavren_zmodem_engine_bench
#include "LrzszHarness.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace tavren;
using namespace tavren::test;
namespace fs = std::filesystem;

namespace {

constexpr size_t fileSize = size_t { 64 } << 20;

// The folders and the source file shared by the three benchmarks. root exists before the
// constructor body runs, since members are initialised first, wherever they stand in the struct.
struct Workspace {
    Workspace()
    {
        fs::create_directory(root / "send");
        fs::create_directory(root / "receive");
        writeFile(source(), randomBytes(fileSize, 42));
    }
    fs::path source() const { return root / "send" / "random.bin"; }
    fs::path received() const { return root / "receive" / "random.bin"; }
    // Run before a transfer, so that a file left by the previous one cannot pass the size check. A
    // missing file is no error here.
    void clearReceived() const
    {
        std::error_code ignored;
        fs::remove(received(), ignored);
    }
    TempDir root;
};

// Built on first use, which is ahead of the timed loops, so making the 64 MiB is not measured and
// happens once per process.
Workspace& workspace()
{
    static Workspace instance;
    return instance;
}

HarnessOptions benchOptions()
{
    HarnessOptions options;
    options.bound = std::chrono::milliseconds(120000);
    options.quietSpell = std::chrono::milliseconds(10000);
    return options;
}

// Marks the run as failed, so that a broken transfer is not shown as a speed. The callers that use
// describe() build its text before the call, also for a good run.
void finish(benchmark::State& state, bool ok, const std::string& what)
{
    if (!ok)
        state.SkipWithError(what.c_str());
}

// -1 stands for a file that is missing or cannot be queried, and it cannot equal the expected
// size.
int64_t receivedSize()
{
    std::error_code ignored;
    auto size = fs::file_size(workspace().received(), ignored);
    return ignored ? -1 : static_cast<int64_t>(size);
}

std::string describe(const HarnessResult& result)
{
    std::string out = "transfer failed: ";
    out.append(name(result.state.kind));
    if (result.error)
        out.append(" ").append(result.error->text());
    // A peer without an exit code is shown as "none", to tell it from one that ended with 0.
    out.append(", peer exit ")
        .append(result.peerExit ? std::to_string(*result.peerExit) : std::string("none"));
    out.append(", file of ")
        .append(std::to_string(receivedSize()))
        .append(" bytes; ")
        .append(result.peerStderr);
    return out;
}

void BM_SzIntoOurReceiver(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        w.clearReceived();
        PeerProcess sz({ "sz", "-q", "random.bin" }, w.root / "send");
        ZmodemEngine engine(ZmodemRole::receive);
        HarnessOptions options = benchOptions();
        // Has to be the folder that received() looks in, or the size check below would fail.
        options.saveInto = w.root / "receive";
        HarnessResult result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
        // The engine's state, the peer's exit code and the file size must all agree, as one side
        // may report success while the other failed. The size is compared, not the content.
        finish(state,
            result.state.kind == ZmodemState::Kind::completed && result.peerExit == 0
                && receivedSize() == static_cast<int64_t>(fileSize),
            describe(result));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_OurSenderIntoRz(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        w.clearReceived();
        PeerProcess rz({ "rz", "-q" }, w.root / "receive");
        ZmodemEngine engine(ZmodemRole::send);
        std::vector<ZmodemFileOffer> offers { ZmodemFileOffer(
            "random.bin", static_cast<int64_t>(fileSize), std::nullopt, w.source()) };
        HarnessResult result
            = runAgainstPeer(engine, rz, engine.start(std::move(offers), openFileReaders()), benchOptions());
        finish(state,
            result.state.kind == ZmodemState::Kind::completed && result.peerExit == 0
                && receivedSize() == static_cast<int64_t>(fileSize),
            describe(result));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void BM_SzIntoRz(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        w.clearReceived();
        auto [sz, rz] = PeerProcess::joined(
            { "sz", "-q", "random.bin" }, { "rz", "-q" }, w.root / "send", w.root / "receive");
        // The waits follow one another, so the 10 seconds for rz count from the end of the wait
        // for sz, not from the start of the transfer.
        auto szExit = sz.waitForExit(std::chrono::milliseconds(120000));
        auto rzExit = rz.waitForExit(std::chrono::milliseconds(10000));
        finish(state, szExit == 0 && rzExit == 0 && receivedSize() == static_cast<int64_t>(fileSize),
            "lrzsz failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

} // namespace

// Wall time, because much of the work is done in other processes, whose CPU time this one's clock
// would miss. Three fixed iterations make 3 * 64 MiB = 201326592 bytes per result.
BENCHMARK(BM_SzIntoRz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SzIntoOurReceiver)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurSenderIntoRz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
