/*
 * Writes a date or time in a locale's own order and wording, from an ICU skeleton that names only
 * the wanted fields. The QDateTime form looks up a formatter cached for the locale, skeleton and
 * zone, and falls back to Qt's long date, ignoring the skeleton, when ICU cannot make one. The
 * QDate form goes through it in UTC.
 */
#include "platform/LocaleDateText.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <tuple>

namespace tavren {

namespace {

icu::UnicodeString localeDateUnicode(QStringView text)
{
    return icu::UnicodeString(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString localeDateQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's format for the skeleton in the zone; none when ICU cannot make one.
icu::SimpleDateFormat* skeletonFormat(const QString& localeName, QStringView skeleton, const QByteArray& zone)
{
    using Key = std::tuple<QString, QString, QByteArray>;
    // One cache per thread, because an ICU formatter must not be used by several threads at once.
    // The returned pointer belongs to this map and must stay on its thread.
    thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> formats;
    Key key(localeName, skeleton.toString(), zone);
    if (const auto found = formats.find(key); found != formats.end())
        return found->second.get();
    const icu::Locale icuLocale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        // The skeleton yMMMd, for example, becomes "MMM d, y" in American English and "d. MMM y"
        // in German.
        const icu::UnicodeString pattern = generator->getBestPattern(localeDateUnicode(skeleton), status);
        if (U_SUCCESS(status)) {
            format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
            if (U_FAILURE(status))
                format.reset();
            else
                format->adoptTimeZone(
                    icu::TimeZone::createTimeZone(localeDateUnicode(QString::fromUtf8(zone))));
        }
    }
    // A null format is stored too, so a combination that failed is not tried again on this thread.
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

} // namespace

QString localeDateText(
    const QDateTime& when, QStringView skeleton, const QLocale& locale, const QTimeZone& zone)
{
    if (!when.isValid())
        return {};
    const QByteArray zoneId = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    if (icu::SimpleDateFormat* format = skeletonFormat(locale.name(), skeleton, zoneId)) {
        icu::UnicodeString text;
        // ICU's UDate is also milliseconds since 1970 in UTC, so the value needs no conversion;
        // the formatter applies the zone.
        format->format(static_cast<UDate>(when.toMSecsSinceEpoch()), text);
        return localeDateQString(text);
    }
    return locale.toString(when.toTimeZone(zone).date(), QLocale::LongFormat);
}

QString localeDateText(const QDate& day, QStringView skeleton, const QLocale& locale)
{
    if (!day.isValid())
        return {};
    // Noon in UTC names the same day in UTC, whatever the skeleton.
    return localeDateText(QDateTime(day, QTime(12, 0), QTimeZone::utc()), skeleton, locale, QTimeZone::utc());
}

} // namespace tavren
