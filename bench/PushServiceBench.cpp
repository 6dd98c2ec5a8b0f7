// Run inside tests/peers/with-keyring.sh: a private session bus and an unlocked gnome-keyring.
//   tests/peers/with-keyring.sh build/bench/bench/tavren_push_service_bench
#include "notifications/PushBox.h"
#include "notifications/PushStore.h"
#include "pushservice/NotificationService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

using namespace tavren;

// The index becomes the last UUID group as 12 zero-padded decimal digits, which are also valid
// hex: 25 gives 000000000025.
QUuid favoriteAt(int index)
{
    return QUuid::fromString(
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-%1").arg(index, 12, 10, QLatin1Char('0')));
}

// One byte, index + 1, repeated 32 times: board 25 gets 32 bytes of value 26. The 50 boards thus
// have distinct keys, and processPush can rebuild the one it needs.
QByteArray keyAt(int index)
{
    return QByteArray(32, static_cast<char>(index + 1));
}

// 50 boards, each with its seen id, plus the sound, the unread counts and the device.
void fillKeyring()
{
    // The library may enter a benchmark function several times while it settles the iteration
    // count, and both benchmarks call this, so the flag limits the filling to once per process.
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    PushStore::remove(std::nullopt);
    for (int index = 0; index < 50; ++index) {
        PushStore::save(
            { QStringLiteral("handle-%1").arg(index), QString::fromLatin1(keyAt(index).toBase64()),
                favoriteAt(index), QStringLiteral("Board %1 BBS").arg(index), std::nullopt });
        PushStore::markSeen(1, favoriteAt(index));
    }
    PushStore::setSoundName(QStringLiteral("wing-flap"));
    PushStore::setUnread(2, favoriteAt(3));
    PushStore::saveDevice({ "id", "secret", "token", "production" });
}

void processPush(benchmark::State& state)
{
    fillKeyring();
    // Sealed once, outside the timing. The key must be the one saved under handle-25, the handle
    // the request carries.
    const QByteArray sealed
        = *PushBox::seal(keyAt(25), QByteArray(12, '\x07'), R"({"from":"alice","room":"lobby","body":"hi"})");
    const PushContent request(QJsonObject { { "title", "New message" },
        { "userInfo",
            QJsonObject { { "h", "handle-25" }, { "c", QString::fromLatin1(sealed.toBase64()) } } } });
    NotificationService service(PushLog([](int, const QString&) {}));
    for (auto _ : state) {
        const PushContent shown = service.process(request);
        // The expected title joins the sender and room from the sealed body with the stored board
        // name, less its BBS ending, so it checks both the opening and the lookup.
        if (shown.title() != QStringLiteral("alice in #lobby \u00B7 Board 25"))
            state.SkipWithError("the push was not opened");
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(processPush)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts a new process, and that start is part of the time. Real time is used
// because the child's CPU time is not charged to the benchmark thread.
void secretToolSearch(benchmark::State& state)
{
    fillKeyring();
    for (auto _ : state) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), { "search", "--all", "service", "com.tavren.push" });
        tool.waitForFinished(60'000);
        benchmark::DoNotOptimize(tool.readAll());
    }
}
BENCHMARK(secretToolSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
