// Chat rich text: a typical chat body, a long body of plain words with a few links, and the bodies a
// hostile board sends, each at two sizes so that the growth shows (the time per byte stays the same when
// the layout is linear in the body).  "work/B" is the layout's own count of what it looked at, per byte.
#include "TavrenANSI/richtext/ChatRichText.h"

#include <benchmark/benchmark.h>

#include <string>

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

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// The hostile bodies, made `bytes` long.
enum class Shape {
    codeLinkOpen,
    closingBrackets,
    addresses,
    openingBrackets,
    linkOpenings,
    nestedEmphasis,
    backtickRuns
};

std::string hostileBody(Shape shape, std::size_t bytes)
{
    switch (shape) {
    case Shape::codeLinkOpen:
        return "[`" + std::string(bytes, 'a');
    case Shape::closingBrackets:
        return "word" + std::string(bytes, ')');
    case Shape::addresses:
        return repeated("a.com ", bytes);
    case Shape::openingBrackets:
        return std::string(bytes, '[');
    case Shape::linkOpenings:
        return repeated("[a](", bytes);
    case Shape::nestedEmphasis:
        return repeated("*a ", bytes / 2) + repeated("a* ", bytes / 2);
    case Shape::backtickRuns: {
        std::string body;
        for (std::size_t k = 1; body.size() < bytes; ++k)
            body += std::string(k, '`') + "a";
        return body;
    }
    }
    return {};
}

void hostile(benchmark::State& state, Shape shape)
{
    const std::string body = hostileBody(shape, static_cast<std::size_t>(state.range(0)));
    std::size_t work = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tavren::ChatRichText::attributed(body, &work));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["work/B"] = static_cast<double>(work) / static_cast<double>(body.size());
}

BENCHMARK_CAPTURE(hostile, codeLinkOpen, Shape::codeLinkOpen)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(hostile, closingBrackets, Shape::closingBrackets)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(hostile, addresses, Shape::addresses)->Arg(20000)->Arg(120000);
BENCHMARK_CAPTURE(hostile, openingBrackets, Shape::openingBrackets)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(hostile, linkOpenings, Shape::linkOpenings)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(hostile, nestedEmphasis, Shape::nestedEmphasis)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(hostile, backtickRuns, Shape::backtickRuns)->Arg(20000)->Arg(80000);

} // namespace

BENCHMARK_MAIN();
