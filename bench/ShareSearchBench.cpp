// The share sheet's search: 20,000 names (2,000 rooms, 1,000 conversations, 17,000 other people) filtered
// through the sheet's list model once per keystroke, typing "ma", "mar", "mart", "marti", "martin" and back.
// The floor is a plain loop of QString::contains(…, Qt::CaseInsensitive) over the same names; the model
// should stay within twice the floor and under 16 ms a keystroke.
// Run:  build-rel/bench/tavren_share_search_bench

#include "shareui/ShareDestinationListModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace tavren;

struct Names {
    QList<ShareDestination> rooms;
    QList<ShareDestination> recent;
    QList<ShareDestination> people;
};

const Names& names()
{
    static const Names made = [] {
        static const char* const first[]
            = { "Martin", "Maria", "Tomasz", "Ingrid", "Ayşe", "Jürgen", "Chloé", "Sven", "Mariko", "Omar" };
        Names names;
        for (int n = 0; n < 2000; ++n)
            names.rooms.append({ ShareDestination::Kind::room, QStringLiteral("room %1 of the board").arg(n),
                QStringLiteral("A topic that nobody searches") });
        for (int n = 0; n < 1000; ++n)
            names.recent.append({ ShareDestination::Kind::person,
                QStringLiteral("%1_%2").arg(first[n % 10]).arg(n), std::nullopt });
        for (int n = 0; n < 17000; ++n)
            names.people.append({ ShareDestination::Kind::person,
                QStringLiteral("%1.%2.user").arg(first[(n * 7) % 10]).arg(n), std::nullopt });
        return names;
    }();
    return made;
}

const QStringList keystrokes { "ma", "mar", "mart", "marti", "martin", "marti", "mart", "mar" };

void ShareSearchModel(benchmark::State& state)
{
    ShareDestinationListModel model;
    model.setLists(names().rooms, names().recent, names().people);
    qsizetype next = 0;
    for (auto _ : state) {
        model.setSearch(keystrokes.at(next++ % keystrokes.size()));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(ShareSearchModel)->Unit(benchmark::kMillisecond);

void ShareSearchFloor(benchmark::State& state)
{
    const QList<const QList<ShareDestination>*> lists { &names().rooms, &names().recent, &names().people };
    qsizetype next = 0;
    for (auto _ : state) {
        const QString& search = keystrokes.at(next++ % keystrokes.size());
        int matches = 0;
        for (const QList<ShareDestination>* list : lists)
            for (const ShareDestination& destination : *list)
                matches += destination.name.contains(search, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(ShareSearchFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
