#include "home/TimeText.h"

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

namespace {

// A run of one letter in a date pattern, outside quoted text.
struct Run {
    qsizetype start = -1;
    qsizetype length = 0;
};

Run findRun(const QString& pattern, QChar letter, qsizetype minLength, qsizetype maxLength)
{
    bool quoted = false;
    for (qsizetype index = 0; index < pattern.size();) {
        if (pattern[index] == u'\'') {
            quoted = !quoted;
            ++index;
            continue;
        }
        qsizetype end = index;
        while (!quoted && end < pattern.size() && pattern[end] == letter)
            ++end;
        if (end > index) {
            if (end - index >= minLength && end - index <= maxLength)
                return { index, end - index };
            index = end;
        } else {
            ++index;
        }
    }
    return {};
}

} // namespace

QString dayMonthPattern(const QLocale& locale)
{
    // The long date names day and month in the locale's order and with its joining text ("d. MMMM",
    // "MMMM d"); the span between them, with the month shortened, is the pattern wanted.
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    const Run day = findRun(longFormat, u'd', 1, 2);
    const Run month = findRun(longFormat, u'M', 3, 4);
    if (day.start < 0 || month.start < 0)
        return u"d MMM"_s;
    const qsizetype start = std::min(day.start, month.start);
    const qsizetype end = std::max(day.start + day.length, month.start + month.length);
    QString pattern = longFormat.mid(start, end - start);
    pattern.replace(month.start - start, month.length, u"MMM"_s);
    return pattern;
}

QString timeText(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    if (!local.isValid() || !localNow.isValid())
        return locale.toString(local.date(), dayMonthPattern(locale));
    if (local.date() == localNow.date())
        return locale.toString(local.time(), QLocale::ShortFormat);
    const qint64 days = local.secsTo(localNow) / 86400;
    if (days <= 6)
        return locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat);
    return locale.toString(local.date(), dayMonthPattern(locale));
}

} // namespace tavren::home
