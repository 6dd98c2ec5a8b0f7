// The terminal byte path on the six shared workloads: each file fed in 4096-byte chunks through
// ANSIParser::feed into one reused action list and ANSIScreen::processActions, on a 160 x 50 screen
// with a 10000-row scrollback, as the terminal window does with received data.
//
//     build/bench/tavren_bytepath_bench [WORKLOAD_DIR]      (default /tmp/tavren-workloads)
//     ../shared/bench/compare-peers /tmp/tavren-workloads   (libvterm and libtsm on the same files)
//
// Missing workloads are generated with ../shared/bench/gen_workloads.py.  `MB/s` is bytes / 1e6 per
// second of feeding, the unit of compare-peers.

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kMaxScrollback = 10000;
constexpr std::size_t kChunk = 4096;
constexpr const char* kWorkloads[]
    = { "ansi_art", "cursor_motion", "dense_cells", "scroll_region", "scrolling", "unicode" };

std::filesystem::path workloadDir = "/tmp/tavren-workloads";

bool ensureWorkloads()
{
    bool complete = true;
    for (const char* name : kWorkloads)
        complete = complete && std::filesystem::exists(workloadDir / (std::string(name) + ".bin"));
    if (complete)
        return true;
    std::string command = "python3 '" TAVREN_SOURCE_DIR "/../shared/bench/gen_workloads.py' '"
        + workloadDir.string() + "' 16777216 >/dev/null";
    return std::system(command.c_str()) == 0;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void feedWorkload(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool fastPaths)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<tavren::ANSIScreen>(kWidth, kHeight, kMaxScrollback);
        screen->setShortcutsEnabled(fastPaths);
        tavren::ANSIParser parser;
        parser.setFastPathEnabled(fastPaths);
        std::vector<tavren::ANSIAction> actions;
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            std::size_t size = std::min(kChunk, bytes.size() - at);
            actions.clear();
            parser.feed(std::span<const std::uint8_t>(bytes.data() + at, size), actions);
            screen->processActions(actions);
            (void)screen->drainHostResponses();
        }
        benchmark::DoNotOptimize(screen->row(0)[0]);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        workloadDir = argv[1];
    if (!ensureWorkloads()) {
        std::fprintf(stderr, "cannot find or generate the workloads in %s\n", workloadDir.c_str());
        return 1;
    }
    // Loaded once; the benchmarks refer to them for the rest of the run.
    static std::vector<std::vector<std::uint8_t>> files;
    files.reserve(std::size(kWorkloads));
    for (const char* name : kWorkloads) {
        files.push_back(readFile(workloadDir / (std::string(name) + ".bin")));
        const std::vector<std::uint8_t>& bytes = files.back();
        benchmark::RegisterBenchmark(name, [&bytes](benchmark::State& s) { feedWorkload(s, bytes, true); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        // The step-by-step reference paths of the parser and the screen, for the fast paths' gain.
        benchmark::RegisterBenchmark((std::string(name) + "/reference").c_str(),
            [&bytes](benchmark::State& s) { feedWorkload(s, bytes, false); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
