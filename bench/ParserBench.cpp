// Throughput of ANSIParser::feed over the six terminal workloads (bench/Workloads.h), fed in 4096-byte
// chunks as a connection delivers them; the actions go into one reused buffer, as in the terminal window.
//
// The workloads come from $TAVREN_WORKLOADS when set, else from <build>/workloads; missing ones are
// written there first (16 MiB each).
// Run:  build-rel/bench/tavren_parser_bench [--benchmark_filter=feed/]

#include "TavrenANSI/parser/ANSIParser.h"

#include "Workloads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t chunkSize = 4096;

// Only an unset variable leads to the build directory: one that is set but empty still wins and
// yields an empty path.
fs::path workloadDirectory()
{
    if (const char* dir = std::getenv("TAVREN_WORKLOADS"))
        return dir;
    return fs::path(TAVREN_BINARY_DIR) / "workloads";
}

// The parser and the action buffer are shared by all passes of a run, so the buffer's growth is
// paid in the early passes, and parser state left at the end of one pass carries into the next.
void feedWorkload(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool fastPath)
{
    tavren::ANSIParser parser;
    parser.setFastPathEnabled(fastPath);
    std::vector<tavren::ANSIAction> actions;
    std::size_t actionCount = 0;
    for (auto _ : state) {
        // The last chunk takes what is left: 10000 bytes go in as 4096, 4096 and 1808.
        for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
            std::size_t size = std::min(chunkSize, bytes.size() - at);
            parser.feed(std::span(bytes.data() + at, size), actions);
            actionCount += actions.size();
            benchmark::DoNotOptimize(actions.data());
            // The actions must be counted before this. clear() keeps the capacity, so the next
            // chunk reuses the memory.
            actions.clear();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // Both totals cover every pass, so the ratio does not grow with the iteration count. main
    // rejects empty workloads, which would make the divisor zero.
    state.counters["actions/byte"]
        = static_cast<double>(actionCount) / static_cast<double>(state.iterations() * bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavren::bench;
    benchmark::Initialize(&argc, argv);
    const fs::path dir = workloadDirectory();
    if (!writeWorkloads(dir)) {
        std::fprintf(stderr, "Could not write the workloads into %s\n", dir.c_str());
        return 1;
    }
    static std::vector<std::vector<std::uint8_t>> workloads;
    workloads.reserve(std::size(allWorkloads));
    for (Workload workload : allWorkloads) {
        auto bytes = readWorkload(dir, workload);
        if (!bytes || bytes->empty()) {
            std::fprintf(stderr, "Missing workload %s in %s\n", std::string(workloadName(workload)).c_str(),
                dir.c_str());
            return 1;
        }
        workloads.push_back(std::move(*bytes));
    }
    // Registration waits until all workloads are loaded, because the lambdas keep references to
    // the elements and a push_back that reallocated would leave them dangling.
    for (std::size_t i = 0; i < workloads.size(); ++i) {
        const auto& bytes = workloads[i];
        const std::string name(workloadName(allWorkloads[i]));
        benchmark::RegisterBenchmark(("feed/" + name).c_str(), [&bytes](benchmark::State& s) {
            feedWorkload(s, bytes, true);
        })->Unit(benchmark::kMillisecond);
        // The same bytes with the fast path off, to be read against the result above.
        benchmark::RegisterBenchmark(("feed_reference_path/" + name).c_str(), [&bytes](benchmark::State& s) {
            feedWorkload(s, bytes, false);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
