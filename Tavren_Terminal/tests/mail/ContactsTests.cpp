// The address book of recipient completion: the vCard reader (against cards written by python3-vobject and
// read back by khard), the access rules of "contactsSource" and the completion queries.

#include "MailSessionFixture.h" // waitFor

#include "EndsWithTest.h"
#include "mail/ContactsHelper.h"
#include "mail/VCardReader.h"

#include <QProcess>
#include <QStandardPaths>

using namespace tavren;
using namespace tavren::test;

namespace {

// An interpreter in /usr/bin wins over one that stands earlier on the PATH; the PATH is searched
// when /usr/bin has none. If both searches fail the result is empty, and `run` then reports that
// the program did not finish.
QString python()
{
    const QString system = QStandardPaths::findExecutable("python3", { "/usr/bin" });
    return system.isEmpty() ? QStandardPaths::findExecutable("python3") : system;
}

// True means the program ended within 60 seconds with exit code 0. Otherwise the program's error
// output becomes a test failure and `output` stays untouched. That failure does not stop the test
// by itself, so callers wrap the call in ASSERT_TRUE.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    endsWithTest(process);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

TEST(VCardReader, UnfoldsUnescapesAndReadsEveryAddress)
{
    // Each line holds one reading rule: folds continued by a space or a tab, escaped `;` and `,`,
    // a group prefix before a lower-case property, a colon inside a quoted parameter, spaces
    // around an address, and bare line feeds beside CRLF. An empty EMAIL and a line without a
    // colon must add nothing.
    const QByteArray text = "junk before\r\n"
                            "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                            "N:Ne\r\n il\\;s;Jean\\, Luc;;;\r\n"
                            "item1.email;type=work:jl@x.org\r\n"
                            "EMAIL;PREF=1:  second@x.org \n"
                            "EMAIL;X-LABEL=\"a:b\":third@\n\tx.org\n"
                            "EMAIL:\r\n"
                            "no colon here\r\n"
                            "END:VCARD\r\n"
                            "EMAIL:outside@x.org\r\n"
                            "begin:vcard\nn:;;;;\nemail:bare@x.org\nend:vcard\n"
                            "BEGIN:VCARD\nN:Unfinished\n";
    // Three cards begin but two count: the last has no END and is dropped. The address between END
    // and the next begin belongs to no card, so it must not turn up in either list.
    const QList<VCardContact> contacts = VCardReader::read(text);
    ASSERT_EQ(contacts.size(), 2);
    // "Ne", a fold and "il\;s" join to "Neil;s": the line break and the one space after it go, and
    // the escaped semicolon stays text instead of starting the given name.
    EXPECT_EQ(contacts[0].familyName, "Neil;s");
    EXPECT_EQ(contacts[0].givenName, "Jean, Luc");
    EXPECT_EQ(contacts[0].emails, (QStringList { "jl@x.org", "second@x.org", "third@x.org" }));
    EXPECT_EQ(contacts[0].displayName(), "Jean, Luc Neil;s");
    // An N made of separators gives an empty display name, yet the card is kept for its address.
    EXPECT_EQ(contacts[1].displayName(), "");
    EXPECT_EQ(contacts[1].emails, QStringList { "bare@x.org" });
}

TEST(VCardReader, ReadsWhatVobjectWritesAsKhardDoes)
{
    // The same cards are written as a directory and as one file, so both forms of an address book
    // can be held against a single khard listing.
    QTemporaryDir dir;
    const QString book = dir.filePath("book");
    const QString single = dir.filePath("all.vcf");
    ASSERT_TRUE(run(python(),
        { QString(TAVREN_SOURCE_DIR) + "/tests/peers/contacts/make_vcards.py", book, "--single", single }));
    const QString config = dir.filePath("khard.conf");
    {
        // The inner scope closes the file, and so flushes it, before khard is started on it.
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[addressbooks]\n[[test]]\npath = " + book.toUtf8()
            + "/\n[general]\ndefault_action = list\n[vcard]\npreferred_version = 3.0\n");
    }
    QByteArray listed;
    ASSERT_TRUE(run("khard", { "-c", config, "email", "--parsable" }, &listed));
    QSet<QString> fromKhard;
    // Fields are separated by tabs, address first and name second. Lines with fewer than two
    // fields, such as the empty piece after the last line feed, are skipped.
    for (const QByteArray& line : listed.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2)
            fromKhard.insert(QString::fromUtf8(fields[0]) + " | " + QString::fromUtf8(fields[1]));
    }
    // The fixed count keeps the comparison below from passing on two empty sets.
    ASSERT_EQ(fromKhard.size(), 7);

    for (const QString& path : { book, single }) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        const QList<ContactsHelper::Entry> entries = ContactsHelper::readBook(path, &error);
        EXPECT_EQ(error, "");
        // A set, because khard's order need not be the book's. The order and the absence of
        // duplicates are checked separately on `entries`.
        QSet<QString> ours;
        for (const ContactsHelper::Entry& entry : entries)
            // khard shows a card without a name by its formatted name, here the address.
            ours.insert(entry.email + " | " + (entry.name.isEmpty() ? entry.email : entry.name));
        EXPECT_EQ(ours, fromKhard);
        // Book order: the cards' order, and each card's addresses in its own order.
        ASSERT_EQ(entries.size(), 7);
        // A card with two addresses gives two entries that repeat its name.
        EXPECT_EQ(entries[0], (ContactsHelper::Entry { "Anna Smith", "anna@x.org" }));
        EXPECT_EQ(entries[1], (ContactsHelper::Entry { "Anna Smith", "a.smith@work.example" }));
        EXPECT_EQ(entries[2], (ContactsHelper::Entry { "Brandt", "brandt@x.org" }));
        EXPECT_EQ(entries[3], (ContactsHelper::Entry { "", "nobody@x.org" }));
    }
}

