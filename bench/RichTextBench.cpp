// Chat rich text: a typical chat body, a long body of plain words with a few links, and a body of
// brackets and stars that a careless parser would rescan from every one of them.
#include "TavrenANSI/richtext/ChatRichText.h"

#include <benchmark/benchmark.h>

namespace {

void typicalBody(benchmark::State& state)
{
    const std::string body = "Anyone tried `make -j3` on the **new** build? See https://example.com/build "
                             "and [the notes](https://example.org).";
    for (auto _ : state)
        benchmark::DoNotOptimize(tavren::ChatRichText::attributed(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(typicalBody);

void longBody(benchmark::State& state)
{
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += i % 50 == 0 ? "https://example.com/page " : "word *and* more ";
    for (auto _ : state)
        benchmark::DoNotOptimize(tavren::ChatRichText::attributed(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(longBody);

void hostileBody(benchmark::State& state)
{
    std::string body = std::string(8000, '[');
    for (int i = 0; i < 4000; ++i)
        body += "a* ";
    for (auto _ : state)
        benchmark::DoNotOptimize(tavren::ChatRichText::attributed(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(hostileBody);

} // namespace

BENCHMARK_MAIN();
