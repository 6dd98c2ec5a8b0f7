// The workloads (bench/Workloads.h) through a terminal session's receive path, as a terminal window handles
// what the connection delivers: the session's ZMODEM detector, the decoding, the parser, the screen and the
// reply drain (TerminalReceivePath::routeClientData), in 4 KiB and 64 KiB chunks.  Beside each, the pure byte
// path (parser and screen alone, 4 KiB chunks) on the same 160 x 50 screen with 10000 rows of scrollback,
// so that the session's share is read off one run.
//
//     build/bench/tavren_session_receive_bench [WORKLOAD_DIR]      (default <build>/workloads)
//
// `utf8` is the path of a Tavren board, an SSH host and a local shell; `cp437` that of an ordinary board,
// whose every byte is decoded through the code-page table first.  The workloads are UTF-8 text, which that
// table triples in size wherever it is not ASCII; `ansi_art/board_cp437_4k` is the art workload as a board
// sends it, in code page 437, so its time against `ansi_art/bytepath_4k` (the same screen) is the price of
// the decoding.

#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"

#include "TavrenANSI/art/CP437.h"
#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <QByteArray>
#include <QCoreApplication>

#include "Workloads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 50;
constexpr int kMaxScrollback = 10000;
std::filesystem::path workloadDir = std::filesystem::path(TAVREN_BINARY_DIR) / "workloads";

// The chunks as a client hands them over, made before timing starts (without copying the file).
std::vector<QByteArray> chunks(const std::vector<std::uint8_t>& bytes, std::size_t size)
{
    std::vector<QByteArray> made;
    for (std::size_t at = 0; at < bytes.size(); at += size)
        made.push_back(QByteArray::fromRawData(
            reinterpret_cast<const char*>(bytes.data() + at), qsizetype(std::min(size, bytes.size() - at))));
    return made;
}

tavren::Favorite ordinaryBoard()
{
    tavren::Favorite favorite;
    favorite.host = QStringLiteral("bbs.invalid");
    favorite.port = 23;
    return favorite;
}

void throughSession(
    benchmark::State& state, const std::vector<std::uint8_t>& bytes, std::size_t chunkSize, bool utf8)
{
    const std::vector<QByteArray> pieces = chunks(bytes, chunkSize);
    for (auto _ : state) {
        state.PauseTiming();
        // Never connected: what the screen replies is dropped by the client, as while a line is down.
        auto session = utf8 ? std::make_unique<tavren::TerminalSession>()
                            : std::make_unique<tavren::TerminalSession>(ordinaryBoard());
        auto screen = std::make_unique<tavren::ANSIScreen>(kWidth, kHeight, kMaxScrollback);
        auto path = std::make_unique<tavren::TerminalReceivePath>(*screen, *session, nullptr);
        state.ResumeTiming();
        for (const QByteArray& piece : pieces)
            path->routeClientData(piece);
        benchmark::DoNotOptimize(screen->row(0)[0]);
        state.PauseTiming();
        path.reset();
        screen.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void bytePath(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t chunk = 4096;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<tavren::ANSIScreen>(kWidth, kHeight, kMaxScrollback);
        tavren::ANSIParser parser;
        std::vector<tavren::ANSIAction> actions;
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            actions.clear();
            parser.feed(std::span<const std::uint8_t>(bytes.data() + at, std::min(chunk, bytes.size() - at)),
                actions);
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
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        workloadDir = argv[1];
    if (!tavren::bench::writeWorkloads(workloadDir)) {
        std::fprintf(stderr, "cannot find or write the workloads in %s\n", workloadDir.c_str());
        return 1;
    }
    static std::vector<std::vector<std::uint8_t>> files;
    files.reserve(std::size(tavren::bench::allWorkloads));
    for (tavren::bench::Workload workload : tavren::bench::allWorkloads) {
        const std::string base(tavren::bench::workloadName(workload));
        auto loaded = tavren::bench::readWorkload(workloadDir, workload);
        if (!loaded) {
            std::fprintf(stderr, "cannot read the workload %s in %s\n", base.c_str(), workloadDir.c_str());
            return 1;
        }
        files.push_back(std::move(*loaded));
        const std::vector<std::uint8_t>& bytes = files.back();
        auto add = [&](const std::string& label, auto run) {
            benchmark::RegisterBenchmark((base + "/" + label).c_str(), run)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        };
        add("bytepath_4k", [&bytes](benchmark::State& s) { bytePath(s, bytes); });
        add("session_utf8_4k", [&bytes](benchmark::State& s) { throughSession(s, bytes, 4096, true); });
        add("session_utf8_64k", [&bytes](benchmark::State& s) { throughSession(s, bytes, 65536, true); });
        add("session_cp437_4k", [&bytes](benchmark::State& s) { throughSession(s, bytes, 4096, false); });
    }
    // The art as a board sends it: one byte per glyph.
    static std::vector<std::uint8_t> boardArt = tavren::CP437::fromUnicode(
        std::string_view(reinterpret_cast<const char*>(files.front().data()), files.front().size()));
    benchmark::RegisterBenchmark(
        "ansi_art/board_cp437_4k", [](benchmark::State& s) { throughSession(s, boardArt, 4096, false); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
