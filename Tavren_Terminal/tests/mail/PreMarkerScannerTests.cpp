// The pre-marker watch: the marker however it is split, the refusal texts through colour codes and stray
// bytes, and the bound on what a board may send before the marker.

#include "connections/PreMarkerScanner.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavren;
using Kind = PreMarkerScanner::Outcome::Kind;

namespace {

const QByteArray marker("TVP\x01", 4);

PreMarkerScanner makeScanner()
{
    return PreMarkerScanner({ "Auto-login failed", "requires auto-login credentials" });
}

// The plain reading: the whole text so far decoded with replacement characters, colour sequences out,
// trimmed, searched; only the text before a marker counts.
bool referenceRefuses(const QByteArray& stream)
{
    static const QRegularExpression colour(QStringLiteral("\x1b[^m]*m"));
    const qsizetype at = stream.indexOf(marker);
    QString text = QString::fromUtf8(at < 0 ? stream : stream.first(at));
    text.remove(colour);
    text = text.trimmed();
    return text.contains(u"Auto-login failed") || text.contains(u"requires auto-login credentials");
}

// Feeds `stream` in pieces of `piece` bytes; returns the first outcome that is not NeedMore, and after how
// many bytes it came.
std::pair<PreMarkerScanner::Outcome, qsizetype> feed(const QByteArray& stream, qsizetype piece)
{
    PreMarkerScanner scanner = makeScanner();
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        PreMarkerScanner::Outcome outcome
            = scanner.append(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        if (outcome.kind != Kind::NeedMore)
            return { outcome, std::min(at + piece, stream.size()) };
    }
    return { PreMarkerScanner::Outcome {}, stream.size() };
}

TEST(PreMarkerScanner, MarkerAtAnySplitAndTheBytesBehindIt)
{
    const QByteArray stream = "Welcome, alice!\r\n" + marker + QByteArray("\x01\x00\x00\x00\x02{}", 7);
    for (qsizetype piece = 1; piece <= stream.size(); ++piece) {
        const auto [outcome, after] = feed(stream, piece);
        ASSERT_EQ(outcome.kind, Kind::Marker) << piece;
        // Found with the delivery that completes it; the rest is what that delivery brought behind it.
        const qsizetype markerEnd = stream.indexOf(marker) + 4;
        const qsizetype deliveredEnd = std::min((markerEnd + piece - 1) / piece * piece, stream.size());
        EXPECT_EQ(after, deliveredEnd) << piece;
        EXPECT_EQ(outcome.rest, stream.sliced(markerEnd, after - markerEnd)) << piece;
    }
}

TEST(PreMarkerScanner, ShortBuffersAndMarkerAlone)
{
    PreMarkerScanner three = makeScanner();
    EXPECT_EQ(three.append("TVP").kind, Kind::NeedMore);
    PreMarkerScanner alone = makeScanner();
    const PreMarkerScanner::Outcome outcome = alone.append(marker);
    EXPECT_EQ(outcome.kind, Kind::Marker);
    EXPECT_TRUE(outcome.rest.isEmpty());
}

TEST(PreMarkerScanner, RefusalsAgreeWithTheWholeBufferReadingAtEverySplit)
{
    const QByteArray cases[] = {
        "\r\n\x1b[1;31mAuto-\x1b[0;1mlogin failed\x1b[0m\r\n",
        "This board requires auto-login credentials.\r\n",
        "\xff\xfe stray bytes first\r\n\x1b[31mAuto-login failed\x1b[0m",
        "\xc3"
        "Auto-login failed", // a lead byte with no continuation right before the text
        "\xe2\x82 Auto-login failed", // a cut three-byte sequence
        "auto-login failed\r\n", // letter case counts
        "Auto-login\x1b[31m failed", // the colour code is taken out, the blank stays
        "Auto-login f\x1b[0ailed", // no "m" yet: the escape character splits the text
        "\x1b[31 Auto-login failed", // an open sequence is text until its "m"
        "\x1b[31 Auto-login failed m", // ... and its "m" in the same delivery takes it out
        "Welcome\r\n",
        "Welcome\r\nTVP\x01{\"type\":\"x\",\"body\":\"Auto-login failed\"}", // behind the marker: packets
    };
    for (const QByteArray& stream : cases) {
        for (qsizetype piece : { qsizetype(1), qsizetype(2), qsizetype(5), stream.size() }) {
            PreMarkerScanner scanner = makeScanner();
            bool refused = false;
            bool expected = false;
            bool marker = false;
            for (qsizetype at = 0; at < stream.size() && !refused && !expected && !marker; at += piece) {
                const qsizetype end = std::min(at + piece, stream.size());
                const Kind kind = scanner.append(QByteArrayView(stream).sliced(at, end - at)).kind;
                refused = kind == Kind::Refused;
                marker = kind == Kind::Marker;
                expected = referenceRefuses(stream.first(end));
                EXPECT_EQ(refused, expected)
                    << stream.toStdString() << " in pieces of " << piece << " at " << end;
            }
        }
    }
}

TEST(PreMarkerScanner, CleanedTextIsTheBoardsWordsWithoutColour)
{
    PreMarkerScanner scanner = makeScanner();
    ASSERT_EQ(
        scanner.append("\r\n  \x1b[1;31mAuto-\x1b[0;1mlogin failed\x1b[0m\xff\r\n").kind, Kind::Refused);
    EXPECT_EQ(scanner.cleanedText(), QString("Auto-login failed") + QChar(0xFFFD));
}

TEST(PreMarkerScanner, OverflowsBeyondOneMebibyteWithoutAMarker)
{
    PreMarkerScanner scanner = makeScanner();
    const QByteArray chunk(64 * 1024, 'x');
    qsizetype total = 0;
    Kind kind = Kind::NeedMore;
    while (kind == Kind::NeedMore) {
        kind = scanner.append(chunk).kind;
        total += chunk.size();
    }
    EXPECT_EQ(kind, Kind::Overflow);
    EXPECT_EQ(total, PreMarkerScanner::capacity + chunk.size());

    // Exactly at the bound a marker still counts.
    PreMarkerScanner full = makeScanner();
    EXPECT_EQ(full.append(QByteArray(PreMarkerScanner::capacity - 4, 'x')).kind, Kind::NeedMore);
    EXPECT_EQ(full.append(marker).kind, Kind::Marker);
}

} // namespace
