// The sheets' rules headless: the advanced search query, the folder picker's order and choice, the
// account's usage texts and the archive a chosen path stands for.  The program runs in the time zone
// Pacific/Kiritimati (UTC+14), so that the local day of a date differs from its UTC day.

#include "mail/AdvancedSearchQuery.h"
#include "mail/ImportFolderPicker.h"
#include "mail/MailUsageText.h"
#include "mail/MboxArchiveChoice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace tavren;

namespace {

// Before anything reads the clock; GNU date, started by the test, inherits it.
const bool rulesInKiritimati = [] {
    qputenv("TZ", "Pacific/Kiritimati");
    // Setting the variable alone is not enough: tzset makes the C library take up the new zone.
    tzset();
    return true;
}();

// Builds a local time, as no zone is given. At UTC+14 local noon is 22:00 UTC of the day before:
// noon on 2024-01-01 is 2023-12-31 in UTC, so a query that wrote the UTC day would be off by one.
QDateTime rulesNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Names must be unique: a repeated name would overwrite its folder's count but still add to the
// total. The order of the list is not kept, since the result holds its folders by name.
MboxScanResult rulesScan(std::initializer_list<std::pair<const char*, int>> folders)
{
    MboxScanResult result;
    for (const auto& [name, count] : folders) {
        result.folders[name] = count;
        result.totalCount += count;
    }
    return result;
}

} // namespace

