// The forum posts' pure work on a generated 5,000-post thread:
//
//   BM_ThreadItems/0..2   the reading order of a bushy tree (depth up to 40), a 5,000-deep chain, and
//                         duplicate ids with a cycle
//   BM_IdIndexFloor/5000  building the id -> position index of the same messages, the floor of the above
//   BM_ThreadItems50k     a bushy tree of 50,000 posts (BM_IdIndexFloor/50000 its floor)
//   BM_ReadIds/5000|50000 reading each message's id and parent id once, the least any flattening does: at
//                         50,000 the messages no longer fit the cache, and this ratio shows the cache's share
//                         of BM_ThreadItems50k / BM_ThreadItems/0
//   BM_RenderBodies       ANSIBodyRenderer::render of every body (about 10 MB: 2 KB 16-colour art, 1 KB
//                         prose with links, plain art); bytes/s
//   BM_ParserFloor        ANSIParser::feed of the same bytes, the floor of the above
//   BM_AhaReference       aha on the same bytes (when installed), for comparison; manual time

#include "forums/ANSIBodyRenderer.h"
#include "forums/ThreadItem.h"

#include "TavrenANSI/parser/ANSIParser.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

using namespace tavren;

ForumMessage benchMessage(int id, std::optional<int> parent)
{
    ForumMessage message;
    message.id = QString::number(id);
    message.forumId = QStringLiteral("1");
    if (parent)
        message.parentId = QString::number(*parent);
    message.subject = QStringLiteral("Subject");
    return message;
}

QList<ForumMessage> benchThread(int shape, int count)
{
    QList<ForumMessage> messages { benchMessage(1, std::nullopt) };
    QRandomGenerator random(107);
    std::vector<int> depth { 0, 0 };
    for (int id = 2; id <= count; ++id) {
        int parent = id - 1;
        if (shape == 0) {
            do
                parent = 1 + int(random.bounded(id - 1));
            while (depth[std::size_t(parent)] >= 40);
        }
        depth.push_back(depth[std::size_t(parent)] + 1);
        messages.append(benchMessage(id, parent));
    }
    if (shape == 2) {
        // Every tenth message repeats an id, and two messages answer each other.
        for (int i = 10; i < count; i += 10)
            messages[i].id = messages[i - 5].id;
        messages[100].parentId = messages[200].id;
        messages[200].parentId = messages[100].id;
    }
    return messages;
}

void BM_ThreadItems(benchmark::State& state)
{
    const QList<ForumMessage> messages = benchThread(int(state.range(0)), 5000);
    for (auto _ : state) {
        std::vector<ThreadItem> items = threadItems(messages);
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_IdIndexFloor(benchmark::State& state)
{
    const QList<ForumMessage> messages = benchThread(0, int(state.range(0)));
    for (auto _ : state) {
        QHash<QString, qsizetype> index;
        index.reserve(messages.size());
        for (qsizetype p = 0; p < messages.size(); ++p)
            index.insert(messages[p].id, p);
        benchmark::DoNotOptimize(index.size());
    }
}

void BM_ReadIds(benchmark::State& state)
{
    const QList<ForumMessage> messages = benchThread(0, int(state.range(0)));
    for (auto _ : state) {
        quint64 sum = 0;
        for (const ForumMessage& message : messages) {
            for (QChar c : message.id)
                sum = sum * 31 + c.unicode();
            if (message.parentId)
                for (QChar c : *message.parentId)
                    sum = sum * 31 + c.unicode();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ThreadItems50k(benchmark::State& state)
{
    const QList<ForumMessage> messages = benchThread(0, 50000);
    for (auto _ : state) {
        std::vector<ThreadItem> items = threadItems(messages);
        benchmark::DoNotOptimize(items.data());
    }
}

QString artBody(int seed)
{
    static const char* colours[] = { "\x1b[1;31m", "\x1b[32m", "\x1b[1;33m", "\x1b[36m", "\x1b[0;35m",
        "\x1b[44;37m", "\x1b[1;94m", "\x1b[0m" };
    QString body;
    int cell = seed;
    while (body.size() < 2000) {
        body += QString::fromLatin1(colours[cell++ % 8]);
        body += QStringLiteral("\u2588\u2593\u2592\u2591 \u2554\u2550\u2557 ");
        if (cell % 6 == 0)
            body += QStringLiteral("\r\n");
    }
    return body;
}

QString proseBody(int seed)
{
    QString body;
    while (body.size() < 1000)
        body += QStringLiteral("Some words of a post, number %1, see https://example.org/page/%1 for more.\n")
                    .arg(seed);
    return body;
}

QString plainArtBody()
{
    QString body;
    while (body.size() < 1000)
        body += QStringLiteral("\u250C\u2500\u2500\u2510   col one   col two\n");
    return body;
}

const std::vector<QString>& benchBodies()
{
    static const std::vector<QString> bodies = [] {
        std::vector<QString> all;
        for (int i = 0; i < 5000; ++i)
            all.push_back(i % 3 == 0 ? artBody(i) : i % 3 == 1 ? proseBody(i) : plainArtBody());
        // About 10 MB in all.
        while (all.size() < 10000)
            all.push_back(all[all.size() % 5000]);
        return all;
    }();
    return bodies;
}

qint64 benchBytes()
{
    static const qint64 bytes = [] {
        qint64 total = 0;
        for (const QString& body : benchBodies())
            total += body.toUtf8().size();
        return total;
    }();
    return bytes;
}

void BM_RenderBodies(benchmark::State& state)
{
    const std::vector<QString>& bodies = benchBodies();
    for (auto _ : state) {
        for (const QString& body : bodies) {
            ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(body);
            benchmark::DoNotOptimize(rendered.runs.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * benchBytes());
}

void BM_ParserFloor(benchmark::State& state)
{
    std::vector<QByteArray> bytes;
    for (const QString& body : benchBodies())
        bytes.push_back(body.toUtf8());
    std::vector<ANSIAction> actions;
    for (auto _ : state) {
        for (const QByteArray& body : bytes) {
            ANSIParser parser;
            actions.clear();
            parser.feed(
                std::span(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size())),
                actions);
            benchmark::DoNotOptimize(actions.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * benchBytes());
}

void BM_AhaReference(benchmark::State& state)
{
    const QString aha = QStandardPaths::findExecutable(QStringLiteral("aha"));
    if (aha.isEmpty()) {
        state.SkipWithError("aha is not installed");
        return;
    }
    QByteArray all;
    for (const QString& body : benchBodies())
        all += body.toUtf8();
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(aha, { QStringLiteral("--no-header") });
        process.waitForStarted();
        process.write(all);
        process.closeWriteChannel();
        while (process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            process.readAllStandardOutput();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * all.size());
}

BENCHMARK(BM_ThreadItems)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdIndexFloor)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreadItems50k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIds)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AhaReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
