/*
 * Decides how plain post text is laid out and how its time is worded. looksLikeArt finds bodies
 * whose columns matter, while unwrapHardWrappedLines measures each line in graphemes and joins
 * those that appear to have been broken at a fixed width, asking canContinueParagraph about the
 * line that follows. The two are independent: unwrapping does not check for art itself. The date
 * functions compute an age or hand the date to the locale.
 */
#include "forums/ForumTextHelpers.h"

#include "platform/LocaleDateText.h"
#include <QChar>
#include <QStringTokenizer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype unwrapMinimumLongest = 50;
constexpr qsizetype unwrapLimitFloor = 65;
constexpr qsizetype unwrapLimitMargin = 25;

// Returns a view into the caller's text, empty when the line is all blanks.
QStringView trimmedOfBlanks(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && ForumTextHelpers::isBlank(line[begin].unicode()))
        ++begin;
    while (end > begin && ForumTextHelpers::isBlank(line[end - 1].unicode()))
        --end;
    return line.sliced(begin, end - begin);
}

bool isListMarker(char32_t c)
{
    return c == U'-' || c == U'>' || c == U'*' || c == U'\u2022' || c == U'+' || c == U'#' || c == U'|';
}

// Counts any Unicode number, not just 0 to 9, including those stored as surrogate pairs. "12. x"
// stops at index 2 on the dot and matches; "12 x" does not, nor does a line of digits alone.
bool startsWithNumberedMarker(QStringView line)
{
    qsizetype at = 0;
    for (; at < line.size(); ++at) {
        const char32_t c = line[at].unicode();
        if (QChar::isHighSurrogate(char16_t(c)) && at + 1 < line.size()) {
            const char32_t scalar = QChar::surrogateToUcs4(line[at], line[at + 1]);
            if (!QChar::isNumber(scalar))
                break;
            ++at;
            continue;
        }
        if (!QChar::isNumber(c))
            break;
    }
    return at > 0 && at < line.size() && (line[at] == u'.' || line[at] == u')');
}

// The text must not be empty; canContinueParagraph checks that first.
char32_t firstScalar(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

bool holdsNonWhiteSpace(QStringView line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); });
}

} // namespace

bool ForumTextHelpers::isBlank(char32_t c)
{
    return c == U'\t' || (QChar::category(c) == QChar::Separator_Space);
}

qsizetype ForumTextHelpers::graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // Plain ASCII without CR is one character a code unit; the finder is only needed past it.
    const bool simple
        = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    if (simple)
        return text.size();
    // CR LF is a single grapheme, so "a" followed by CR LF counts 2 here, where the code units
    // would give 3.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

bool ForumTextHelpers::containsBoxDrawing(QStringView line)
{
    // Both blocks lie in the basic plane, so no surrogate pair can hold one.
    return std::any_of(
        line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x2500 && c.unicode() <= 0x259F; });
}

bool ForumTextHelpers::looksLikeArt(QStringView body)
{
    for (QStringView line : QStringTokenizer(body, u'\n')) {
        if (line.isEmpty())
            continue;
        // Trimming first keeps a plain indent or trailing blanks from passing for art; the gap of
        // three spaces has to lie between other characters.
        if (containsBoxDrawing(line) || trimmedOfBlanks(line).contains(u"   "))
            return true;
    }
    return false;
}

bool ForumTextHelpers::canContinueParagraph(QStringView line)
{
    if (line.isEmpty())
        return false;
    const char32_t first = firstScalar(line);
    if (QChar::isSpace(first) || isListMarker(first))
        return false;
    return !startsWithNumberedMarker(line);
}

QString ForumTextHelpers::unwrapHardWrappedLines(const QString& body)
{
    std::vector<QStringView> lines;
    for (QStringView line : QStringTokenizer(body, u'\n'))
        lines.push_back(line);
    if (lines.size() < 2)
        return body;
    std::vector<qsizetype> lengths;
    lengths.reserve(lines.size());
    for (QStringView line : lines)
        lengths.push_back(graphemeCount(line));
    // A body whose longest line is under 50 shows no sign of a wrapping width, so its short lines
    // are taken as intended breaks.
    const qsizetype longest = *std::max_element(lengths.begin(), lengths.end());
    if (longest < unwrapMinimumLongest)
        return body;
    // A line this long counts as broken by the wrap, since a long next word can leave it well
    // short of the width. A longest line of 80 gives 55; one of 50 is raised to 65 and gives 40.
    const qsizetype limit = std::max(longest, unwrapLimitFloor) - unwrapLimitMargin;

    QString result;
    result.reserve(body.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        result.append(line);
        if (i + 1 == lines.size())
            break;
        // A short line ends its paragraph, and a quoted line keeps its break so that unquoted text
        // is not drawn into the quote. An empty next line cannot continue a paragraph, so blank
        // lines between paragraphs survive.
        const bool joins = lengths[i] >= limit && !line.startsWith(u'>') && holdsNonWhiteSpace(line)
            && canContinueParagraph(lines[i + 1]);
        // Some wrapped text keeps the space before its break; adding another would double it.
        if (!joins)
            result.append(u'\n');
        else if (!line.endsWith(u' '))
            result.append(u' ');
    }
    return result;
}

QString ForumTextHelpers::relativeAge(const QDateTime& time, const QDateTime& now, const QLocale& locale)
{
    // A time later than `now` gives a negative age and so reads "now".
    const double age = double(time.msecsTo(now)) / 1000.0;
    if (age < 60)
        return u"now"_s;
    // Ages are cut, not rounded: 119 seconds is "1m" and 3599 is "59m", so "60m" does not appear
    // before the hours take over.
    if (age < 3600)
        return QString::number(qint64(std::trunc(age / 60))) + u'm';
    if (age < 86400)
        return QString::number(qint64(std::trunc(age / 3600))) + u'h';
    if (age < 604800)
        return QString::number(qint64(std::trunc(age / 86400))) + u'd';
    return shortDate(time.toLocalTime().date(), locale);
}

bool ForumTextHelpers::isCountedAge(const QString& age)
{
    // The length check refuses a bare unit such as "m", which would otherwise pass with no digits
    // to test. "now" fails on its ending.
    if (age.size() < 2 || !(age.endsWith(u'm') || age.endsWith(u'h') || age.endsWith(u'd')))
        return false;
    return std::all_of(age.begin(), age.end() - 1, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString ForumTextHelpers::shortDate(const QDate& date, const QLocale& locale)
{
    return localeDateText(date, u"yMMMd", locale);
}

QString ForumTextHelpers::mediumDateTime(const QDateTime& time, const QLocale& locale)
{
    // Date and time come from one converted value, so near midnight the day shown belongs to the
    // hour shown.
    const QDateTime local = time.toLocalTime();
    return localeDateText(local.date(), u"yMMMd", locale) + u' '
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace tavren