// Each form is turned into a query and compared as a whole, so order, spacing, trimming and
// quoting are checked at once.
TEST(AdvancedSearchQuery, PartsComeInOrderOneSpaceApartWithQuotesOnlyForBlankedValues)
{
    // Only the untouched picker case depends on this day; the other forms either set their dates
    // or leave them switched off.
    const QDateTime today = rulesNoon(2026, 12, 17);
    struct Case {
        const char* name;
        AdvancedSearchForm form;
        QString query;
    };
    AdvancedSearchForm example;
    example.keywords = "quarterly report";
    example.from = "sales";
    example.subject = "budget";
    example.folder = "inbox";
    example.hasAttachment = true;
    example.useAfterDate = true;
    example.afterDate = rulesNoon(2024, 1, 1);
    AdvancedSearchForm everything;
    // Surrounding blanks and line breaks are trimmed, while the blank between the words stays and
    // brings no quotes: keywords are written as they are.
    everything.keywords = "  two words \n";
    everything.from = "sales team";
    everything.to = "\tbob\t";
    everything.subject = "a\tb"; // a tab is no blank: unquoted
    // The folder is the exception to the quoting rule: it is written as in:My Stuff although it
    // holds a blank.
    everything.folder = "My Stuff";
    everything.hasAttachment = true;
    everything.useAfterDate = true;
    everything.afterDate = rulesNoon(2024, 1, 1);
    everything.useBeforeDate = true;
    everything.beforeDate = rulesNoon(2024, 2, 29);
    // Values that are empty after trimming must leave out their whole part, not write a bare
    // "from:" or "to:".
    AdvancedSearchForm blanks;
    blanks.keywords = " \n ";
    blanks.from = "\t";
    blanks.to = "  ";
    blanks.subject = "\r\n";
    // The copy keeps both dates, so only the switches can remove them from the query.
    AdvancedSearchForm toggledOff = everything;
    toggledOff.useAfterDate = false;
    toggledOff.useBeforeDate = false;
    AdvancedSearchForm untouchedPicker;
    untouchedPicker.useBeforeDate = true; // switched on, no date chosen: the day the picker shows
    AdvancedSearchForm attachments;
    attachments.hasAttachment = true;
    AdvancedSearchForm quotes;
    quotes.subject = "say \"hi\" now"; // nothing inside is escaped
    const Case cases[] = {
        { "empty", {}, "" },
        { "only blanks and line breaks", blanks, "" },
        { "the worked example", example,
            "quarterly report from:sales subject:budget in:inbox has:attachment after:2024-01-01" },
        { "every part", everything,
            "two words from:\"sales team\" to:bob subject:a\tb in:My Stuff has:attachment after:2024-01-01 "
            "before:2024-02-29" },
        { "dates switched off", toggledOff,
            "two words from:\"sales team\" to:bob subject:a\tb in:My Stuff has:attachment" },
        { "attachments alone", attachments, "has:attachment" },
        { "an untouched picker", untouchedPicker, "before:2026-12-17" },
        { "quotes inside a value", quotes, "subject:\"say \"hi\" now\"" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(AdvancedSearch::buildQuery(test.form, today), test.query) << test.name;
}

TEST(AdvancedSearchQuery, FolderChoicesAndTheTip)
{
    using Choice = AdvancedSearchFolderChoice;
    // The entry with empty texts and a true third member divides "All Folders" from the standard
    // folders. What is shown and what goes into the query differ: "Inbox" stands for inbox.
    const QList<Choice> standard = { { "All Folders", "" }, { "", "", true }, { "Inbox", "inbox" },
        { "Sent", "sent" }, { "Trash", "trash" } };
    EXPECT_EQ(AdvancedSearch::folderChoices({}), standard);
    QList<Choice> withCustom = standard;
    // Custom folders follow a second divider in the order given, with the name used unchanged both
    // as title and as query value. Their counts do not matter: "my stuff" is listed with 0
    // messages.
    withCustom << Choice { "", "", true } << Choice { "Work", "Work" } << Choice { "my stuff", "my stuff" };
    EXPECT_EQ(AdvancedSearch::folderChoices({ { "Work", 3 }, { "my stuff", 0 } }), withCustom);
    EXPECT_EQ(AdvancedSearch::tipExample(),
        "from:name  to:name  subject:word  in:folder  has:attachment  after:2024-01-01  \"exact phrase\"");
}

// The day written is the local calendar day of the moment, as GNU date sees it in the same zone.
TEST(AdvancedSearchQuery, DatesAreTheLocalDayAsGnuDateWritesIt)
{
    ASSERT_TRUE(rulesInKiritimati);
    // Checks that the zone is really in effect. Without its data on the machine, local and UTC
    // days would agree and the comparisons below would show nothing.
    ASSERT_EQ(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).offsetFromUtc(), 14 * 3600);
    const qint64 midnight = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    QStringList differFromUtc;
    // The offsets lie on both sides of the two day changes, in seconds from midnight UTC: 0 and
    // 86400 change the UTC day, 36000 (10:00 UTC) the local one. At 35999 it is 23:59:59 local
    // time, one second later it is 2 January.
    for (const qint64 offset : { -3600, -1, 0, 1, 36000 - 1, 36000, 36000 + 1, 86400 - 1, 86400 }) {
        const qint64 when = midnight + offset;
        QProcess date;
        // "@" makes date read the number as seconds since the epoch, so both sides start from the
        // same moment and only the conversion to a day is compared.
        date.start("date", { "-d", "@" + QString::number(when), "+%Y-%m-%d" });
        ASSERT_TRUE(date.waitForFinished(20000));
        const QString gnu = QString::fromUtf8(date.readAllStandardOutput()).trimmed();
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(when);
        EXPECT_EQ(AdvancedSearch::dayText(moment), gnu) << when;
        AdvancedSearchForm form;
        form.useAfterDate = true;
        form.afterDate = moment;
        // The null "today" has no effect here, because the form brings its own date.
        EXPECT_EQ(AdvancedSearch::buildQuery(form, {}), "after:" + gnu);
        // The offsets -3600, -1, 36000, 36001 and 86399 fall on different days in the two zones;
        // 0, 1, 35999 and 86400 do not. That gives the five expected below.
        if (gnu != moment.toUTC().date().toString(Qt::ISODate))
            differFromUtc.append(gnu);
    }
    // Fourteen hours ahead: from 10:00 UTC on, the local day is already the next one.
    EXPECT_EQ(differFromUtc.size(), 5) << differFromUtc.join(' ').toStdString();
}

TEST(ImportFolderPicker, FoldersBySizeThePreselectionAndTheCounts)
{
    // The counts are given out of order so that sorting has work to do. They add up to 206, and
    // Inbox with Work to 160.
    const MboxScanResult scan
        = rulesScan({ { "Inbox", 120 }, { "Spam", 30 }, { "Trash", 12 }, { "Chat", 4 }, { "Work", 40 } });
    const QList<ImportFolderCount> order
        = { { "Inbox", 120 }, { "Work", 40 }, { "Spam", 30 }, { "Trash", 12 }, { "Chat", 4 } };
    EXPECT_EQ(ImportFolderPicker::foldersByCount(scan), order);
    // Spam, Trash and Chat are left out of the preselection; the rest is chosen.
    const std::optional<QSet<QString>> chosen = ImportFolderPicker::preselection(scan);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QSet<QString>({ "Inbox", "Work" }));
    EXPECT_EQ(ImportFolderPicker::selectedCount(scan, *chosen), 160);
    EXPECT_EQ(ImportFolderPicker::selectedText(160), "160 messages selected");
    EXPECT_EQ(ImportFolderPicker::summaryText(scan), "206 messages found in 5 folders");
    EXPECT_EQ(ImportFolderPicker::selectedCount(scan, ImportFolderPicker::allFolders(scan)), 206);
    // A name the result does not hold adds nothing.
    EXPECT_EQ(ImportFolderPicker::selectedCount(scan, { "Inbox", "Gone" }), 120);

    struct Case {
        const char* name;
        // An absent scan and an empty one differ: the first gives no preselection at all, the
        // second an empty set, which replaces the choice.
        std::optional<MboxScanResult> scan;
        std::optional<QSet<QString>> preselection;
    };
    const Case cases[] = {
        { "no result keeps the choice", std::nullopt, std::nullopt },
        { "an empty archive", MboxScanResult {}, QSet<QString> {} },
        { "other letter cases are ordinary folders",
            rulesScan({ { "spam", 1 }, { "TRASH", 2 }, { "chat", 3 }, { "Spam", 4 } }),
            QSet<QString>({ "spam", "TRASH", "chat" }) },
    };
    for (const Case& test : cases)
        EXPECT_EQ(ImportFolderPicker::preselection(test.scan), test.preselection) << test.name;
    EXPECT_EQ(ImportFolderPicker::summaryText({}), "0 messages found in 0 folders");
    // An import needs at least one chosen folder; the check looks at the choice alone, not at
    // message counts.
    EXPECT_FALSE(ImportFolderPicker::canImport({}));
    EXPECT_TRUE(ImportFolderPicker::canImport({ "Inbox" }));
    // Equal counts keep the result's own order.
    EXPECT_EQ(ImportFolderPicker::foldersByCount(rulesScan({ { "C", 3 }, { "A", 3 }, { "B", 10 } })),
        QList<ImportFolderCount>({ { "B", 10 }, { "A", 3 }, { "C", 3 } }));
}

