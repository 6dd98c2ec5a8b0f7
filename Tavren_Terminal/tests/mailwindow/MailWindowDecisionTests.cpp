// The mail window's decisions: list orders, texts and counts, the selection after a delete, what opens,
// the search field's rules, dropped ids and the message file.

#include "mail/EmailSort.h"
#include "mail/MailFolderIcon.h"
#include "mail/MailListSelection.h"
#include "mail/MailMessageFile.h"
#include "mail/MailSession.h"
#include "mail/MailWindowText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// Checks functions that turn values into a decision, with no window, session or transport, so each
// test stands alone and needs no order of calls. Most tests hold a table of inputs and expected
// answers and loop over it, naming the failing case in the message. The helpers make messages with
// fixed dates and reduce a list to its ids, so that an order can be compared directly. Many
// answers are optional, and the tests keep "no answer" apart from an empty text.
QDateTime decisionDay(int day, int hour = 12)
{
    // A fixed month in UTC keeps the order and the printed dates independent of the machine's
    // clock and time zone.
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// `unread` sets only the message's own mark. Thread fields and external addresses stay at their
// defaults, and a test that depends on them sets them itself.
ClientEmail decisionEntry(qint64 id, QDateTime date, bool unread = false)
{
    ClientEmail email;
    email.id = id;
    email.fromUsername = "bob";
    email.toUsername = "alice";
    email.subject = "Message " + QString::number(id);
    email.date = date;
    email.isUnread = unread;
    return email;
}

QList<qint64> decisionIds(const QList<ClientEmail>& emails)
{
    QList<qint64> ids;
    for (const ClientEmail& email : emails)
        ids.append(email.id);
    return ids;
}

} // namespace

