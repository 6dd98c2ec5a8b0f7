// The record, its texts and the rules of the manager that need no network.
#include "TransferTestSupport.h"

#include "transfers/BoardAddressCheck.h"
#include "transfers/DownloadFolder.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferManager.h"

#include <QHostAddress>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavren::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using State = FileTransfer::TransferState;
using Direction = FileTransfer::Direction;

// By default the size is unknown, nothing has moved and no rate is known. Each call makes a new
// id, since the manager finds its records by id.
FileTransfer record(State state, std::optional<qint64> total = std::nullopt, qint64 done = 0, qint64 cps = 0)
{
    FileTransfer r;
    r.id = QUuid::createUuid();
    r.filename = QStringLiteral("x.bin");
    r.state = state;
    r.totalBytes = total;
    r.bytesTransferred = done;
    r.cps = cps;
    return r;
}

// The time left is the remaining bytes divided by the rate, in whole seconds, and is given in at
// most two units.
TEST(TransfersRecord, TimeRemaining)
{
    struct Case {
        std::optional<qint64> total;
        qint64 done;
        qint64 cps;
        std::optional<QString> text;
    };
    // No text appears without a positive rate, without a total, or when nothing remains, even if
    // more than the total has arrived. 1 byte at 1000 per second rounds down to 0s. 7325 seconds
    // are 2 h, 2 min and 5 s, and the seconds are dropped once hours are shown. Hours are not
    // turned into days: 360000 / 3600 = 100.
    const Case cases[] = {
        { 1000, 0, 0, std::nullopt },
        { 1000, 0, -5, std::nullopt },
        { std::nullopt, 0, 10, std::nullopt },
        { 1000, 1000, 10, std::nullopt },
        { 1000, 1200, 10, std::nullopt },
        { 1000, 999, 1000, "0s left" },
        { 59, 0, 1, "59s left" },
        { 60, 0, 1, "1m 0s left" },
        { 3599, 0, 1, "59m 59s left" },
        { 3600, 0, 1, "1h 0m left" },
        { 7325, 0, 1, "2h 2m left" },
        { 7325 * 3, 3, 3, "2h 2m left" },
        { 360000, 0, 1, "100h 0m left" },
    };
    for (const Case& c : cases) {
        const FileTransfer r = record(State::active, c.total, c.done, c.cps);
        // The -1 only marks an unknown total in the failure message.
        EXPECT_EQ(r.timeRemainingText(), c.text) << c.total.value_or(-1) << " " << c.done << " " << c.cps;
    }
}

