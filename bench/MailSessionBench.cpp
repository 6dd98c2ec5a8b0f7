// The mail session's login path, as a board drives it before the marker:
//
//   BM_PreMarkerWatch/N    N bytes of coloured board text (ANSI colour codes, a stray byte now and then) in
//                          1024-byte deliveries through PreMarkerScanner, the marker at the end; bytes/s
//   BM_WholeBufferWatch/N  the same text read the plain way, for comparison: every delivery decodes the whole
//                          buffer, strips the colour codes and searches it again (quadratic in N)
//
//     build/default/bench/tavren_mail_session_bench

#include "connections/PreMarkerScanner.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

using namespace tavren;

QByteArray boardText(qsizetype size)
{
    const QByteArray line(
        "\x1b[1;33mWelcome\x1b[0m to the board, \x1b[36malice\x1b[0m! \xc3 Checking mail...\r\n");
    QByteArray text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text.append(line);
    text.truncate(size - 4);
    text.append("TVP\x01", 4);
    return text;
}

constexpr qsizetype delivery = 1024;

void BM_PreMarkerWatch(benchmark::State& state)
{
    const QByteArray text = boardText(state.range(0));
    PreMarkerScanner scanner({ "Auto-login failed", "requires auto-login credentials" });
    for (auto _ : state) {
        scanner.reset();
        PreMarkerScanner::Outcome::Kind kind = PreMarkerScanner::Outcome::Kind::NeedMore;
        for (qsizetype at = 0; at < text.size(); at += delivery)
            kind = scanner.append(QByteArrayView(text).sliced(at, std::min(delivery, text.size() - at))).kind;
        if (kind != PreMarkerScanner::Outcome::Kind::Marker)
            state.SkipWithError("no marker");
        benchmark::DoNotOptimize(kind);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_WholeBufferWatch(benchmark::State& state)
{
    static const QRegularExpression colour(QStringLiteral("\x1b[^m]*m"));
    const QByteArray text = boardText(state.range(0));
    for (auto _ : state) {
        QByteArray buffer;
        bool found = false;
        for (qsizetype at = 0; at < text.size() && !found; at += delivery) {
            buffer.append(QByteArrayView(text).sliced(at, std::min(delivery, text.size() - at)));
            QString decoded = QString::fromUtf8(buffer);
            decoded.remove(colour);
            found = decoded.trimmed().contains(u"Auto-login failed") || buffer.contains("TVP\x01");
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

BENCHMARK(BM_PreMarkerWatch)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_WholeBufferWatch)->Arg(64 * 1024)->Arg(256 * 1024);

} // namespace

BENCHMARK_MAIN();