TEST(EmailSort, EachOrderIsStableAndUnreadFirstReadsOnlyTheMessagesOwnMark)
{
    ClientEmail conversation = decisionEntry(6, decisionDay(9));
    conversation.threadHasUnread = true; // a read entry with an unread reply stays among the read
    // The list is in neither date order, so each sort has to move something. Message 4 is the
    // oldest and unread, which sets the unread order apart from the order by date.
    const QList<ClientEmail> board = {
        decisionEntry(1, decisionDay(5)), // X, Y, Z share a date and keep the board's order
        decisionEntry(2, decisionDay(5)),
        decisionEntry(3, decisionDay(5)),
        decisionEntry(4, QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()), true),
        decisionEntry(5, decisionDay(7), true),
        conversation,
    };
    struct Case {
        EmailSort sort;
        QList<qint64> ids;
    };
    // Equal dates keep 1, 2, 3 in both directions, so oldest first is not simply newest first
    // reversed. In the unread order 5 comes before 4 because each group is sorted newest first;
    // then follow the read ones, 6 of March 9 before the three of March 5.
    const Case cases[] = {
        { EmailSort::dateDesc, { 6, 5, 1, 2, 3, 4 } },
        { EmailSort::dateAsc, { 4, 1, 2, 3, 5, 6 } },
        { EmailSort::unreadFirst, { 5, 4, 6, 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(emailSortTitle(c.sort).toStdString());
        EXPECT_EQ(decisionIds(sortedEmails(board, c.sort)), c.ids);
    }
    EXPECT_TRUE(sortedEmails({}, EmailSort::unreadFirst).isEmpty());
}

TEST(EmailSort, TitlesMapBackOnlyWhenWholeAndInTheirOwnCase)
{
    QStringList titles;
    // The titles are collected in the order of allEmailSorts, so the comparison below fixes that
    // order as well as the wording.
    for (EmailSort sort : allEmailSorts) {
        titles.append(emailSortTitle(sort));
        EXPECT_EQ(emailSortFromTitle(emailSortTitle(sort)), sort);
    }
    EXPECT_EQ(titles, QStringList({ "Newest First", "Oldest First", "Unread First" }));
    // There is no folding of case and no trimming: a small "n" or one blank at the end gives no
    // sort at all, not a default one.
    EXPECT_FALSE(emailSortFromTitle("newest First"));
    EXPECT_FALSE(emailSortFromTitle("Newest First "));
}

TEST(MailFolderIcon, NamesMatchWholeInAnyCase)
{
    // A name that is not known falls back to "folder", and so does the empty one. Case is ignored
    // but blanks are not: "Inbox" gives "tray" while " inbox" gives "folder".
    const std::pair<const char*, const char*> cases[] = {
        { "INBOX", "tray" },
        { "Inbox", "tray" },
        { "Sent", "paperplane" },
        { "drafts", "doc.text" },
        { "Spam", "xmark.bin" },
        { "trash", "trash" },
        { "Starred", "star" },
        { "Imported", "square.and.arrow.down" },
        { " inbox", "folder" },
        { "Chat", "folder" },
        { "", "folder" },
    };
    for (const auto& [name, icon] : cases)
        EXPECT_EQ(mailFolderIcon(name), icon) << name;
}

TEST(MailWindowText, FolderTitlesAndEmptyViews)
{
    struct Case {
        const char* folder;
        bool searching;
        const char* title;
        const char* text;
        const char* symbol;
    };
    // While searching, the text and the symbol are the same for every folder, but the title still
    // names the folder. "Inbox" with a capital counts as a custom folder here and gets the general
    // text, although mailFolderIcon would give it the tray.
    const Case cases[] = {
        { "inbox", false, "Inbox", "Inbox is empty", "tray" },
        { "sent", false, "Sent", "No sent mail", "paperplane" },
        { "trash", false, "Trash", "Trash is empty", "trash" },
        { "junk", false, "Junk", "No junk mail", "xmark.bin" },
        { "Work", false, "Work", "No messages in Work", "folder" },
        { "Inbox", false, "Inbox", "No messages in Inbox", "folder" }, // exact names only
        { "search", false, "Search Results", "No messages in search", "folder" },
        { "Work", true, "Work", "No results", "magnifyingglass" },
        { "inbox", true, "Inbox", "No results", "magnifyingglass" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(MailWindowText::folderTitle(c.folder), c.title);
        EXPECT_EQ(MailWindowText::emptyText(c.folder, c.searching), c.text);
        EXPECT_EQ(MailWindowText::emptySymbol(c.folder, c.searching), c.symbol);
    }
}

TEST(MailWindowText, CountsAndLoadMoreShowTheTotalOnlyWhileMoreRemain)
{
    // The first number is how many are listed, the second how many there are: 50 of 120 leaves
    // more to load.
    EXPECT_EQ(MailWindowText::countText(50, 120), "(50 of 120)");
    EXPECT_EQ(MailWindowText::loadMoreText(50, 120), "Load More (50 of 120)");
    EXPECT_EQ(MailWindowText::countText(120, 120), "(120)");
    // With nothing left to load there is no text at all, which is different from an empty one.
    EXPECT_FALSE(MailWindowText::loadMoreText(120, 120));
    // A board that lists more than it counts has nothing more to give.
    EXPECT_EQ(MailWindowText::countText(5, 3), "(5)");
    EXPECT_FALSE(MailWindowText::loadMoreText(5, 3));
}

TEST(MailWindowText, TitleAndConnectionLine)
{
    // The three escaped bytes are an em dash in UTF-8, so the literal has to go through fromUtf8.
    EXPECT_EQ(MailWindowText::windowTitle("Tavren", false), QString::fromUtf8("Tavren \xE2\x80\x94 Mail"));
    EXPECT_EQ(MailWindowText::windowTitle("Tavren", true), "");
    EXPECT_EQ(MailWindowText::connectionText(true, true), "Connected");
    // The first flag alone decides on "Connected"; when it is off, the second chooses between
    // reconnecting and connecting for the first time.
    EXPECT_EQ(MailWindowText::connectionText(false, true), "Reconnecting...");
    EXPECT_EQ(MailWindowText::connectionText(false, false), "Connecting...");
}

TEST(MailWindowText, RowCorrespondentSizeAndDate)
{
    ClientEmail sent = decisionEntry(1, decisionDay(5));
    sent.toUsername.clear();
    sent.externalTo = "carol@example.org";
    // The flag chooses the side: false shows whom the message went to, true who sent it. The
    // external address steps in here because the recipient's user name is empty.
    EXPECT_EQ(MailWindowText::displayName(sent, false), "carol@example.org");
    EXPECT_EQ(MailWindowText::displayName(sent, true), "bob");
    sent.externalTo.reset();
    // "Unknown" needs both to be missing: an empty user name and no external address.
    EXPECT_EQ(MailWindowText::displayName(sent, false), "Unknown");
    sent.externalTo = "";
    EXPECT_EQ(MailWindowText::displayName(sent, false), ""); // present but empty stays empty

    // Units change at 1024 and 1048576 exactly. Kilobytes are cut, not rounded: 1048575 bytes are
    // just under 1024 KB and read "1023 KB". Megabytes show one decimal, so 1572864 / 1048576
    // gives "1.5 MB".
    const std::pair<qint64, const char*> sizes[] = {
        { 1, "1 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 1048575, "1023 KB" },
        { 1048576, "1.0 MB" },
        { 1572864, "1.5 MB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(MailWindowText::sizeText(bytes), text) << bytes;
    // Zero and negative sizes give no text, so no "0 B" appears.
    EXPECT_FALSE(MailWindowText::sizeText(0));
    EXPECT_FALSE(MailWindowText::sizeText(-5));

    const QDateTime noon = QDateTime(QDate(2026, 3, 5), QTime(12, 0)); // local time: no day change
    // The locale is passed in, so the expected text does not depend on the machine's settings.
    EXPECT_EQ(
        MailWindowText::dateText(noon, QLocale(QLocale::English, QLocale::UnitedStates)), "Mar 5, 2026");
    EXPECT_EQ(
        MailWindowText::dateText(noon, QLocale(QLocale::German, QLocale::Germany)), u"5. M\u00E4rz 2026");
}

TEST(MailWindowText, FolderDeletionTexts)
{
    // The count chooses the wording. 0 and 1 both name the folder; from several on, as with 3,
    // only the number appears and the names are left out.
    EXPECT_EQ(MailWindowText::deleteFolderMessage(QString("Work"), 0),
        "Delete the folder \"Work\" and all its messages? This cannot be undone.");
    EXPECT_EQ(MailWindowText::deleteFolderMessage(QString("Work"), 1),
        "Delete the folder \"Work\" and all its messages? This cannot be undone.");
    // A missing name leaves empty quotes; the sentence itself stays whole.
    EXPECT_EQ(MailWindowText::deleteFolderMessage(std::nullopt, 0),
        "Delete the folder \"\" and all its messages? This cannot be undone.");
    EXPECT_EQ(MailWindowText::deleteFolderMessage(QString("A, B, C"), 3),
        "Delete 3 folders and all their messages? This cannot be undone.");
    EXPECT_EQ(MailWindowText::deleteFoldersItem(1), "Delete 1 Folders");
    // The result follows the order of the selection, not that of the custom folders: Work stays
    // before Play, and the built-in folders drop out.
    EXPECT_EQ(MailWindowText::customFoldersOf({ "inbox", "Work", "trash", "Play" }, { "Play", "Work" }),
        QStringList({ "Work", "Play" }));
}

TEST(MailWindowText, AccessRefusalHidesTheSendFailure)
{
    using MailWindowText::sendAlert;
    // The second argument, the refusal, outranks the first: with it set the answer is the same
    // with or without an error text.
    EXPECT_EQ(sendAlert(std::nullopt, false), MailSendAlert::none);
    EXPECT_EQ(sendAlert(QString("boom"), false), MailSendAlert::sendFailed);
    EXPECT_EQ(sendAlert(QString("boom"), true), MailSendAlert::internetEmailAccess);
    EXPECT_EQ(sendAlert(std::nullopt, true), MailSendAlert::internetEmailAccess);
    // The default sentence is used only when the board gave no text.
    EXPECT_EQ(
        MailWindowText::accessDeniedMessage(std::nullopt), "Internet email requires account verification.");
    EXPECT_EQ(MailWindowText::accessDeniedMessage(QString("Verify first")), "Verify first");
    EXPECT_EQ(MailWindowText::sendFailedMessage(std::nullopt), "Failed to send email.");
    EXPECT_EQ(MailWindowText::sendFailedMessage(QString("")), ""); // an answer without text stays empty
}

TEST(MailListSelection, NextSelectionAfterDelete)
{
    // The entries stand in the list as 1 to 5 from top to bottom, so each id is also its row's
    // position.
    QList<ClientEmail> shown;
    for (qint64 id = 1; id <= 5; ++id)
        shown.append(decisionEntry(id, decisionDay(int(id))));
    struct Case {
        QSet<qint64> deleted;
        std::optional<qint64> next;
    };
    // The search starts below the lowest deleted row and turns upwards only when nothing is left
    // there. For 1 and 4 that gives 5; for 3 and 5 the lowest is the bottom row, so the nearest
    // survivor above, 4, is taken. An id that is not listed, such as 42, gives no answer.
    const Case cases[] = {
        { { 3 }, 4 },
        { { 2, 3 }, 4 }, // two adjacent rows: the row after the lower one
        { { 1, 4 }, 5 }, // the row after the last selected, not after the first
        { { 5 }, 4 }, // the bottom row: the nearest row above
        { { 3, 5 }, 4 },
        { { 4, 5 }, 3 }, // skips rows above that go too
        { { 1, 2, 3, 4, 5 }, std::nullopt },
        { { 42 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailListSelection::nextAfterDelete(shown, c.deleted), c.next) << c.deleted.values().size();
    EXPECT_EQ(MailListSelection::nextAfterDelete({}, { 1 }), std::nullopt);
}

TEST(MailListSelection, ConversationsOpenOnlyForThreadsOfTwoOrMore)
{
    ClientEmail single = decisionEntry(1, decisionDay(1));
    single.threadId = 10;
    single.threadCount = 1;
    ClientEmail pair = decisionEntry(2, decisionDay(2));
    pair.threadId = 20;
    pair.threadCount = 2;
    // A count of 4 without a thread id: there is nothing to open by, so the count alone must not
    // be enough.
    ClientEmail noThread = decisionEntry(3, decisionDay(3));
    noThread.threadCount = 4;
    const QList<ClientEmail> list { single, pair, noThread };
    // The answer is the thread's id, 20, not the message's. The last argument switches
    // conversations on; with false the same message gives nothing.
    EXPECT_EQ(MailListSelection::conversationToOpen(list, 2, true), 20);
    EXPECT_EQ(MailListSelection::conversationToOpen(list, 2, false), std::nullopt);
    EXPECT_EQ(MailListSelection::conversationToOpen(list, 1, true), std::nullopt);
    EXPECT_EQ(MailListSelection::conversationToOpen(list, 3, true), std::nullopt);
    // An id that is not in the list is no error and gives no conversation.
    EXPECT_EQ(MailListSelection::conversationToOpen(list, 99, true), std::nullopt);
}

TEST(MailListSelection, OpenOnConnectFindsTheMessageOrTheFirstOfItsConversation)
{
    ClientEmail a = decisionEntry(1, decisionDay(1));
    a.threadId = 7;
    ClientEmail b = decisionEntry(2, decisionDay(2));
    b.threadId = 7;
    const QList<ClientEmail> list { a, b };
    // The exact message wins, even though message 1 stands before it in the same conversation.
    EXPECT_EQ(MailListSelection::openOnConnectEntry(list, { 2, std::nullopt })->id, 2);
    // Message 99 is not listed, so thread 7 is tried and its first entry in list order is taken,
    // message 1. With thread 8 neither is found and the answer is empty.
    EXPECT_EQ(MailListSelection::openOnConnectEntry(list, { 99, 7 })->id, 1);
    EXPECT_FALSE(MailListSelection::openOnConnectEntry(list, { 99, 8 }));
    EXPECT_FALSE(MailListSelection::openOnConnectEntry({}, { 1, std::nullopt }));
}

TEST(MailListSelection, SearchFieldRules)
{
    EXPECT_EQ(MailListSelection::searchQuery("  lunch \n"), "lunch");
    // Blanks alone give no query at all, so a caller can tell this from a text to search for.
    EXPECT_FALSE(MailListSelection::searchQuery(" \n\t "));
    EXPECT_FALSE(MailListSelection::searchQuery(""));
    // "search" names the results, not a folder to go back to, so it leads to the inbox; other
    // names come back unchanged.
    EXPECT_EQ(MailListSelection::folderAfterSearch("search"), "inbox");
    EXPECT_EQ(MailListSelection::folderAfterSearch("Work"), "Work");
    EXPECT_EQ(MailListSelection::folderAfterSearch("trash"), "trash");
}

TEST(MailListSelection, DroppedTextsBecomeSignedDecimalIds)
{
    // A text that is no number is left out and does not spoil the rest: of "12", "x" and "+7", 12
    // and 7 remain in their order.
    EXPECT_EQ(MailListSelection::droppedMessageIds({ "12", "x", "+7" }), QList<qint64>({ 12, 7 }));
    // The second value is the largest a signed 64-bit number can hold; one more is refused below
    // instead of wrapping round.
    EXPECT_EQ(MailListSelection::droppedMessageIds({ "-3", "9223372036854775807" }),
        QList<qint64>({ -3, 9223372036854775807LL }));
    // Overflow, blanks, other bases, a bare sign, a sign in the middle, non-ASCII digits.
    EXPECT_TRUE(MailListSelection::droppedMessageIds(
        { "9223372036854775808", " 5", "5 ", "0x10", "+", "1-2", "", QString::fromUtf8("\xD9\xA3") })
                    .isEmpty());
}

TEST(MailMessageFile, FileNamesFromSubjects)
{
    // Slashes and colons become '-', double quotes become single ones, and control characters are
    // dropped. The fallback name is chosen after that: a subject of only "\x01" has nothing left
    // and becomes "email.eml". The limit of 80 does not count the ending.
    const std::pair<QString, QString> cases[] = {
        { "Re: a/b", "Re- a-b.eml" },
        { "say \"hi\"", "say 'hi'.eml" },
        { "", "email.eml" },
        { "tab\there\r\n", "tabhere.eml" },
        { "\x01", "email.eml" },
        { QString(100, u'x'), QString(80, u'x') + ".eml" },
    };
    for (const auto& [subject, name] : cases)
        EXPECT_EQ(MailMessageFile::emlFileName(subject), name) << subject.toStdString();
    // 80 user-perceived characters, not code units: each flag is four.
    QString flags;
    // A flag is two code points, each stored as a surrogate pair, which makes its four code units.
    for (int n = 0; n < 90; ++n)
        flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    // The 90 flags take 360 code units and the cut keeps 320. Counting units would leave just 20
    // flags, and other lengths could split one in the middle.
    EXPECT_EQ(MailMessageFile::emlFileName(flags), flags.left(80 * 4) + ".eml");
}

TEST(MailMessageFile, SynthesizedSourceIsAHeaderBlockInUtc)
{
    // The zone is 3600 seconds ahead of UTC, so 23:04:05 has to come out as 22:04:05 with the
    // offset +0000.
    ClientEmail email = decisionEntry(5, QDateTime(QDate(2026, 1, 2), QTime(23, 4, 5), QTimeZone(3600)));
    email.subject = QString::fromUtf8("Caf\xC3\xA9");
    // The subject is written as raw UTF-8 bytes with no header encoding. The empty line at the end
    // closes the header block, and no body follows.
    EXPECT_EQ(MailMessageFile::synthesizedEmailSource(email),
        QByteArray(
            "Subject: Caf\xC3\xA9\r\nFrom: bob\r\nTo: alice\r\nDate: 2026-01-02 22:04:05 +0000\r\n\r\n"));
    // With an external address the user name stays in front and the address follows in angle
    // brackets; without one, as above, the name stands alone.
    email.externalFrom = "bob@example.org";
    email.externalTo = "alice@example.net";
    EXPECT_TRUE(MailMessageFile::synthesizedEmailSource(email).contains(
        "From: bob <bob@example.org>\r\nTo: alice <alice@example.net>\r\n"));
}
