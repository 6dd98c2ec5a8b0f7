// The Date header of an mbox message, read with the three patterns the import has always accepted:
// "EEE, d MMM yyyy HH:mm:ss Z", the same with an "+hh:mm" zone, and "d MMM yyyy HH:mm:ss Z".

#include "MimeParsing/MboxParser.h"

#include "TextScan.h"

#include <array>

namespace tavren {

using namespace mailtext;

namespace {

// Only a match in this table counts: readWithPattern drops the index, so a weekday that disagrees
// with the date is still accepted.
constexpr std::array<std::string_view, 7> weekdayNames
    = { "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday" };
// The order matters, since the index plus one becomes the month number.
constexpr std::array<std::string_view, 12> monthNames = { "january", "february", "march", "april", "may",
    "june", "july", "august", "september", "october", "november", "december" };

// A cursor over the date text. Each successful read moves `at_` past what it took, so the calls
// must follow the order of the pattern. It holds a view, so the text must outlive the reader.
class DateReader {
public:
    explicit DateReader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return at_ == text_.size(); }

    bool literal(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // One or more spaces where the pattern has one.
    bool space()
    {
        std::size_t start = at_;
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
        return at_ > start;
    }

    // Takes at most `maxDigits` digits and leaves further ones for the next read: a year of
    // "12345" reads as 1234, and the space expected next then fails on the "5". With too few
    // digits the cursor goes back to where it was. The callers ask for four digits at most, so
    // `value` cannot overflow.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits)
    {
        std::size_t start = at_;
        int value = 0;
        while (at_ < text_.size() && at_ - start < maxDigits && text_[at_] >= '0' && text_[at_] <= '9')
            value = value * 10 + (text_[at_++] - '0');
        if (at_ - start < minDigits) {
            at_ = start;
            return std::nullopt;
        }
        return value;
    }

    // The index of the name, whole or in its first three letters, without regard to case.
    template <std::size_t N> std::optional<int> name(const std::array<std::string_view, N>& names)
    {
        // Whole names go first. With the short form first, "January" would match as "Jan" and
        // leave "uary" in front of the next read.
        for (std::size_t i = 0; i < N; ++i) {
            std::string_view rest = text_.substr(at_);
            if (startsWithIgnoringCase(rest, names[i])) {
                at_ += names[i].size();
                return static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            std::string_view rest = text_.substr(at_);
            if (startsWithIgnoringCase(rest, names[i].substr(0, 3))) {
                at_ += 3;
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }

    // Offset east of UTC in minutes: "+hhmm", "+hh:mm", "Z", or "GMT"/"UTC"/"UT" with an optional offset.
    std::optional<int> zone()
    {
        // "UTC" stands before "UT" in the list, since "UT" would match it too and leave a "C" that
        // is no offset. After one of these names comes either the end of the text or a signed
        // offset, as in "GMT+0200", which gives 120.
        std::string_view rest = text_.substr(at_);
        for (std::string_view name :
            { std::string_view("GMT"), std::string_view("UTC"), std::string_view("UT") }) {
            if (startsWithIgnoringCase(rest, name)) {
                at_ += name.size();
                if (atEnd())
                    return 0;
                return signedOffset();
            }
        }
        if (literal('Z'))
            return 0;
        return signedOffset();
    }

private:
    std::optional<int> signedOffset()
    {
        int sign;
        if (literal('+'))
            sign = 1;
        else if (literal('-'))
            sign = -1;
        else
            return std::nullopt;
        auto hours = number(2, 2);
        if (!hours)
            return std::nullopt;
        // The colon is optional, so the result is ignored: "+0530" and "+05:30" both give 5 * 60 +
        // 30 = 330, and "-0800" gives -480.
        literal(':');
        auto minutes = number(2, 2);
        if (!minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        return sign * (*hours * 60 + *minutes);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Days from 1970-01-01 to a proleptic Gregorian date.
long daysFromCivil(long year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. The correction for negative years makes the division
    // round down.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Days since 1 March, which is day 0. For 1970-01-01 the year is 1969, the era 4, the year of
    // era 369 and this value 306. That makes dayOfEra 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// `month` runs from 1 to 12 and indexes the table unchecked. Century years are leap only when
// divisible by 400: 2000 is, 1900 is not.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Reads the text strictly from left to right and gives nothing at the first mismatch. Ranges are
// checked only once the whole pattern has matched.
std::optional<MboxParser::Clock::time_point> readWithPattern(std::string_view text, bool withWeekday)
{
    DateReader reader(text);
    if (withWeekday && (!reader.name(weekdayNames) || !reader.literal(',') || !reader.space()))
        return std::nullopt;
    auto day = reader.number(1, 2);
    if (!day || !reader.space())
        return std::nullopt;
    auto month = reader.name(monthNames);
    if (!month || !reader.space())
        return std::nullopt;
    // A short year is taken as written: "24" means the year 24, which the clock range below then
    // refuses.
    auto year = reader.number(1, 4);
    if (!year || !reader.space())
        return std::nullopt;
    auto hour = reader.number(1, 2);
    if (!hour || !reader.literal(':'))
        return std::nullopt;
    auto minute = reader.number(1, 2);
    if (!minute || !reader.literal(':'))
        return std::nullopt;
    auto second = reader.number(1, 2);
    if (!second || !reader.space())
        return std::nullopt;
    auto offset = reader.zone();
    if (!offset || !reader.atEnd())
        return std::nullopt;
    // The month comes from the name table, so the index passed to daysInMonth is in range. A
    // second of 60, as in a leap second, is refused.
    if (*day < 1 || *day > daysInMonth(*year, *month + 1) || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    // The offset is east of UTC and so is subtracted: 10:00:00 at "+0200" is 36000 - 7200 = 28800
    // seconds, or 08:00 UTC.
    long seconds = daysFromCivil(*year, *month + 1, *day) * 86400L + *hour * 3600L + *minute * 60L + *second
        - *offset * 60L;
    // The clock counts nanoseconds in 64 bits, from 1677 to 2262; a date outside would wrap around.
    using std::chrono::duration_cast;
    // The cast cuts toward zero, so both limits are whole seconds that still fit the clock.
    constexpr long earliest = duration_cast<std::chrono::seconds>(MboxParser::Clock::duration::min()).count();
    constexpr long latest = duration_cast<std::chrono::seconds>(MboxParser::Clock::duration::max()).count();
    if (seconds < earliest || seconds > latest)
        return std::nullopt;
    return MboxParser::Clock::time_point(std::chrono::seconds(seconds));
}

} // namespace

std::optional<MboxParser::Clock::time_point> MboxParser::readDate(std::string_view value)
{
    std::string_view text = trimWhitespaceAndNewlines(value);
    // A trailing comment such as "(PST)" goes, with the white space around it.
    if (!text.empty() && text.back() == ')') {
        // Looking for the "(" only after the previous ")" cuts no more than the last comment. The
        // size test keeps `size() - 2` from wrapping around on a lone ")".
        std::size_t previousClose
            = text.size() >= 2 ? text.rfind(')', text.size() - 2) : std::string_view::npos;
        std::size_t open = text.find('(', previousClose == std::string_view::npos ? 0 : previousClose + 1);
        if (open != std::string_view::npos)
            text = trimWhitespaceAndNewlines(text.substr(0, open));
    }
    if (text.empty())
        return std::nullopt;
    // Each attempt starts a new reader at the beginning of the text, so a failed first pattern
    // leaves nothing behind for the second.
    if (auto date = readWithPattern(text, true))
        return date;
    return readWithPattern(text, false);
}

// Gives a time for any input: a missing or unreadable date becomes the caller's `now`, or the
// clock's own time when that function is empty.
MboxParser::Clock::time_point MboxParser::parseDate(std::string_view value, const Now& now)
{
    if (auto date = readDate(value))
        return *date;
    return now ? now() : Clock::now();
}

} // namespace tavren
