// The rules of the recipient field's completion.

#include "EventLoopWait.h"
#include "mail/AddressCompletion.h"
#include "mail/ContactsHelper.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// Builds an address book from a fixed list. The matcher keeps its own copy of the entries, finds
// the query anywhere in them regardless of case, and returns hits in list order up to the limit.
AddressCompletion::ContactMatcher book(QStringList entries)
{
    return [entries](const QString& query, int limit) {
        QStringList out;
        for (const QString& entry : entries)
            if (entry.contains(query, Qt::CaseInsensitive) && out.size() < limit)
                out.append(entry);
        return out;
    };
}

// The token is what follows the last comma, without surrounding spaces or tabs. A text that ends
// in a comma has an empty token, not the entry before it.
TEST(AddressCompletion, TheLastEntryIsTheOneBeingTyped)
{
    struct Case {
        const char* text;
        const char* token;
    };
    const Case cases[] = {
        { "", "" },
        { "bo", "bo" },
        { "alice, bo", "bo" },
        { "alice,\t bo \t", "bo" },
        { "alice,", "" },
        { "alice, ", "" },
        { ",,x", "x" },
    };
    // The text is printed with a failure to tell which row of the table broke.
    for (const Case& c : cases)
        EXPECT_EQ(AddressCompletion::lastToken(c.text), c.token) << c.text;
}

TEST(AddressCompletion, BoardUsersByPrefixComeBeforeAddressBookEntries)
{
    const QStringList users { "bob", "Bobby", "carl", "abob" };
    const auto contacts = book({ "Bob Stone <bs@x.org>", "nobody@x.org", "carlos@x.org" });
    struct Case {
        const char* text;
        QStringList suggestions;
    };
    const Case cases[] = {
        { "alice, bo", { "bob", "Bobby", "Bob Stone <bs@x.org>", "nobody@x.org" } },
        { "BOB", { "bob", "Bobby", "Bob Stone <bs@x.org>" } },
        { "alice,", {} },
        { "carl", { "carl", "carlos@x.org" } },
        { "zz", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressCompletion::suggestions(c.text, users, contacts), c.suggestions) << c.text;
}

// The exact match ignores case: "Bob" against the lone bob leaves nothing to complete. The empty
// matcher means that there is no address book.
TEST(AddressCompletion, OneExactCandidateHidesTheListButAPrefixShowsIt)
{
    const QStringList users { "bob" };
    EXPECT_TRUE(AddressCompletion::suggestions("Bob", users, {}).isEmpty());
    EXPECT_EQ(AddressCompletion::suggestions("bo", users, {}), QStringList { "bob" });
    // Two candidates, one of them exact: nothing is complete yet.
    EXPECT_EQ(AddressCompletion::suggestions("bob", { "bob", "bobby" }, {}), QStringList({ "bob", "bobby" }));
}

TEST(AddressCompletion, AtMostFiveWithTheBookFillingWhatTheUsersLeave)
{
    const QStringList seven { "ann1", "ann2", "ann3", "ann4", "ann5", "ann6", "ann7" };
    const auto contacts = book({ "Anna <anna@x.org>", "ann@y.org", "annie@z.org" });
    EXPECT_EQ(AddressCompletion::suggestions("ann", seven, contacts), seven.first(5));

    const QStringList three { "ann1", "ann2", "ann3" };
    EXPECT_EQ(AddressCompletion::suggestions("ann", three, contacts),
        QStringList({ "ann1", "ann2", "ann3", "Anna <anna@x.org>", "ann@y.org" }));
}

TEST(AddressCompletion, TheAddressBookOfTheHelperIsSearchedForContainedText)
{
    QTemporaryDir dir;
    QFile card(dir.filePath("book.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    // The first card has a name and is expected as "Name <address>"; the second has only an
    // address and is expected bare.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Scully;Dana;;;\r\nEMAIL:dana@fbi.example\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:fox@fbi.example\r\nEND:VCARD\r\n");
    card.close();
    Defaults defaults(dir.filePath("settings.conf"));
    defaults.setValue(ContactsHelper::sourceKey, card.fileName());
    ContactsHelper helper(defaults);
    // Loading finishes through the event loop, so events are processed here. The limit on turns
    // makes a load that never ends fail at the size check instead of hanging the test.
    for (int turns = 0; helper.isLoading() && turns < 100000; ++turns)
        tavren::testing_wait::processEventsOrSleep(5);
    ASSERT_EQ(helper.contacts().size(), 2);

    EXPECT_EQ(AddressCompletion::suggestions("x, FBI", { "fbiuser" }, AddressCompletion::matcherOf(helper)),
        QStringList({ "fbiuser", "Dana Scully <dana@fbi.example>", "fox@fbi.example" }));
}

// The last entry is replaced, the others are trimmed, and all are joined with ", " plus one more
// at the end, ready for the next name. Blank entries survive: "\talice , ,b" becomes "alice, ,
// bob, ".
TEST(AddressCompletion, AcceptingRewritesEveryEntryTrimmed)
{
    struct Case {
        const char* text;
        const char* suggestion;
        const char* result;
    };
    const Case cases[] = {
        { "alice, bo", "bob", "alice, bob, " },
        { "alice,  bo,carl", "carlos", "alice, bo, carlos, " },
        { "", "bob", "bob, " },
        { "alice,", "bob", "alice, bob, " },
        { "alice, bob, ca", "carl", "alice, bob, carl, " },
        { "\talice , ,b", "bob", "alice, , bob, " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressCompletion::accept(c.text, c.suggestion), c.result) << c.text;
}

TEST(AddressCompletion, KeysSizesAndPastedLines)
{
    EXPECT_EQ(AddressCompletion::linesToEntries("a\nb"), "a, b");
    // Each line break becomes one separator, so an empty line leaves an empty entry and a final
    // break a trailing separator.
    EXPECT_EQ(AddressCompletion::linesToEntries("a\n\nb\n"), "a, , b, ");

    // Up from the first row removes the highlight; Return then takes the first.
    EXPECT_EQ(AddressCompletion::movedUp(0), -1);
    EXPECT_EQ(AddressCompletion::movedUp(-1), -1);
    // Row -1 means no highlight, and moving down from it reaches the first row. On the last of
    // three rows, 2, it stays there and does not wrap round.
    EXPECT_EQ(AddressCompletion::movedDown(-1, 3), 0);
    EXPECT_EQ(AddressCompletion::movedDown(2, 3), 2);
    EXPECT_EQ(AddressCompletion::acceptedRow(-1, 3), 0);
    EXPECT_EQ(AddressCompletion::acceptedRow(2, 3), 2);

    // The heights fit 24 per row plus 8: 3 rows give 80 and 5 give 128. A field narrower than 250
    // still gets a panel of 250.
    EXPECT_EQ(AddressCompletion::panelSize(180, 3), QSize(250, 80));
    EXPECT_EQ(AddressCompletion::panelSize(400, 5), QSize(400, 128));
    // The expected height is the content plus 12, but at least 28: 17 gives 29, 34 gives 46, and 0
    // stays at 28.
    EXPECT_EQ(AddressCompletion::fieldHeight(0), 28);
    EXPECT_EQ(AddressCompletion::fieldHeight(17), 29);
    EXPECT_EQ(AddressCompletion::fieldHeight(34), 46);
    // A difference of 1 does not count as a change and 2 does, whether the field grows or shrinks.
    EXPECT_FALSE(AddressCompletion::heightMoved(28, 29));
    EXPECT_TRUE(AddressCompletion::heightMoved(28, 30));
    EXPECT_TRUE(AddressCompletion::heightMoved(46, 28));
}

} // namespace
