/*
 * Names the day of a message relative to today, falling back on a written date for other days. The
 * short overload fills in the current time, system zone and default locale, and the long one
 * compares calendar days before it turns to formatted(). That helper asks ICU for a pattern and
 * uses Qt when a step fails.
 */
#include "chat/ChatDayLabel.h"

#include <QCoreApplication>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace tavren {

namespace {

icu::UnicodeString unicode(const QString& text)
{
    // The length is passed along, so ICU needs no terminator; this constructor copies the
    // characters.
    return icu::UnicodeString(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The date in the locale's form of the skeleton's fields, or Qt's long date when ICU can't make one.
QString formatted(const QDateTime& when, const QTimeZone& zone, const QLocale& locale, bool withYear)
{
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_SUCCESS(status)) {
        // The skeleton names the wanted fields, not their order: the generator returns a pattern
        // with the locale's own order and punctuation.
        const icu::UnicodeString pattern
            = generator->getBestPattern(icu::UnicodeString(withYear ? u"yEEEEMMMMd" : u"EEEEMMMMd"), status);
        icu::SimpleDateFormat format(pattern, icuLocale, status);
        if (U_SUCCESS(status)) {
            // The format takes ownership of the zone, so it must not be deleted here.
            format.adoptTimeZone(icu::TimeZone::createTimeZone(unicode(QString::fromUtf8(zone.id()))));
            icu::UnicodeString text;
            format.format(static_cast<UDate>(when.toMSecsSinceEpoch()), text);
            return fromUnicode(text);
        }
    }
    return locale.toString(when.toTimeZone(zone).date(), QLocale::LongFormat);
}

} // namespace

QString chatDaySeparatorLabel(
    const QDateTime& when, const QDateTime& now, const QTimeZone& zone, const QLocale& locale)
{
    // Both times are moved to the zone before their dates are taken: 23:30 UTC is already the next
    // day one hour to the east.
    const QDate day = when.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QCoreApplication::translate("ChatDayLabel", "Today");
    if (day == today.addDays(-1))
        return QCoreApplication::translate("ChatDayLabel", "Yesterday");
    // The calendar year counts, not the distance: December 30 seen on January 2 shows its year.
    return formatted(when, zone, locale, day.year() != today.year());
}

QString chatDaySeparatorLabel(const QDateTime& when)
{
    return chatDaySeparatorLabel(when, QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QLocale());
}

} // namespace tavren
