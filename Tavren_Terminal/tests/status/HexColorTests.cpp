/*
 * Checks two text parsers, one for colours and one for Internet date-times, by walking a table of
 * inputs and expected values for each. Accepted and refused spellings stand side by side, so the
 * tables mark where strict parsing ends. A refused colour comes back as the caller's fallback, a
 * refused date as an empty optional.
 */
#include "status/HexColor.h"
#include "status/InternetDate.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace tavren {
namespace {

TEST(HexColor, ReadsTheLowTwentyFourBitsOfAStrictHexNumber)
{
    // Equal to none of the accepted colours below, so getting it back shows that the text was
    // refused.
    const QColor fallback(1, 2, 3);
    struct Case {
        const char* text;
        QColor expected;
    };
    // "#FFF" is the number 0x000FFF: red 0x00, green 0x0F = 15, blue 0xFF = 255.
    const Case cases[] = {
        { "#0E3A24", QColor(14, 58, 36) }, { "#0e3a24", QColor(14, 58, 36) },
        { "#FFF", QColor(0, 15, 255) }, // three digits are a number, not a short form
        { "#80FF0000", QColor(255, 0, 0) }, // the top byte is dropped
        { "#1", QColor(0, 0, 1) }, { "#FFFFFFFF", QColor(255, 255, 255) }, { "0E3A24", fallback },
        { "#", fallback }, { "", fallback }, { "#0x0E3A24", fallback }, { "#0E3A2G", fallback },
        { "# 0E3A24", fallback }, { "#0E3A24 ", fallback }, { "#-1", fallback }, { "#+1", fallback },
        { "#123456789", fallback }, { "#000000000", fallback },
        { "#٣", fallback }, // a digit of another script
    };
    for (const Case& c : cases) {
        const QColor color = colorFromHex(QString::fromUtf8(c.text), fallback);
        EXPECT_EQ(color, c.expected) << c.text;
        // Holds for "#80FF0000" too: its leading 80 must not turn up as alpha.
        EXPECT_EQ(color.alpha(), 255) << c.text;
    }
    EXPECT_EQ(colorFromHex(std::nullopt, fallback), fallback);
}

TEST(InternetDate, TakesOnlyWholeSecondDateTimesWithAZone)
{
    // Builds expected values from UTC parts, so 18:45 at +01:00 and 12:15 at -05:30 must both come
    // out as 17:45 UTC. The row with 30.0 bypasses this helper and so fixes the zero point at
    // 2001-01-01T00:00:00Z.
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return boardstatus::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
    };
    struct Case {
        const char* text;
        std::optional<boardstatus::Date> expected;
    };
    const Case cases[] = {
        { "2026-03-01T17:45:00Z", at(2026, 3, 1, 17, 45, 0) },
        { "2026-03-01T18:45:00+01:00", at(2026, 3, 1, 17, 45, 0) },
        { "2026-03-01T12:15:00-05:30", at(2026, 3, 1, 17, 45, 0) },
        { "2001-01-01T00:00:30Z", 30.0 },
        { "2026-03-01T17:45:00.250Z", std::nullopt },
        { "2026-03-01T17:45:00", std::nullopt },
        { "2026-03-01 17:45:00Z", std::nullopt },
        { "2026-02-30T17:45:00Z", std::nullopt },
        { "2026-03-01T24:00:00Z", std::nullopt },
        { "2026-03-01T17:45:00+0100", std::nullopt },
        { "2026-03-01T17:45:00z", std::nullopt },
        { "2026-3-01T17:45:00Z", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(boardstatus::parseInternetDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace tavren
