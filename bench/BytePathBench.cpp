// The terminal byte path on the six workloads (bench/Workloads.h): each file fed in 4096-byte chunks
// through ANSIParser::feed into one reused action list and ANSIScreen::processActions, on a 160 x 50
// screen with a 10000-row scrollback, as the terminal window does with received data.
//
//     build/bench/tavren_bytepath_bench [WORKLOAD_DIR]      (default <build>/workloads)
//
// Missing workloads are written into the folder first; build/bench/tavren_gen_workloads DIR writes the
// same files for other terminals.  `MB/s` is bytes / 1e6 per second of feeding.

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include "Workloads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kMaxScrollback = 10000;
constexpr std::size_t kChunk = 4096;
std::filesystem::path workloadDir = std::filesystem::path(TAVREN_BINARY_DIR) / "workloads";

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
    if (!tavren::bench::writeWorkloads(workloadDir)) {
        std::fprintf(stderr, "cannot find or write the workloads in %s\n", workloadDir.c_str());
        return 1;
    }
    // Loaded once; the benchmarks refer to them for the rest of the run.
    static std::vector<std::vector<std::uint8_t>> files;
    files.reserve(std::size(tavren::bench::allWorkloads));
    for (tavren::bench::Workload workload : tavren::bench::allWorkloads) {
        const std::string name(tavren::bench::workloadName(workload));
        auto bytes = tavren::bench::readWorkload(workloadDir, workload);
        if (!bytes) {
            std::fprintf(stderr, "cannot read the workload %s in %s\n", name.c_str(), workloadDir.c_str());
            return 1;
        }
        files.push_back(std::move(*bytes));
        const std::vector<std::uint8_t>& data = files.back();
        benchmark::RegisterBenchmark(
            name.c_str(), [&data](benchmark::State& s) { feedWorkload(s, data, true); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        // The step-by-step reference paths of the parser and the screen, for the fast paths' gain.
        benchmark::RegisterBenchmark(
            (name + "/reference").c_str(), [&data](benchmark::State& s) { feedWorkload(s, data, false); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
