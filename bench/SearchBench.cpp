// A search over a full scrollback: 10,000 rows of 160 columns with accents, box drawing and
// wide-looking characters, for a query long enough that a rescan per character would show.
//
//     build/bench/tavren_search_bench
//
// Reports the time of one whole search and the time per row searched (`per_row`).

#include "TavrenANSI/screen/ANSIScreen.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kScrollback = 10000;

void fillScreen(tavren::ANSIScreen& screen)
{
    const std::u32string pattern = U"Straße café ─│┌ ΣΟΦΊΑ naïve 中 ";
    std::u32string line;
    while (line.size() < static_cast<std::size_t>(kWidth))
        line += pattern;
    line.resize(kWidth - 1);
    for (int r = 0; r < kScrollback + kHeight; ++r) {
        for (char32_t c : line)
            screen.writeCharacter(c);
        screen.carriageReturn();
        screen.lineFeed();
    }
}

void BM_SearchFullScrollback(benchmark::State& state)
{
    tavren::ANSIScreen screen(kWidth, kHeight, kScrollback);
    fillScreen(screen);
    screen.setSearchQuery("NAÏVE 中");
    for (auto _ : state) {
        screen.performSearch();
        benchmark::DoNotOptimize(screen.searchMatches().size());
    }
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(kScrollback + kHeight),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SearchFullScrollback)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
