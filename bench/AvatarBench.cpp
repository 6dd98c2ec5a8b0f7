// Avatars as a chat view paints them: 2,000 of 36 points, a room's worth of people (120 names, a third with
// sprites, one in ten a bot) in the order messages arrive, painted into a 1800 × 1440 offscreen image.
// Measured: `UserAvatar::paint` (its kept renderings warm after the first pass); the floor of blitting 2,000
// pixmaps that were rendered beforehand, one per row, and the tighter one of blitting the room's 120 (one per
// person) in the same order; and for reference a fresh drawing of each without the kept ones.
// Run:  build/hb/bench/tavren_avatar_bench
#include "chat/ui/UserAvatar.h"

#include <TavrenANSI/richtext/PixelSprite.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <vector>

namespace {

using namespace tavren;

constexpr int count = 2000;
constexpr double side = 36;
constexpr int perRow = 50;

struct Person {
    QString name;
    bool isBot = false;
    std::optional<QString> avatar;
};

std::vector<Person> room()
{
    std::vector<Person> people;
    const std::vector<PixelSprite>& sprites = PixelSprite::all();
    for (int i = 0; i < 120; ++i) {
        Person person;
        person.name = QStringLiteral("caller %1.%2").arg(QChar(u'a' + i % 26)).arg(i);
        person.isBot = i % 10 == 0;
        if (i % 3 == 0)
            person.avatar = QString::fromStdString(sprites[std::size_t(i) % sprites.size()].id);
        people.push_back(person);
    }
    return people;
}

// The speakers of 2,000 rows: a pseudo-random walk over the room, as a conversation goes.
std::vector<const Person*> rows(const std::vector<Person>& people)
{
    std::vector<const Person*> order;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        order.push_back(&people[(state >> 8) % people.size()]);
    }
    return order;
}

QPointF origin(int i)
{
    return { (i % perRow) * side, (i / perRow) * side };
}

QImage canvas()
{
    QImage image(int(perRow * side), int((count / perRow) * side), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_AvatarRepaint(benchmark::State& state)
{
    const std::vector<Person> people = room();
    const std::vector<const Person*> order = rows(people);
    QImage image = canvas();
    UserAvatar::clearRenderings();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < count; ++i)
            UserAvatar::paint(painter, origin(i), order[i]->name, side, order[i]->isBot, order[i]->avatar);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AvatarRepaint)->Unit(benchmark::kMicrosecond);

void BM_AvatarFloorBlit(benchmark::State& state)
{
    const std::vector<Person> people = room();
    const std::vector<const Person*> order = rows(people);
    std::vector<QPixmap> finished;
    for (const Person* person : order)
        finished.push_back(
            QPixmap::fromImage(UserAvatar::render(person->name, side, person->isBot, person->avatar)));
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < count; ++i)
            painter.drawPixmap(origin(i), finished[std::size_t(i)]);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AvatarFloorBlit)->Unit(benchmark::kMicrosecond);

// The tighter floor: the room's own 120 pixmaps, one per person, blitted in the rows' order, so that the
// pictures stay in the processor's caches as the kept renderings do.
void BM_AvatarFloorBlitPerPerson(benchmark::State& state)
{
    const std::vector<Person> people = room();
    const std::vector<const Person*> order = rows(people);
    std::vector<QPixmap> finished;
    for (const Person& person : people)
        finished.push_back(
            QPixmap::fromImage(UserAvatar::render(person.name, side, person.isBot, person.avatar)));
    std::vector<const QPixmap*> byRow;
    for (const Person* person : order)
        byRow.push_back(&finished[std::size_t(person - people.data())]);
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < count; ++i)
            painter.drawPixmap(origin(i), *byRow[std::size_t(i)]);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AvatarFloorBlitPerPerson)->Unit(benchmark::kMicrosecond);

void BM_AvatarFreshDrawing(benchmark::State& state)
{
    const std::vector<Person> people = room();
    const std::vector<const Person*> order = rows(people);
    QImage image = canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < count; ++i)
            painter.drawImage(
                origin(i), UserAvatar::render(order[i]->name, side, order[i]->isBot, order[i]->avatar));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AvatarFreshDrawing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
