/*
 * Checks how forum text is recognised as art, how hard-wrapped lines are joined into paragraphs,
 * and how ages and dates are written. Most tests walk a table of inputs and expected results with
 * EXPECT, so one failing entry is named and the others still run. The joining rests on two of the
 * other helpers' ideas, the paragraph markers and the count of perceived characters, so a change
 * to either can show in the unwrap tests too. Ages and dates get their clock time and locale as
 * arguments, which keeps the results apart from the machine's own settings.
 */
#include "forums/ForumTextHelpers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ForumTextHelpers, ArtIsBoxDrawingOrThreeSpacesInsideATrimmedLine)
{
    // U+24FF and U+25A0 lie just outside U+2500 to U+259F, the range whose characters make a text
    // art by themselves. Spaces count only as a run of three between other characters of one line,
    // so indentation and trailing space do not make art.
    const std::pair<QString, bool> cases[] = {
        { u"a \u2500 b"_s, true },
        { u"\u2588"_s, true },
        { u"\u259F"_s, true },
        { u"\u25A0 square"_s, false }, // just past the blocks
        { u"\u24FF"_s, false },
        { u"left \u2190 arrow"_s, false },
        { u"a   b"_s, true },
        { u"   leading and trailing   "_s, false },
        { u"\t  a  b  \t"_s, false },
        { u"two  spaces"_s, false },
        { u"prose\n\ncol1   col2\nmore"_s, true }, // one line of columns is enough
        { u""_s, false },
        { u"\n\n"_s, false },
    };
    for (const auto& [body, art] : cases)
        EXPECT_EQ(ForumTextHelpers::looksLikeArt(body), art) << body.toStdString();
}

TEST(ForumTextHelpers, ALineContinuesAParagraphUnlessItStartsWithSpaceOrAMarker)
{
    // A number is a marker only when a full stop or a closing bracket follows its digits, so "12)
    // twelfth" starts a new item while "2024 was a year" goes on with the paragraph. ".5" has no
    // digit before the stop and continues too. An empty line never continues, which is what keeps
    // paragraphs apart.
    const std::pair<QString, bool> cases[] = {
        { u"word"_s, true },
        { u""_s, false },
        { u" indented"_s, false },
        { u"\tindented"_s, false },
        { u"- item"_s, false },
        { u"> quote"_s, false },
        { u"* item"_s, false },
        { u"\u2022 bullet"_s, false },
        { u"+ item"_s, false },
        { u"# heading"_s, false },
        { u"| cell"_s, false },
        { u"1. first"_s, false },
        { u"12) twelfth"_s, false },
        { u"\u0663. arabic-indic three"_s, false }, // any numeric character
        { u"2024 was a year"_s, true },
        { u"1990s"_s, true },
        { u"42"_s, true },
        { u".5 a fraction"_s, true },
    };
    for (const auto& [line, continues] : cases)
        EXPECT_EQ(ForumTextHelpers::canContinueParagraph(line), continues) << line.toStdString();
}

QString forumLine(int length, QChar fill = u'x')
{
    // The default fill gives a line without spaces or markers, so only its length decides whether
    // it is joined.
    return QString(length, fill);
}

TEST(ForumTextHelpers, UnwrapJoinsLinesFromTheLimitAndKeepsTheRest)
{
    const QString longest = forumLine(72); // limit 72 - 25 = 47
    struct Case {
        const char* name;
        QString body;
        QString expected;
    };
    // A body whose longest line is under 50 is left alone. Otherwise a line takes in the next one
    // when its own length reaches the limit, which is the longest less 25 but not below 40: a
    // longest of 50 gives 40, not 25. The length is that of the line as it came, not of the joined
    // text: in "47 joins, 46 does not" the "b" ends a long joined line, yet its break stays
    // because "b" alone is 1 long.
    const Case cases[] = {
        { "empty", u""_s, u""_s },
        { "one line", longest, longest },
        { "longest 49 stays", forumLine(49) + u"\nnext"_s, forumLine(49) + u"\nnext"_s },
        { "longest 50, limit 40", forumLine(50) + u"\n"_s + forumLine(40) + u"\nend"_s,
            forumLine(50) + u" "_s + forumLine(40) + u" end"_s },
        { "47 joins, 46 does not", longest + u"\n"_s + forumLine(47) + u"\nb\n"_s + forumLine(46) + u"\nc"_s,
            longest + u" "_s + forumLine(47) + u" b\n"_s + forumLine(46) + u"\nc"_s },
        { "a trailing space is not doubled", forumLine(71) + u" \nnext"_s, forumLine(71) + u" next"_s },
        { "a quote keeps its break", u">"_s + forumLine(71) + u"\nnext"_s,
            u">"_s + forumLine(71) + u"\nnext"_s },
        { "blank lines stay", longest + u"\n\n"_s + longest, longest + u"\n\n"_s + longest },
        { "white space alone never joins", forumLine(60, u' ') + u"\n"_s + longest,
            forumLine(60, u' ') + u"\n"_s + longest },
        { "markers keep the break",
            longest + u"\n- a\n"_s + longest + u"\n3. b\n"_s + longest + u"\n4) c\n"_s + longest + u"\n#d"_s,
            longest + u"\n- a\n"_s + longest + u"\n3. b\n"_s + longest + u"\n4) c\n"_s + longest
                + u"\n#d"_s },
        { "a year and a word join", longest + u"\n1999 was"_s, longest + u" 1999 was"_s },
        { "a lone CR is a character", forumLine(71) + u"\r\nnext"_s, forumLine(71) + u"\r next"_s },
    };
    // Length is not enough by itself: a quoted line of 72 and a line of 60 spaces both keep their
    // breaks, and so does any line before a blank one or a marker.
    for (const Case& c : cases)
        EXPECT_EQ(ForumTextHelpers::unwrapHardWrappedLines(c.body), c.expected) << c.name;
}

