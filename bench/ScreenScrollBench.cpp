// Line feeds at the bottom of a 160 x 50 screen with a 10000-row scrollback.  A full scrollback must
// cost the same per line as an empty one: the oldest row's cells become the next blank row.
//
//     build/bench/tavren_screen_bench
//
// Reports the time per line (`per_line`) for each case.

#include "TavrenANSI/screen/ANSIScreen.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kMaxScrollback = 10000;
constexpr int kLines = 1'000'000;

std::unique_ptr<tavren::ANSIScreen> makeScreen(bool fullScrollback)
{
    auto screen = std::make_unique<tavren::ANSIScreen>(kWidth, kHeight, kMaxScrollback);
    screen->setCursorPosition(kHeight - 1, 0);
    if (fullScrollback) {
        for (int i = 0; i < kMaxScrollback + kHeight; ++i)
            screen->lineFeed();
    }
    return screen;
}

void feedLines(benchmark::State& state, bool fullScrollback, bool withText)
{
    constexpr std::u32string_view text = U"The quick brown fox jumps over the lazy dog; 0123456789";
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = makeScreen(fullScrollback);
        state.ResumeTiming();
        for (int line = 0; line < kLines; ++line) {
            if (withText) {
                for (char32_t c : text)
                    screen->writeCharacter(c);
                screen->carriageReturn();
            }
            screen->lineFeed();
        }
        benchmark::DoNotOptimize(screen->row(0)[0]);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    // Seconds per line, shown by the library with its own unit (ns, us).
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(kLines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LineFeeds_EmptyScrollback(benchmark::State& state)
{
    feedLines(state, false, false);
}
void BM_LineFeeds_FullScrollback(benchmark::State& state)
{
    feedLines(state, true, false);
}
void BM_TextLines_EmptyScrollback(benchmark::State& state)
{
    feedLines(state, false, true);
}
void BM_TextLines_FullScrollback(benchmark::State& state)
{
    feedLines(state, true, true);
}

} // namespace

BENCHMARK(BM_LineFeeds_EmptyScrollback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineFeeds_FullScrollback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLines_EmptyScrollback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLines_FullScrollback)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