TEST(TransfersRecord, RawValuesMatchExactly)
{
    EXPECT_EQ(FileTransfer::rawValue(Direction::download), "Download");
    EXPECT_EQ(FileTransfer::rawValue(Direction::upload), "Upload");
    // The text for active is "Transferring", not "Active", so the enumerator's name can't be used
    // to read a state back.
    const std::pair<State, const char*> states[] = { { State::pending, "Pending" },
        { State::active, "Transferring" }, { State::completed, "Completed" }, { State::failed, "Failed" } };
    for (const auto& [state, raw] : states) {
        EXPECT_EQ(FileTransfer::rawValue(state), raw);
        // Reading back must give the same state, so the two directions of the mapping can't drift
        // apart.
        EXPECT_EQ(FileTransfer::stateFromRawValue(QString::fromLatin1(raw)), state);
    }
    // Matching is exact: another case, an enumerator's name, an empty text or a trailing space
    // gives no state rather than a nearest guess.
    for (const char* other : { "transferring", "Active", "active", "", "Transferring " })
        EXPECT_EQ(FileTransfer::stateFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(FileTransfer::directionFromRawValue(QStringLiteral("Upload")), Direction::upload);
    EXPECT_EQ(FileTransfer::directionFromRawValue(QStringLiteral("download")), std::nullopt);
}

TEST(TransfersRecord, SizeTextUsesADotInEveryLocale)
{
    // A default-constructed QLocale holds the current default. It is kept because the default
    // belongs to the whole process and would otherwise stay German for later tests.
    const QLocale before;
    // German writes a decimal comma, so a text formatted with the default locale would read "1,5
    // MB" and fail.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // KB are cut to whole numbers: 1048575 / 1024 is just under 1024 and gives 1023. From 1048576
    // on, MB carry one decimal: 1572864 / 1048576 = 1.5. Negative counts stay in bytes whatever
    // their size, and there is no unit above MB. The LL suffix matters, as 10 << 30 does not fit
    // in a 32-bit int.
    const std::pair<qint64, const char*> cases[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 1048575, "1023 KB" },
        { 1048576, "1.0 MB" },
        { 1572864, "1.5 MB" },
        { -1, "-1 B" },
        { -5000, "-5000 B" },
        { 10LL << 30, "10240.0 MB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FileTransfer::sizeText(bytes), text) << bytes;
    // The expectations above do not stop the test when they fail, so this line is reached either
    // way.
    QLocale::setDefault(before);
}

TEST(TransfersNames, FreeNamesCountBeforeTheExtension)
{
    // Counter 0 leaves the name alone. Otherwise the number goes before the last dot, so
    // "logs.tar.gz" keeps only ".gz" behind it. A leading dot does not begin an extension, and a
    // final dot has none after it, so for ".bashrc" and "notes." the number goes at the very end.
    const std::tuple<const char*, int, const char*> cases[] = {
        { "report.pdf", 0, "report.pdf" },
        { "report.pdf", 1, "report (1).pdf" },
        { "report.pdf", 2, "report (2).pdf" },
        { "README", 1, "README (1)" },
        { "logs.tar.gz", 1, "logs.tar (1).gz" },
        { ".bashrc", 1, ".bashrc (1)" },
        { "notes.", 3, "notes. (3)" },
    };
    for (const auto& [name, counter, expected] : cases)
        EXPECT_EQ(DownloadFolder::numberedName(QString::fromLatin1(name), counter), expected) << name;
}

TEST(TransfersNames, SenderNamesLoseFoldersAndControlCharacters)
{
    // What follows the last slash is kept, so "dir/" leaves an empty name, while ".." passes
    // through unchanged. In the third case the length 15 is given because the text contains a NUL,
    // and the literal is split so that the hex escape does not swallow the letter c. Of the escape
    // sequence only the control character goes; "[31m" is printable and stays.
    const std::pair<QString, QString> cases[] = {
        { "../../etc/passwd", "passwd" },
        { "dir/sub/x.txt", "x.txt" },
        { QString::fromUtf8("a\0b\x01"
                            "c\x1b[31m\x7f.txt",
              15),
            "abc[31m.txt" },
        { "line\nbreak", "linebreak" },
        { "dir/", "" },
        { "..", ".." },
        { QString::fromUtf8("Über résumé.pdf"), QString::fromUtf8("Über résumé.pdf") },
        // Marks that reorder what is shown go; the joiners that scripts and emoji need stay.
        { u"invoice\u202Efdp.exe"_s, "invoicefdp.exe" },
        { u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i.txt"_s, "abcdefghi.txt" },
        { u"\u200Fmark\u200E\u061C.txt"_s, "mark.txt" },
        { u"\U0001F468\u200D\U0001F469 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt"_s,
            u"\U0001F468\u200D\U0001F469 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt"_s },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(DownloadFolder::sanitizedName(name), expected) << name.toStdString();
    // Cleaning can return an empty name or "..", so it is not enough by itself: a cleaned name
    // still has to pass this check before it is used as a file name.
    for (const char* unusable : { "", ".", ".." })
        EXPECT_FALSE(DownloadFolder::isUsable(QString::fromLatin1(unusable)));
    // Three dots are an ordinary file name; only one and two dots refer to folders.
    EXPECT_TRUE(DownloadFolder::isUsable(QStringLiteral("...")));
}

// A file name holds at most 255 bytes: longer names lose the end of their stem, whole characters at a time,
// and keep the counter and the extension.
TEST(TransfersNames, LongNamesAreShortenedToFitKeepingTheExtension)
{
    // Builds long names from one repeated character, so that the expected lengths can be worked
    // out from its size in UTF-8.
    const auto times = [](const QString& part, int n) { return part.repeated(n); };
    const QString cyrillic = u"\u0434"_s; // two bytes
    const QString emoji = u"\U0001F600"_s; // four bytes, two UTF-16 units
    struct Case {
        QString name;
        int counter;
        QString expected;
    };
    // The stem gets what extension and counter leave of 255 bytes. With ".pdf" that is 251, room
    // for 125 two-byte letters; with " (1)" as well it is 247, room for 123. For ".tar.gz" only
    // ".gz" is kept, so 252 letters fit. After "a" and before ".bin" 250 bytes remain, which hold
    // 62 emoji of four bytes; a 63rd would have to be split.
    const Case cases[] = {
        { times(cyrillic, 150) + ".pdf", 0, times(cyrillic, 125) + ".pdf" },
        { times(cyrillic, 150) + ".pdf", 1, times(cyrillic, 123) + " (1).pdf" },
        { times(cyrillic, 150), 0, times(cyrillic, 127) },
        { times("a", 251) + ".pdf", 0, times("a", 251) + ".pdf" },
        { times("a", 251) + ".pdf", 12, times("a", 246) + " (12).pdf" },
        { times("a", 300) + ".tar.gz", 0, times("a", 252) + ".gz" },
        { "a" + times(emoji, 64) + ".bin", 0, "a" + times(emoji, 62) + ".bin" },
        { times(emoji, 70), 0, times(emoji, 63) },
        // An extension that leaves no room for a stem: the name is cut at its end, and never becomes a
        // hidden file of its extension.
        { "x." + times("e", 300), 0, "x." + times("e", 253) },
        { emoji + "." + times("e", 251), 0, emoji + "." + times("e", 250) },
        { "x." + times("e", 300), 3, "x." + times("e", 249) + " (3)" },
    };
    for (const Case& c : cases) {
        const QString got = DownloadFolder::numberedName(c.name, c.counter);
        EXPECT_EQ(got, c.expected) << c.name.toStdString() << " " << c.counter;
        // The limit counts UTF-8 bytes. QString::size() would count UTF-16 units and miss names
        // that are too long.
        EXPECT_LE(got.toUtf8().size(), 255) << c.name.toStdString();
    }
    // The sender's name is shortened as it is cleaned.
    EXPECT_EQ(DownloadFolder::sanitizedName("dir/" + times(cyrillic, 150) + "\u202E.pdf"),
        times(cyrillic, 125) + ".pdf");
}

// The private folders are emptied before each test, because the expected numbers such as " (2)"
// depend on which files are already there.
class TransfersFolder : public testing::Test {
protected:
    void SetUp() override { emptyPrivateFolders(); }
};

TEST_F(TransfersFolder, CreatingNeverOpensAnExistingFileAndMovingNeverReplacesOne)
{
    const QString folder = FileTransferManager::downloadsDirectory();
    // The test writes into this folder, so it has to be the private home's and not the user's own.
    EXPECT_EQ(folder, privateHome().downloads());
    ASSERT_TRUE(writeFile(folder + "/report.pdf", "first"));
    // A link planted under the next free name is not followed.
    ASSERT_TRUE(QFile::link(privateHome().temp() + "/elsewhere", folder + "/report (1).pdf"));

    DownloadFolder::Error error;
    // The plain name is taken by a file and number 1 by a link whose target does not exist. A
    // check that follows links would call that name free, so the result has to be number 2.
    auto created = DownloadFolder::createExclusive(folder, QStringLiteral("report.pdf"), &error);
    ASSERT_TRUE(created) << error.message.toStdString();
    EXPECT_EQ(created->fileName(), folder + "/report (2).pdf");
    EXPECT_EQ(modeOf(created->fileName()), 0644);
    // Had the link been opened for writing, its target would exist now.
    EXPECT_FALSE(QFileInfo::exists(privateHome().temp() + "/elsewhere"));
    // Letting go of the file object closes the file but leaves it on disk, so number 2 stays taken
    // for the move below.
    created.reset();

    ASSERT_TRUE(writeFile(privateHome().temp() + "/fetched", "second"));
    const auto moved
        = DownloadFolder::moveInto(privateHome().temp() + "/fetched", folder, "report.pdf", &error);
    ASSERT_TRUE(moved) << error.message.toStdString();
    // Moving uses the same numbering as creating and passes over the names taken so far.
    EXPECT_EQ(*moved, folder + "/report (3).pdf");
    EXPECT_FALSE(QFileInfo::exists(privateHome().temp() + "/fetched"));
    // The file that was there first must still have its own content after both operations.
    QFile first(folder + "/report.pdf");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "first");
}

// /dev/shm is a file system of its own here: the rename can't cross, so the file is copied into an
// exclusively made file and the source removed.
TEST_F(TransfersFolder, LongNamesAreCreatedAndCountedWithinTheFileSystemsLimit)
{
    const QString folder = FileTransferManager::downloadsDirectory();
    // Cleaning already shortens the name to 125 letters and ".pdf", 254 bytes, so adding a counter
    // would push it past the limit again.
    const QString name = DownloadFolder::sanitizedName(QString(u'\u0434').repeated(150) + ".pdf");
    DownloadFolder::Error error;
    QStringList made;
    // The same name is asked for twice: the first round gets it as it is, the second has to count.
    // The file is closed at the end of each round but stays in the folder.
    for (int i = 0; i < 2; ++i) {
        auto created = DownloadFolder::createExclusive(folder, name, &error);
        ASSERT_TRUE(created) << error.message.toStdString();
        made << QFileInfo(created->fileName()).fileName();
    }
    ASSERT_TRUE(writeFile(privateHome().temp() + "/fetched", "third"));
    const auto moved = DownloadFolder::moveInto(privateHome().temp() + "/fetched", folder, name, &error);
    ASSERT_TRUE(moved) << error.message.toStdString();
    made << QFileInfo(*moved).fileName();
    // Each counter takes four bytes, which costs two letters of two bytes: 123 * 2 + 4 + 4 = 254.
    // The moved file continues with number 2 where creating stopped at 1.
    EXPECT_EQ(made,
        (QStringList { name, QString(u'\u0434').repeated(123) + " (1).pdf",
            QString(u'\u0434').repeated(123) + " (2).pdf" }));
}

TEST_F(TransfersFolder, AMoveAcrossFileSystemsCopiesWithoutReplacing)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tavren-test-XXXXXX"));
    // Without a usable folder there the move can't be tried across file systems, so the test is
    // skipped instead of failing.
    if (!elsewhere.isValid() || QFileInfo(elsewhere.path()).canonicalPath().isEmpty())
        GTEST_SKIP() << "no /dev/shm";
    const QString folder = FileTransferManager::downloadsDirectory();
    // The wanted name is taken, so the copy must find a free one, just as a rename would.
    ASSERT_TRUE(writeFile(folder + "/big.bin", "taken"));
    const QByteArray body = randomBytes(600'000, 8);
    const QString source = elsewhere.filePath("fetched");
    ASSERT_TRUE(writeFile(source, body));
    DownloadFolder::Error error;
    const auto moved = DownloadFolder::moveInto(source, folder, "big.bin", &error);
    ASSERT_TRUE(moved) << error.message.toStdString();
    EXPECT_EQ(*moved, folder + "/big (1).bin");
    // Comparing hashes shows that the whole content came across, not just that a file of that name
    // exists.
    EXPECT_EQ(fileSha256Hex(*moved), sha256Hex(body));
    EXPECT_EQ(modeOf(*moved), 0644);
    // After a copy the source has to be removed separately; a move that left it would keep two
    // copies.
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST(TransfersManager, ResolvesBoardURLs)
{
    struct Case {
        const char* connected;
        const char* url;
        std::optional<const char*> resolved;
    };
    // A loopback host in a board's URL stands for the board, so it is replaced by the connected
    // host while port, path and query stay. This covers other spellings too: 127.1, and
    // 2130706433, which is 127 * 2^24 + 1. An IPv6 host gets brackets once, whether or not it came
    // with them. Without a connected host a loopback URL has no answer. Schemes other than http
    // and https, relative paths and a raw space are turned down, while "localhost.example" is an
    // ordinary name.
    const Case cases[] = {
        { "bbs.example", "https://LOCALHOST:8443/f?token=1", "https://bbs.example:8443/f?token=1" },
        { "bbs.example", "http://127.0.0.1/a%20b", "http://bbs.example/a%20b" },
        { "bbs.example", "http://127.0.0.1/a b", std::nullopt },
        { "bbs.example", "http://127.0.0.2:81/x", "http://bbs.example:81/x" },
        { "bbs.example", "http://127.1/x", "http://bbs.example/x" },
        { "bbs.example", "http://2130706433/x", "http://bbs.example/x" },
        { "bbs.example", "http://[::1]/x", "http://bbs.example/x" },
        { "bbs.example", "http://[::ffff:127.0.0.1]/x", "http://bbs.example/x" },
        { "bbs.example", "http://0.0.0.0/x", "http://bbs.example/x" },
        { "bbs.example", "http://localhost./x", "http://bbs.example/x" },
        { "bbs.example", "http://admin.LocalHost/x", "http://bbs.example/x" },
        { "fe80::1", "http://localhost:80/x", "http://[fe80::1]:80/x" },
        { "[fe80::1]", "http://localhost/x", "http://[fe80::1]/x" },
        { "bbs.example", "https://cdn.example/x", "https://cdn.example/x" },
        { "bbs.example", "http://localhost.example/x", "http://localhost.example/x" },
        { "", "https://cdn.example/x", "https://cdn.example/x" },
        { "", "http://localhost/x", std::nullopt },
        { "bbs.example", "file:///etc/passwd", std::nullopt },
        { "bbs.example", "ftp://bbs.example/x", std::nullopt },
        { "bbs.example", "javascript:alert(1)", std::nullopt },
        { "bbs.example", "/relative/path", std::nullopt },
        { "bbs.example", "not a url", std::nullopt },
    };
    for (const Case& c : cases) {
        // A new manager for each case, so that no connected host is left over from the one before.
        FileTransferManager manager;
        manager.setConnectedHost(QString::fromLatin1(c.connected));
        const std::optional<QUrl> resolved = manager.resolveURL(QString::fromLatin1(c.url));
        if (!c.resolved) {
            // The message is only built when the expectation fails, and then resolved holds a
            // value, so reading it here is valid.
            EXPECT_EQ(resolved, std::nullopt) << c.url << " -> " << resolved->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(resolved) << c.url;
        // The fully encoded form keeps "%20" as it is; the default form would show a space and
        // hide a change in the encoding.
        EXPECT_EQ(resolved->toString(QUrl::FullyEncoded), QString::fromLatin1(*c.resolved)) << c.url;
    }
}

// This computer is reached only through the board's own host, and only when the user named the board by a
// loopback name or address; any other host is judged by every address it resolves to.
TEST(TransfersManager, BoardAddressesAreJudgedByWhatTheyResolveTo)
{
    using Verdict = BoardAddressCheck::Verdict;
    struct Case {
        const char* board;
        const char* host;
        QList<QHostAddress> addresses;
        Verdict verdict;
    };
    // An address from a range reserved for documentation, standing for any host that is not this
    // computer.
    const QHostAddress elsewhere("203.0.113.5");
    const Case cases[] = {
        { "bbs.example", "cdn.example", { elsewhere }, Verdict::allowed },
        { "bbs.example", "bbs.example", { elsewhere, QHostAddress("2001:db8::5") }, Verdict::allowed },
        { "", "cdn.example", { elsewhere }, Verdict::allowed },
        { "bbs.example", "myhost", { QHostAddress("127.0.1.1") }, Verdict::leadsHere },
        { "bbs.example", "ip6-localhost", { QHostAddress("::1") }, Verdict::leadsHere },
        { "bbs.example", "wild.example", { elsewhere, QHostAddress("127.0.0.1") }, Verdict::leadsHere },
        { "bbs.example", "mapped.example", { QHostAddress("::ffff:127.0.0.1") }, Verdict::leadsHere },
        { "bbs.example", "any.example", { QHostAddress("0.0.0.0") }, Verdict::leadsHere },
        { "bbs.example", "any6.example", { QHostAddress("::") }, Verdict::leadsHere },
        { "", "myhost", { QHostAddress("127.0.0.1") }, Verdict::leadsHere },
        // A board named by a name that resolves here may be a DNS answer the board controls.
        { "bbs.example", "bbs.example", { QHostAddress("127.0.0.1") }, Verdict::leadsHere },
        { "bbs.example", "localhost", {}, Verdict::leadsHere },
        { "bbs.example", "admin.localhost", {}, Verdict::leadsHere },
        { "bbs.example", "127.0.0.1", { QHostAddress("127.0.0.1") }, Verdict::leadsHere },
        { "127.0.0.1", "127.0.0.1", { QHostAddress("127.0.0.1") }, Verdict::allowed },
        { "localhost", "LOCALHOST.", {}, Verdict::allowed },
        { "[::1]", "::1", { QHostAddress("::1") }, Verdict::allowed },
        { "127.0.0.1", "myhost", { QHostAddress("127.0.0.1") }, Verdict::leadsHere },
        { "127.0.0.1", "localhost", {}, Verdict::leadsHere },
        { "127.0.0.1", "cdn.example", { elsewhere }, Verdict::allowed },
        { "bbs.example", "nowhere.example", {}, Verdict::notFound },
    };
    // The table lists the board first, but judge() takes the host first; swapping the two strings
    // would still compile.
    for (const Case& c : cases)
        EXPECT_EQ(
            BoardAddressCheck::judge(QString::fromLatin1(c.host), QString::fromLatin1(c.board), c.addresses),
            c.verdict)
            << c.board << " " << c.host;
    // Literal addresses and names under localhost can be judged from the text alone.
    // "ip6-localhost" looks similar but is an ordinary name, so it needs a lookup before its
    // address gives it away.
    for (const char* literal : { "127.0.0.1", "::1", "localhost", "x.localhost", "203.0.113.5" })
        EXPECT_TRUE(BoardAddressCheck::isDecidedWithoutLookup(QString::fromLatin1(literal))) << literal;
    EXPECT_FALSE(BoardAddressCheck::isDecidedWithoutLookup(QStringLiteral("ip6-localhost")));
}

TEST(TransfersManager, ClearFinishedKeepsRunningRecordsInOrder)
{
    FileTransferManager manager;
    // Counts the model's removal signals, not the rows removed; the two differ when neighbouring
    // rows go together.
    QSignalSpy removed(manager.model(), &QAbstractItemModel::rowsRemoved);
    std::vector<QUuid> ids;
    // Running and finished states are mixed so that clearing has to remove rows from more than one
    // place in the list.
    for (State state : { State::pending, State::completed, State::active, State::failed, State::completed }) {
        FileTransfer r = record(state);
        ids.push_back(r.id);
        manager.insertZmodemTransfer(r);
    }
    EXPECT_TRUE(manager.hasActiveTransfers());
    // Inserting a record also asks for the list to be shown.
    EXPECT_TRUE(manager.showTransfers());
    manager.clearFinished();
    ASSERT_EQ(manager.transfers().size(), 2);
    // Inserted at the front, so the list runs newest first.
    EXPECT_EQ(manager.transfers()[0].id, ids[2]);
    EXPECT_EQ(manager.transfers()[1].id, ids[0]);
    EXPECT_TRUE(manager.hasActiveTransfers());
    // From the newest, the list reads completed, failed, active, completed, pending. The three
    // finished rows form two unbroken runs, and each run is removed with one signal.
    EXPECT_EQ(removed.size(), 2);

    manager.failTransfer(ids[2], QStringLiteral("Why."));
    // Failing again without a reason must not erase the reason already stored.
    manager.failTransfer(ids[2], std::nullopt);
    EXPECT_EQ(manager.transfers()[0].failureReason, "Why.");
    // A transfer can complete without a saved path, and it still counts as finished.
    manager.completeTransfer(ids[0], std::nullopt);
    EXPECT_FALSE(manager.hasActiveTransfers());
    manager.updateProgress(QUuid::createUuid(), 5, 5); // cleared or unknown records are skipped
    manager.clearFinished();
    EXPECT_TRUE(manager.transfers().isEmpty());
}

TEST(TransfersManager, ZmodemHooksFillTheRecordAndRevealTheSavedFile)
{
    FileTransferManager manager;
    QStringList revealed;
    manager.onRevealFile = [&](const QString& path) { revealed << path; };
    FileTransfer r = record(State::active, 100);
    r.isZmodem = true;
    manager.insertZmodemTransfer(r);
    // The last progress report stops at 40 of 100 on purpose, so that the completion below has
    // something to fill up.
    manager.updateProgress(r.id, 40, 1234);
    EXPECT_EQ(manager.transfers()[0].bytesTransferred, 40);
    EXPECT_EQ(manager.transfers()[0].cps, 1234);
    manager.completeTransfer(r.id, QStringLiteral("/tmp/x.bin"));
    // Completion sets the count to the total, so a finished record does not stay at 40 percent.
    EXPECT_EQ(manager.transfers()[0].bytesTransferred, 100);
    EXPECT_EQ(manager.transfers()[0].savedURL, QUrl::fromLocalFile("/tmp/x.bin"));
    // No record has this id, yet the file is revealed all the same: it was saved, even if its row
    // is no longer in the list.
    manager.completeTransfer(QUuid::createUuid(), QStringLiteral("/tmp/y.bin"));
    EXPECT_EQ(revealed, (QStringList { "/tmp/x.bin", "/tmp/y.bin" }));
}

TEST(TransfersManager, MimeTypeByExtension)
{
    // The type follows from the extension, whatever its case. A missing or unknown extension gives
    // the general binary type, so a caller gets a usable value for those names too.
    EXPECT_EQ(FileTransferManager::mimeType("/x/picture.png"), "image/png");
    EXPECT_EQ(FileTransferManager::mimeType("/x/picture.PNG"), "image/png");
    EXPECT_EQ(FileTransferManager::mimeType("/x/notes.txt"), "text/plain");
    EXPECT_EQ(FileTransferManager::mimeType("/x/README"), "application/octet-stream");
    EXPECT_EQ(FileTransferManager::mimeType("/x/data.zzqq"), "application/octet-stream");
}

TEST(TransfersManager, LoggedURLsCarryNoTokens)
{
    // User name, password, query and fragment are all dropped, since each can carry a secret;
    // host, port and path remain so that a log line still tells which transfer it was.
    EXPECT_EQ(FileTransferManager::loggable(QUrl("https://user:pw@bbs.example:8443/up/1?token=secret#frag")),
        "https://bbs.example:8443/up/1");
}

} // namespace
} // namespace tavren::test
