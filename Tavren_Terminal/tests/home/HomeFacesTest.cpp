/*
 * Checks the small rules that turn status values into what the home screen shows: icon letters,
 * badges, pills, colours, logo settings, the muted mark and short time texts. Most checks sit on
 * both sides of a limit or on a fallback. The functions under test take what they need as
 * arguments, so the cases need no fixture and no order.
 */
#include "home/HomeFaces.h"
#include "home/TimeText.h"

#include <gtest/gtest.h>

namespace tavren::home {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Board;
using boardstatus::Status;

TEST(HomeFaces, LetterIconTakesTheFirstLetter)
{
    // Digits, spaces and punctuation are skipped, the letter found is raised to upper case, and
    // "?" stands in when there is none. The last letter takes two UTF-16 units, so code that took
    // a single QChar would cut it in half.
    const std::pair<QString, QString> cases[]
        = { { u"3rd Street BBS"_s, u"R"_s }, { u"42"_s, u"?"_s }, { u""_s, u"?"_s }, { u"ärger"_s, u"Ä"_s },
              { u"  _x"_s, u"X"_s }, { u"#1 \U0001D400"_s, u"\U0001D400"_s } };
    for (const auto& [name, letter] : cases)
        EXPECT_EQ(letterIconText(name), letter) << name.toStdString();
}

TEST(HomeFaces, BadgesAndAccessibleNames)
{
    // Zero has no badge text at all, and from 100 on the text stays at "99+" so that it keeps its
    // width.
    EXPECT_EQ(badgeText(0), std::nullopt);
    EXPECT_EQ(badgeText(7), u"7"_s);
    EXPECT_EQ(badgeText(99), u"99"_s);
    EXPECT_EQ(badgeText(100), u"99+"_s);
    // The flag matters only while the count is 0; with 3 new items the count is shown and not the
    // dot.
    EXPECT_EQ(badgeFace(0, true), BadgeFace::dot);
    EXPECT_EQ(badgeFace(0, false), BadgeFace::none);
    EXPECT_EQ(badgeFace(3, true), BadgeFace::count);
    EXPECT_EQ(actionTileName(u"Mail"_s, 3), u"Mail, 3 new"_s);
    EXPECT_EQ(actionTileName(u"Mail"_s, 0), u"Mail"_s);
    EXPECT_EQ(connectTerminalName, u"Connect Terminal"_s);
    EXPECT_EQ(mutedName, u"Notifications muted"_s);
}

TEST(HomeFaces, OnlinePillAndProtocolTags)
{
    EXPECT_EQ(onlinePill(std::nullopt), std::nullopt);
    EXPECT_EQ(onlinePill(Status { .onlineCount = 0 }), std::nullopt);
    // Offline wins over a stored online count, and it shows a pill even when that count is 0,
    // which otherwise gives none.
    EXPECT_EQ(onlinePill(Status { .onlineCount = 5, .offline = true }), (PillText { u"Offline"_s, true }));
    EXPECT_EQ(onlinePill(Status { .onlineCount = 0, .offline = true }), (PillText { u"Offline"_s, true }));
    EXPECT_EQ(onlinePill(Status { .onlineCount = 3, .offline = false }), (PillText { u"3 online"_s, false }));
    EXPECT_EQ(protocolTagText(ConnectionProtocol::telnet), u"Telnet"_s);
    EXPECT_EQ(protocolTagText(ConnectionProtocol::telnetTLS), u"TLS"_s);
    EXPECT_EQ(protocolTagText(ConnectionProtocol::ssh), u"SSH"_s);
    EXPECT_EQ(protocolTagText(ConnectionProtocol::localShell), u"Local"_s);
}

TEST(HomeFaces, TintsAndTheirFallbacks)
{
    const auto withTint
        = [](std::optional<QString> tint) { return Status { .board = Board { .tint = tint } }; };
    // Two fallbacks differ here: a board without a status gets this darker colour, and one whose
    // status lacks a usable tint gets boardTintFallback.
    EXPECT_EQ(boardTint(std::nullopt), QColor::fromRgbF(0.1f, 0.08f, 0.19f));
    EXPECT_EQ(boardTint(Status {}), boardTintFallback);
    EXPECT_EQ(boardTint(withTint(std::nullopt)), boardTintFallback);
    // A tint must be # followed by valid hex digits: 1E, 90 and FF are 30, 144 and 255. The same
    // digits without the # are refused.
    EXPECT_EQ(boardTint(withTint(u"#1E90FF"_s)), QColor(30, 144, 255));
    EXPECT_EQ(boardTint(withTint(u"1E90FF"_s)), boardTintFallback);
    EXPECT_EQ(boardTint(withTint(u"#zz"_s)), boardTintFallback);
    EXPECT_EQ(gameTint(boardstatus::Game { .tint = u"#0E3A24"_s }), QColor(14, 58, 36));
    // "teal" is a name that QColor itself would understand, yet it is refused. Games fall back to
    // a grey of their own, not to the board's colour.
    EXPECT_EQ(gameTint(boardstatus::Game { .tint = u"teal"_s }), QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    EXPECT_EQ(gold, QColor::fromRgbF(0.83f, 0.66f, 0.24f));
    EXPECT_EQ(goldLight, QColor::fromRgbF(0.95f, 0.82f, 0.48f));
    EXPECT_EQ(goldDeep, QColor::fromRgbF(0.23f, 0.16f, 0.02f));
}

TEST(HomeFaces, LogoPortAndVersion)
{
    EXPECT_EQ(logoPort(std::nullopt), 2302);
    EXPECT_EQ(logoPort(Board {}), 2302);
    EXPECT_EQ(logoPort(Board { .https = 8443 }), 8443);
    // 70000 exceeds the highest port, 65535, so the default is used rather than a truncated
    // number.
    EXPECT_EQ(logoPort(Board { .https = 70000 }), 2302);
    const boardstatus::StringMap logos { { u"square"_s, u"abc"_s }, { u"wide"_s, u""_s } };
    EXPECT_EQ(logoVersion(logos, LogoCache::Shape::square), u"abc"_s);
    EXPECT_EQ(logoVersion(logos, LogoCache::Shape::wide), std::nullopt);
    EXPECT_EQ(logoVersion({}, LogoCache::Shape::wide), std::nullopt);
}

TEST(HomeFaces, MutedFollowsTheStoredList)
{
    // QUuid keeps no letter case and prints lower case in braces by default, while the stored list
    // has upper case without braces. The lookup has to bridge both.
    const Favorite favorite { .id = QUuid(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s) };
    EXPECT_TRUE(isMuted(u"A,0F8FAD5B-D9CB-469F-A165-70867728950E"_s, favorite));
    EXPECT_FALSE(isMuted(u"A,B"_s, favorite));
    EXPECT_FALSE(isMuted(std::nullopt, favorite));
}

// Expected texts are the readings of Debian's python3-babel of the same locale data.
TEST(TimeText, TodayWeekdayOrDayAndMonthInTheLocalesOrder)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(18, 0)); // a Wednesday
    const QDateTime today(QDate(2026, 12, 16), QTime(14, 5));
    const QDateTime tuesday(QDate(2026, 12, 15), QTime(9, 0));
    const QDateTime sixDays(QDate(2026, 12, 10), QTime(19, 0)); // 5 days 23 hours back: a Thursday
    // Seven days and one hour back is a Wednesday like `now`, where a weekday name would be
    // ambiguous, so the date is expected.
    const QDateTime sevenDays(QDate(2026, 12, 9), QTime(17, 0));
    const QDateTime march(QDate(2026, 3, 5), QTime(12, 0));
    // Twenty days ahead and still shown as a weekday: the switch to a date applies only to times
    // far enough in the past.
    const QDateTime ahead(QDate(2027, 1, 5), QTime(12, 0)); // a Tuesday
    struct Case {
        const char* locale;
        QString time, tue, thu, dec9, mar5;
    };
    const Case cases[] = {
        { "en_US", u"2:05\u202FPM"_s, u"Tue"_s, u"Thu"_s, u"Dec 9"_s, u"Mar 5"_s },
        { "en_GB", u"14:05"_s, u"Tue"_s, u"Thu"_s, u"9 Dec"_s, u"5 Mar"_s },
        { "de_DE", u"14:05"_s, u"Di."_s, u"Do."_s, u"9. Dez."_s, u"5. März"_s },
        { "fr_FR", u"14:05"_s, u"mar."_s, u"jeu."_s, u"9 déc."_s, u"5 mars"_s },
    };
    for (const Case& each : cases) {
        const QLocale locale(QString::fromUtf8(each.locale));
        SCOPED_TRACE(each.locale);
        // Locale data differ in whether a narrow no-break space or a plain one precedes PM, so
        // both sides are brought to the plain one before comparing.
        EXPECT_EQ(timeText(today, now, locale).replace(u'\u202F', u' '),
            QString(each.time).replace(u'\u202F', u' '));
        EXPECT_EQ(timeText(tuesday, now, locale), each.tue);
        EXPECT_EQ(timeText(sixDays, now, locale), each.thu);
        EXPECT_EQ(timeText(ahead, now, locale), each.tue);
        EXPECT_EQ(timeText(sevenDays, now, locale), each.dec9);
        EXPECT_EQ(timeText(march, now, locale), each.mar5);
    }
}

} // namespace
} // namespace tavren::home
