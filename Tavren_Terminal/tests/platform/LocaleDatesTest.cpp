// Dates in the user's locale: every list and reader writes the locale's own order and words of the date
// (ICU's forms for the fields shown), never an English pattern filled with translated month names, and
// never a two-digit year alone.  Run with the process's default locale set, as the windows take it.
#include "chat/ChatRowText.h"
#include "forums/ForumTextHelpers.h"
#include "mail/MailDateText.h"
#include "mail/MailWindowText.h"
#include "platform/LocaleDateText.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

class LocaleDatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Qt and ICU put a narrow no-break space before "PM" in newer data.
    static QString plainSpaces(QString text)
    {
        return text.replace(u'\u202F', u' ').replace(u'\u00A0', u' ');
    }
};

TEST_F(LocaleDatesTest, ReadersListsForumsAndChatWriteTheLocalesOwnDates)
{
    const QDateTime december(QDate(2026, 12, 15), QTime(14, 5), QTimeZone::utc());
    const QDateTime january(QDate(2026, 1, 2), QTime(9, 30), QTimeZone::utc());
    const QDateTime now(QDate(2027, 2, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        QLocale locale;
        QString reader; // the mail reader's header
        QString list; // a mail list row
        QString forum; // a post's date
        QString chat; // a chat row of an earlier year
    };
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), u"Dec 15, 2026, 2:05 PM"_s, u"Jan 2, 2026"_s,
            u"Dec 15, 2026 2:05 PM"_s, u"Jan 2, 2026 09:30"_s },
        { QLocale(QLocale::German, QLocale::Germany), u"15. Dez. 2026, 14:05"_s, u"2. Jan. 2026"_s,
            u"15. Dez. 2026 14:05"_s, u"2. Jan. 2026 09:30"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        EXPECT_EQ(plainSpaces(mailDateTimeText(december)), c.reader);
        EXPECT_EQ(MailWindowText::dateText(january), c.list);
        EXPECT_EQ(plainSpaces(ForumTextHelpers::mediumDateTime(december)), c.forum);
        EXPECT_EQ(ChatRowText::timeText(january, now), c.chat);
    }
}

TEST_F(LocaleDatesTest, SkeletonsTakeTheLocalesOrderAndTheZonesDay)
{
    const QDateTime lateEvening(QDate(2026, 3, 1), QTime(23, 30), QTimeZone::utc());
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    EXPECT_EQ(localeDateText(lateEvening, u"MMMd", english, QTimeZone::utc()), u"Mar 1"_s);
    EXPECT_EQ(localeDateText(lateEvening, u"MMMd", german, QTimeZone::utc()), u"1. M\u00E4rz"_s);
    EXPECT_EQ(
        localeDateText(lateEvening, u"yMMMd", japanese, QTimeZone::utc()), u"2026\u5E743\u67081\u65E5"_s);
    // An hour east of UTC it is the next day already.
    EXPECT_EQ(localeDateText(lateEvening, u"MMMd", english, QTimeZone("Europe/Berlin")), u"Mar 2"_s);
    EXPECT_EQ(localeDateText(QDate(2026, 3, 1), u"yMMMd", german), u"1. M\u00E4rz 2026"_s);
    EXPECT_EQ(localeDateText(QDateTime(), u"yMMMd", german), QString());
}

} // namespace
} // namespace tavren
