// The counts a hostile board sends: scrolls and repeats of two billion, on an 80 x 24 screen with a
// scrollback.  Each must cost about as much as one screenful, not as much as its count.
//
//     build/bench/tavren_huge_count_bench
//
// Reports the time of one sequence, parsed and applied.

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

void feed(tavren::ANSIParser& parser, tavren::ANSIScreen& screen, std::vector<tavren::ANSIAction>& actions,
    const std::string& bytes)
{
    actions.clear();
    parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), actions);
    screen.processActions(actions);
}

void hugeCount(benchmark::State& state, const std::string& setUp, char final)
{
    const std::string sequence = "\x1b[2147483647" + std::string(1, final);
    tavren::ANSIScreen screen(80, 24, 1000);
    tavren::ANSIParser parser;
    std::vector<tavren::ANSIAction> actions;
    feed(parser, screen, actions, "some text\r\nmore text\r\n\x1b[44m" + setUp);
    for (auto _ : state) {
        feed(parser, screen, actions, sequence);
        benchmark::DoNotOptimize(screen.row(0)[0]);
    }
}

void BM_ScrollUp(benchmark::State& state)
{
    hugeCount(state, "", 'S');
}
void BM_ScrollUpInARegion(benchmark::State& state)
{
    hugeCount(state, "\x1b[2;20r", 'S');
}
void BM_ScrollDown(benchmark::State& state)
{
    hugeCount(state, "", 'T');
}
void BM_RepeatAtTheBottom(benchmark::State& state)
{
    hugeCount(state, "\x1b[24;3HX", 'b');
}
void BM_RepeatInARegion(benchmark::State& state)
{
    hugeCount(state, "\x1b[2;20r\x1b[3;1HX", 'b');
}

} // namespace

BENCHMARK(BM_ScrollUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollUpInARegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatAtTheBottom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatInARegion)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