TEST(ForumTextHelpers, LengthsCountUserPerceivedCharacters)
{
    // 50 family emoji (several scalars each) make a longest line of 50, so 40 of them reach the limit.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    // One family is 8 UTF-16 units. Counted in units the longest line would be 400 and the limit
    // 375, so the 40 families, 320 units, would wrongly keep their break before the x.
    const QString fifty = family.repeated(50);
    const QString forty = family.repeated(40);
    const QString thirtyNine = family.repeated(39);
    EXPECT_EQ(ForumTextHelpers::graphemeCount(fifty), 50);
    EXPECT_EQ(ForumTextHelpers::unwrapHardWrappedLines(fifty + u"\n"_s + forty + u"\nx"_s),
        fifty + u" "_s + forty + u" x"_s);
    EXPECT_EQ(ForumTextHelpers::unwrapHardWrappedLines(fifty + u"\n"_s + thirtyNine + u"\nx"_s),
        fifty + u" "_s + thirtyNine + u"\nx"_s);
    // Forty-nine accented letters written as letter plus combining mark: 98 code units, 49 characters.
    const QString accented = u"e\u0301"_s.repeated(49);
    // By code units the longest would be 98, well over 50, and the lines would be joined; as 49
    // characters the body stays under the threshold and is unchanged.
    EXPECT_EQ(ForumTextHelpers::unwrapHardWrappedLines(accented + u"\nnext"_s), accented + u"\nnext"_s);
}

TEST(ForumTextHelpers, AgesCountTruncatedUnitsUpToAWeekThenShowADate)
{
    // The present is a fixed moment handed to the helper, so the ages do not depend on when the
    // test runs.
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The last second before each change of unit is tested beside the first after it. Units are
    // cut off, not rounded: 7199 s is one second short of two hours and still reads 1h, and 604799
    // s, one second short of a week, reads 6d.
    const std::pair<qint64, QString> cases[] = {
        { 0, u"now"_s },
        { 59, u"now"_s },
        { -3600, u"now"_s }, // ahead of the clock
        { 60, u"1m"_s },
        { 125, u"2m"_s },
        { 3599, u"59m"_s },
        { 3600, u"1h"_s },
        { 7199, u"1h"_s },
        { 86399, u"23h"_s },
        { 86400, u"1d"_s },
        { 604799, u"6d"_s },
    };
    for (const auto& [seconds, age] : cases)
        EXPECT_EQ(ForumTextHelpers::relativeAge(now.addSecs(-seconds), now, english), age) << seconds;
    // Exactly seven days is already a date. The expected day is taken in local time, so the test
    // holds in whatever time zone the machine has.
    const QString week = ForumTextHelpers::relativeAge(now.addDays(-7), now, english);
    EXPECT_EQ(week, ForumTextHelpers::shortDate(now.addDays(-7).toLocalTime().date(), english));
    EXPECT_FALSE(ForumTextHelpers::isCountedAge(week));
    EXPECT_TRUE(ForumTextHelpers::isCountedAge(u"5m"_s));
    // Only the form is judged: 12d counts as an age although relativeAge changes to a date after
    // 6d.
    EXPECT_TRUE(ForumTextHelpers::isCountedAge(u"12d"_s));
    EXPECT_FALSE(ForumTextHelpers::isCountedAge(u"now"_s));
}

TEST(ForumTextHelpers, DatesAreTheLocalesOwnWithAnAbbreviatedMonthAndTheWholeYear)
{
    const QDate date(2026, 3, 5);
    // A QDateTime made without a zone is in local time, so 14:07 stays 14:07 on every machine.
    const QDateTime time(date, QTime(14, 7));
    struct Case {
        QLocale locale;
        QString shortDate;
        QString mediumDate;
    };
    // Order and punctuation come from each locale, and the year keeps its four digits in the short
    // form as well.
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), u"Mar 5, 2026"_s, u"Mar 5, 2026"_s },
        { QLocale(QLocale::German, QLocale::Germany), u"5. M\u00E4rz 2026"_s, u"5. M\u00E4rz 2026"_s },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), u"5 Mar 2026"_s, u"5 Mar 2026"_s },
        { QLocale(QLocale::Swedish, QLocale::Sweden), u"5 mars 2026"_s, u"5 mars 2026"_s },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForumTextHelpers::shortDate(date, c.locale), c.shortDate) << c.locale.name().toStdString();
        // The time in the locale's own short form, whatever space it puts before "PM".
        EXPECT_EQ(ForumTextHelpers::mediumDateTime(time, c.locale),
            c.mediumDate + u' ' + c.locale.toString(QTime(14, 7), QLocale::ShortFormat))
            << c.locale.name().toStdString();
    }
}

} // namespace
} // namespace tavren
