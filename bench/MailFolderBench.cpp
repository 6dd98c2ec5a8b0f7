// A folder of 100,000 messages as the mail window meets it: the board's "emailList" frame handed to the
// session, decoded and read on a pool thread, sorted on a pool thread by the list model, and the first list
// drawn at 800 × 600 offscreen.  Each iteration measures the whole way from the frame to the drawn rows;
// the counter "longest_main_step_ms" is the longest single piece of main-thread work on that way (the
// frame's arrival, then each turn of the event loop, then the drawing), which is what the user feels as a
// frozen window.
// Run:  build/hb/bench/tavren_mail_folder_bench   (Release, QT_QPA_PLATFORM=offscreen)

#include "mail/MailListModel.h"
#include "mail/MailSession.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailListView.h"
#include "platform/Defaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <chrono>

namespace {

using namespace tavren;
using BenchClock = std::chrono::steady_clock;

constexpr int folderSize = 100000;

QByteArray folderPayload(const QString& folder, int first)
{
    QJsonArray emails;
    for (int n = first; n < first + folderSize; ++n)
        emails.append(QJsonObject { { "id", n }, { "fromUsername", QStringLiteral("user%1").arg(n % 97) },
            { "toUsername", "alice" },
            { "subject", QStringLiteral("Subject line of message number %1 about things").arg(n) },
            { "date",
                QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())
                    .addSecs(qint64(n * 7919 % folderSize) * 60)
                    .toString(Qt::ISODate) },
            { "isUnread", n % 5 == 0 }, { "hasAttachments", n % 7 == 0 }, { "size", n * 131 },
            { "threadCount", 1 } });
    return QJsonDocument(QJsonObject { { "type", "emailList" }, { "folder", folder },
                             { "totalCount", folderSize }, { "emails", emails } })
        .toJson(QJsonDocument::Compact);
}

double millisecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

void BM_MailFolder_FrameToFirstDrawnList(benchmark::State& state)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    MailSession::Services services;
    services.defaults = &defaults;
    MailSession session(Favorite {}, "alice", "secret", std::move(services));
    MailListModel model;
    EmailRowView rows;
    MailListView view;
    view.setModel(&model);
    view.setItemDelegate(&rows);
    view.resize(800, 600);
    view.show();
    QObject::connect(
        &session, &MailSession::emailListChanged, &model, [&] { model.setEmails(session.emailList()); });
    // Two folders in turn, so that every iteration replaces every row.
    const QByteArray payloads[] = { folderPayload("inbox", 1), folderPayload("Archive", folderSize + 1) };
    int at = 0;
    double longest = 0;
    for (auto _ : state) {
        const QByteArray& payload = payloads[at++ % 2];
        const qint64 wanted = at % 2 == 1 ? 1 : folderSize + 1;
        auto step = BenchClock::now();
        session.handlePacket(PacketClient::PacketType::json, payload);
        double iterationLongest = millisecondsSince(step);
        while (session.isDecodingPacket() || model.isSorting() || model.rowOf(wanted) < 0) {
            step = BenchClock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double took = millisecondsSince(step);
            iterationLongest = std::max(iterationLongest, took);
        }
        step = BenchClock::now();
        benchmark::DoNotOptimize(view.grab());
        const double drawn = millisecondsSince(step);
        longest = std::max({ longest, iterationLongest, drawn });
    }
    state.counters["longest_main_step_ms"] = longest;
    state.counters["bytes"] = double(payloads[0].size());
}
BENCHMARK(BM_MailFolder_FrameToFirstDrawnList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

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