// Gives each test its own directory for log, settings and book, and turns debug logging on so that
// the helper's messages can be checked. The destructor body runs before `dir` is removed, so the
// log is pointed away from the directory while it still exists.
class ContactsTest : public testing::Test {
protected:
    ContactsTest()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
    }
    ~ContactsTest() override
    {
        Log::setDebugLogging(false);
        Log::resetForTesting();
        Log::setLogFilePath(std::nullopt);
    }
    // The file name is fixed, so a second call in one test replaces the first book. The cards are
    // on disk when the path is returned, because `file` closes on the way out.
    QString book(const QByteArray& cards)
    {
        const QString path = dir.filePath("book.vcf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cards);
        return path;
    }
    // Each line is cut at its tag, which drops whatever stands before it, so tests can compare
    // whole messages. A log that cannot be opened reads as empty.
    QStringList log() const
    {
        QFile file(dir.filePath("debug.log"));
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (const qsizetype at = line.indexOf("[ContactsHelper]"); at >= 0)
                out.append(line.sliced(at));
        return out;
    }

    // Must stay above `defaults`, whose initializer takes a path from it: members are built in the
    // order of their declaration.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
};

// Never answers by itself. It counts the questions and keeps the callback, so a test chooses the
// moment of the answer, even after the helper has been destroyed.
class ScriptedAsker final : public ContactsSourceAsker {
public:
    void askForContactsSource(std::function<void(std::optional<QString>)> answer) override
    {
        ++asked;
        pending = std::move(answer);
    }
    int asked = 0;
    std::function<void(std::optional<QString>)> pending;
};

// Four cards give four entries: two for Anna, one for Brandt, one without a name, and none for
// Daniel, who has no address.
const QByteArray cards
    = "BEGIN:VCARD\nN:Smith;Anna\nEMAIL:anna@x.org\nEMAIL:a.smith@work.example\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Brandt\nEMAIL:BRANDT@X.ORG\nEND:VCARD\n"
      "BEGIN:VCARD\nN:;;\nEMAIL:nobody@x.org\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Lang;Daniel\nEND:VCARD\n";

TEST_F(ContactsTest, AChosenBookLoadsAtOnceWithoutAsking)
{
    // Stored before the helper is built, because the constructor already derives its status from
    // it: 3 here, against 0 when nothing is stored.
    defaults.setValue("contactsSource", book(cards));
    ScriptedAsker asker;
    ContactsHelper helper(defaults, &asker);
    EXPECT_TRUE(helper.isAuthorized());
    ASSERT_TRUE(waitFor([&] { return !helper.isLoading(); }));
    EXPECT_EQ(helper.contacts().size(), 4);
    helper.requestAccessIfNeeded();
    EXPECT_EQ(asker.asked, 0);
    EXPECT_TRUE(log().contains("[ContactsHelper] Initial authorization status: 3"));
    EXPECT_TRUE(log().contains("[ContactsHelper] requestAccessIfNeeded — status: 3"));
    EXPECT_TRUE(log().contains("[ContactsHelper] Loaded 4 email addresses"));
}

