// The release notes of the largest feed the update check accepts (3.9 MB: 400 builds of 50 features each,
// just under the 4 MiB body limit): decoding it, choosing the notes and showing the offer, offscreen.
// BM_FirstShow is what the user waits for when the window opens: decode, the notes, the view with its first
// batch of rows, and the first paint.  BM_AllRows goes on until every row is built, one batch a turn of the
// event loop, and reports the longest turn.
//
//     QT_QPA_PLATFORM=offscreen build/hb/bench/tavren_update_notes_bench    (a Release build)
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateFeed.h"
#include "updates/ui/UpdateAvailableView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace tavren {
namespace {

using Clock = std::chrono::steady_clock;

QByteArray largestFeed()
{
    QJsonArray builds;
    for (int build = 512; build > 112; --build) {
        QJsonArray features;
        for (int i = 0; i < 50; ++i)
            features.append(QJsonObject { { "symbol", "star" }, { "color", "teal" },
                { "title", "Feature " + QString::number(build * 100 + i) },
                { "description", QString(120, 'x') } });
        builds.append(QJsonObject { { "build", build }, { "date", "d" }, { "features", features } });
    }
    return QJsonDocument(
        QJsonObject { { "terminal",
                          QJsonObject { { "build", 512 },
                              { "url", "https://127.0.0.1/u/tavren-terminal-512.tar.gz" } } },
            { "whatsNew", builds } })
        .toJson(QJsonDocument::Compact);
}

AppSelfInstaller& installer()
{
    static AppSelfInstaller installer { AppSelfInstaller::Services {} };
    return installer;
}

void BM_FirstShow(benchmark::State& state)
{
    const QByteArray json = largestFeed();
    for (auto _ : state) {
        const std::optional<UpdateFeed> feed = UpdateFeed::decode(json);
        const QList<UpdateBuildNotes> notes = UpdateChecker::notesFor(*feed, *feed->terminal, 100);
        UpdateAvailableView view(
            *feed->terminal, notes, [] {}, installer());
        view.resize(520, 600);
        view.show();
        const QPixmap shown = view.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
    state.counters["feed_bytes"] = double(json.size());
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

void BM_AllRows(benchmark::State& state)
{
    const std::optional<UpdateFeed> feed = UpdateFeed::decode(largestFeed());
    const QList<UpdateBuildNotes> notes = UpdateChecker::notesFor(*feed, *feed->terminal, 100);
    double longestTurn = 0;
    for (auto _ : state) {
        UpdateAvailableView view(
            *feed->terminal, notes, [] {}, installer());
        view.resize(520, 600);
        view.show();
        while (!view.notesAreComplete()) {
            const auto started = Clock::now();
            QCoreApplication::processEvents();
            longestTurn = std::max(
                longestTurn, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
    }
    state.counters["longest_turn_ms"] = longestTurn;
}
BENCHMARK(BM_AllRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavren

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