TEST(MailUsageText, SiByteCountsBarAndFooter)
{
    // Fixed so that the decimal point does not depend on the machine's own locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct SizeCase {
        qint64 bytes;
        const char* text;
    };
    // Units step by 1000, not 1024, so 1048576 bytes are 1.05 MB. Below 1000 the plain number is
    // written without decimals; from there on there are two.
    const SizeCase sizes[] = {
        { 0, "0 bytes" },
        { 999, "999 bytes" },
        { 1000, "1.00 kB" },
        { 34567, "34.57 kB" },
        { 1048576, "1.05 MB" },
        { 1000000000, "1.00 GB" },
        { 5368709120, "5.37 GB" },
    };
    for (const SizeCase& size : sizes)
        EXPECT_EQ(MailUsageText::byteCount(size.bytes, english), size.text) << size.bytes;

    struct Case {
        const char* name;
        MailUsage usage;
        const char* usingText;
        bool bar;
        double fraction;
        bool full;
    };
    // Fullness is decided by the bytes, not by the rounded text: one byte below the limit reads
    // "1.05 MB of 1.05 MB" and is still not full. Above the limit the fraction stays at 1. With a
    // limit of zero the account is full but has no bar, which also keeps the fraction from
    // dividing by zero.
    const Case cases[] = {
        { "no limit", { 12, 34567, std::nullopt }, "34.57 kB", false, 0, false },
        { "below", { 12, 524288, 1048576 }, "524.29 kB of 1.05 MB", true, 0.5, false },
        { "one byte below", { 12, 1048575, 1048576 }, "1.05 MB of 1.05 MB", true, 1048575.0 / 1048576,
            false },
        { "at the limit", { 3, 1048576, 1048576 }, "1.05 MB of 1.05 MB", true, 1, true },
        { "above", { 3, 3000000, 1000000 }, "3.00 MB of 1.00 MB", true, 1, true },
        { "a zero limit draws no bar", { 0, 0, 0 }, "0 bytes of 0 bytes", false, 0, true },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MailUsageText::messagesText(test.usage), QString::number(test.usage.messages)) << test.name;
        EXPECT_EQ(MailUsageText::usingText(test.usage, english), test.usingText) << test.name;
        EXPECT_EQ(MailUsageText::showsBar(test.usage), test.bar) << test.name;
        EXPECT_DOUBLE_EQ(MailUsageText::barFraction(test.usage), test.fraction) << test.name;
        EXPECT_EQ(MailUsageText::isFull(test.usage), test.full) << test.name;
        // The footer exists exactly when the account is full, so a caller can use its absence to
        // hide the line.
        EXPECT_EQ(MailUsageText::footerText(test.usage).has_value(), test.full) << test.name;
    }
    EXPECT_EQ(MailUsageText::footerText({ 1, 10, 10 }),
        "Your mailbox is full. Mail from people on this board still arrives, but internet mail is returned "
        "and "
        "imports stop. Delete mail and empty Trash to make room.");
}

TEST(MboxArchiveChoice, AFolderStandsForItsMboxFileWhateverItIsCalled)
{
    QTemporaryDir dir;
    // Opening for writing creates the empty file, and the destructor closes it. A failed assertion
    // here ends only the lambda, not the test.
    const auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("Takeout Mail"));
    touch(dir.filePath("Takeout Mail/mbox"));
    // A folder whose own name looks like an archive but which holds no "mbox" file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("empty.mbox"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("nested/mbox")); // "mbox" is a folder here, not a file
    touch(dir.filePath("export.txt"));
    EXPECT_EQ(mboxArchiveFor(dir.filePath("Takeout Mail")), dir.filePath("Takeout Mail/mbox"));
    EXPECT_EQ(mboxArchiveFor(dir.filePath("empty.mbox")), std::nullopt);
    EXPECT_EQ(mboxArchiveFor(dir.filePath("nested")), std::nullopt);
    // A chosen file stands for itself, with no check of its extension.
    EXPECT_EQ(mboxArchiveFor(dir.filePath("export.txt")), dir.filePath("export.txt"));
}