TEST_F(ContactsTest, TheUserIsAskedOnceAndTheAnswerIsKept)
{
    const QString path = book(cards);
    {
        // The scope ends the first helper before the setting is removed, so the second one starts
        // undecided again.
        ScriptedAsker asker;
        ContactsHelper helper(defaults, &asker);
        EXPECT_TRUE(log().contains("[ContactsHelper] Initial authorization status: 0"));
        EXPECT_FALSE(helper.isAuthorized());
        helper.requestAccessIfNeeded();
        ASSERT_EQ(asker.asked, 1);
        // Access and the stored path change within this call; the book itself is loaded
        // afterwards, which is why the matches have to wait.
        asker.pending(path);
        EXPECT_TRUE(helper.isAuthorized());
        EXPECT_EQ(defaults.stringValue("contactsSource"), path);
        ASSERT_TRUE(waitFor([&] { return !helper.isLoading(); }));
        EXPECT_EQ(helper.matches("anna@", 5), (QStringList { "Anna Smith <anna@x.org>" }));
        EXPECT_TRUE(log().contains("[ContactsHelper] Access request result: granted=true, error=none"));
    }
    // Declined: stored as empty, never asked again, no suggestions.
    defaults.remove("contactsSource");
    ScriptedAsker asker;
    ContactsHelper helper(defaults, &asker);
    helper.requestAccessIfNeeded();
    asker.pending(std::nullopt);
    // Read with `value`, since a stored empty answer must differ from a missing key, which would
    // come back as an invalid QVariant and lead to a new question.
    EXPECT_EQ(defaults.value("contactsSource"), QVariant(QString()));
    EXPECT_FALSE(helper.isAuthorized());
    helper.requestAccessIfNeeded();
    EXPECT_EQ(asker.asked, 1);
    EXPECT_TRUE(log().contains("[ContactsHelper] Access denied or restricted (status 2)"));
    EXPECT_TRUE(helper.matches("a", 5).isEmpty());
}

TEST_F(ContactsTest, AnAnswerForAGoneHelperIsOnlyLogged)
{
    ScriptedAsker asker;
    auto helper = std::make_unique<ContactsHelper>(defaults, &asker);
    helper->requestAccessIfNeeded();
    // The question is still open when the helper goes. The callback must therefore remain callable
    // without it, and must not store the path.
    helper.reset();
    asker.pending(book(cards));
    EXPECT_FALSE(defaults.value("contactsSource").isValid());
}

TEST_F(ContactsTest, MatchesAreSubstringsInAnyCaseInBookOrder)
{
    defaults.setValue("contactsSource", book(cards));
    ContactsHelper helper(defaults);
    ASSERT_TRUE(waitFor([&] { return !helper.isLoading(); }));
    struct Case {
        const char* typed;
        int limit;
        QStringList expected;
    };
    // "SMI" hits a name and so brings both of Anna's addresses. "andt@" can match only in the
    // address, as the name has no "@". All four entries contain "o", but the limit of 2 stops
    // after the first two. Results keep the book's own letter case.
    const Case cases[] = {
        { "SMI", 5, { "Anna Smith <anna@x.org>", "Anna Smith <a.smith@work.example>" } },
        { "x.org", 5, { "Anna Smith <anna@x.org>", "Brandt <BRANDT@X.ORG>", "nobody@x.org" } },
        { "andt@", 5, { "Brandt <BRANDT@X.ORG>" } },
        { "o", 2, { "Anna Smith <anna@x.org>", "Anna Smith <a.smith@work.example>" } }, { "o", 0, {} },
        { "", 5, {} }, { "daniel", 5, {} }, // no address, no entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper.matches(c.typed, c.limit), c.expected) << c.typed << " " << c.limit;
}

TEST_F(ContactsTest, AMissingBookIsLoggedAndGivesNothing)
{
    defaults.setValue("contactsSource", dir.filePath("gone.vcf"));
    ContactsHelper helper(defaults);
    // Loading must end even when the file cannot be read, or the helper would stay in the loading
    // state.
    ASSERT_TRUE(waitFor([&] { return !helper.isLoading(); }));
    EXPECT_TRUE(helper.contacts().isEmpty());
    EXPECT_TRUE(log().contains("[ContactsHelper] Loaded 0 email addresses"));
    // Just the start of the message is compared, because the reason behind it is not fixed by this
    // test.
    bool failed = false;
    for (const QString& line : log())
        failed = failed || line.startsWith("[ContactsHelper] Failed to load contacts: ");
    EXPECT_TRUE(failed);
}

} // namespace
