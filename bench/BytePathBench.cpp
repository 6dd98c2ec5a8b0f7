// The terminal byte path on the six shared workloads: each file fed in 4096-byte chunks through
// ANSIParser::feed into one reused action list and ANSIScreen::processActions, on a 160 x 50 screen
// with a 10000-row scrollback, as the terminal window does with received data.  In the same run the
// same files go through libvterm and libtsm (VTermPeer, TsmPeer), and a table of the medians ends the
// output.
//
//     build/bench/tavren_bytepath_bench [WORKLOAD_DIR]      (default <build>/workloads)
//     build/bench/tavren_bytepath_bench --benchmark_repetitions=5   (medians over five runs)
//
// Missing workloads are written into the folder first (bench/Workloads.h).  `MB/s` is bytes / 1e6 per
// second of feeding.

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"
#include "TsmPeer.h"
#include "VTermPeer.h"
#include "Workloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kMaxScrollback = 10000;
constexpr std::size_t kChunk = 4096;
std::filesystem::path workloadDir = std::filesystem::path(TAVREN_BINARY_DIR) / "workloads";

void setRate(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void feedWorkload(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
    tavren::TerminalProfile profile, bool fastPaths)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<tavren::ANSIScreen>(kWidth, kHeight, kMaxScrollback, profile);
        screen->setShortcutsEnabled(fastPaths);
        screen->setPrintRunsEnabled(fastPaths);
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
    setRate(state, bytes);
}

template <typename Peer> void feedPeer(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<Peer>(kWidth, kHeight, kMaxScrollback);
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += kChunk)
            peer->feed(bytes.data() + at, std::min(kChunk, bytes.size() - at));
        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    setRate(state, bytes);
}

// The console output as usual, and at the end one line per workload: the MB/s of each contender (the
// median when the run has repetitions), and ours over the faster peer.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median")
                continue;
            auto rate = run.counters.find("MB/s");
            if (rate == run.counters.end())
                continue;
            std::string name = run.run_name.function_name;
            auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            Cell& cell = table_[name.substr(0, slash)][name.substr(slash + 1)];
            if (aggregate || !cell.isMedian)
                cell = Cell { rate->second.value, aggregate };
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %9s %9s %9s %9s %8s %8s\n", "MB/s", "classic", "modern", "libvterm", "libtsm",
            "classic×", "modern×");
        for (auto& [workload, columns] : table_) {
            double best = std::max(columns["libvterm"].rate, columns["libtsm"].rate);
            double classic = columns["classic"].rate;
            double modern = columns["modern"].rate;
            std::printf("%-14s %9.0f %9.0f %9.0f %9.0f %8.2f %8.2f\n", workload.c_str(), classic, modern,
                columns["libvterm"].rate, columns["libtsm"].rate, best > 0 ? classic / best : 0.0,
                best > 0 ? modern / best : 0.0);
        }
    }

private:
    struct Cell {
        double rate = 0;
        bool isMedian = false;
    };
    std::map<std::string, std::map<std::string, Cell>> table_;
};

void registerWorkload(const char* name, const std::vector<std::uint8_t>& bytes)
{
    using tavren::TerminalProfile;
    auto add = [name](const char* contender, auto body) {
        benchmark::RegisterBenchmark((std::string(name) + "/" + contender).c_str(), body)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    };
    add("classic",
        [&bytes](benchmark::State& s) { feedWorkload(s, bytes, TerminalProfile::bbsClassic, true); });
    add("modern", [&bytes](benchmark::State& s) { feedWorkload(s, bytes, TerminalProfile::modern, true); });
    add("libvterm", [&bytes](benchmark::State& s) { feedPeer<tavren::bench::VTermPeer>(s, bytes); });
    add("libtsm", [&bytes](benchmark::State& s) { feedPeer<tavren::bench::TsmPeer>(s, bytes); });
    // The step-by-step reference paths of the parser and the screen, for the fast paths' gain.
    add("classic-reference",
        [&bytes](benchmark::State& s) { feedWorkload(s, bytes, TerminalProfile::bbsClassic, false); });
    add("modern-reference",
        [&bytes](benchmark::State& s) { feedWorkload(s, bytes, TerminalProfile::modern, false); });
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
        registerWorkload(name.c_str(), files.back());
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
