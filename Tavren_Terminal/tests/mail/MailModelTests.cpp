// The mail model's JSON constructors: required keys, defaults, strict dates and attachment lists.

#include "mail/ClientEmail.h"
#include "mail/ClientEmailDetail.h"
#include "mail/MailFolder.h"
#include "mail/MailShownText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// The fallback date is passed in and fixed, so a test can check for it exactly. It differs from
// the dates used in the JSON below, which makes a fallback distinguishable from a date that was
// read.
const QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9), QTimeZone::utc());

// Text that does not parse gives an empty object, which the constructors under test refuse for
// want of required keys.
QJsonObject modelObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// The smallest object that both ClientEmail and ClientEmailDetail accept. Each call builds a new
// one, so a test can spoil or extend its copy without touching the next case.
QJsonObject entry()
{
    return modelObject(R"({"id": 7, "fromUsername": "bob", "toUsername": "alice", "subject": "Hi"})");
}

// Spoils one key at a time and leaves the other three intact, so a refusal can be put down to that
// key. Both classes must refuse alike.
TEST(MailModel, EntryNeedsItsFourKeysAsTheRightJsonTypes)
{
    EXPECT_TRUE(ClientEmail::fromJson(entry(), now));
    EXPECT_TRUE(ClientEmailDetail::fromJson(entry(), now));
    const std::pair<const char*, QJsonValue> spoiled[] = {
        { "id", QJsonValue(QString("7")) }, // digits in a string are not a number
        { "id", QJsonValue(7.5) },
        { "id", QJsonValue() },
        { "fromUsername", QJsonValue(3) },
        { "toUsername", QJsonValue(false) },
        { "subject", QJsonValue(QJsonArray()) },
    };
    for (const auto& [key, value] : spoiled) {
        QJsonObject json = entry();
        // A null value in the table stands for a key that is missing, not for a JSON null sent by
        // the board.
        if (value.isNull())
            json.remove(QLatin1String(key));
        else
            json.insert(QLatin1String(key), value);
        EXPECT_FALSE(ClientEmail::fromJson(json, now)) << key;
        EXPECT_FALSE(ClientEmailDetail::fromJson(json, now)) << key;
    }
}

// Optional keys are lenient where the required ones are strict: a missing or wrongly typed one
// falls back to its default, and the entry is still accepted.
TEST(MailModel, EntryDefaultsAndFullRange)
{
    const std::optional<ClientEmail> plain = ClientEmail::fromJson(entry(), now);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->threadCount, 1);
    EXPECT_FALSE(plain->threadId);
    EXPECT_EQ(plain->size, 0);
    EXPECT_EQ(plain->fromUserId, 0);
    EXPECT_FALSE(plain->externalFrom);
    EXPECT_EQ(plain->date, now);

    const std::optional<ClientEmail> full = ClientEmail::fromJson(
        modelObject(R"({"id": 9007199254740993, "fromUserId": 3, "fromUsername": "bob", "toUserId": "4",
                   "toUsername": "alice", "subject": "S", "isUnread": true, "hasAttachments": 1,
                   "isExternal": true, "externalFrom": "b@x.org", "size": 1234, "threadId": 55,
                   "threadCount": 3, "threadHasUnread": true, "date": "2026-01-02T03:04:05+02:00"})"),
        now);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, 9007199254740993); // above 2^53: read as an integer, not through a double
    EXPECT_EQ(full->fromUserId, 3);
    EXPECT_EQ(full->toUserId, 0); // a string is not a number
    EXPECT_TRUE(full->isUnread);
    EXPECT_FALSE(full->hasAttachments); // 1 is not a JSON boolean
    EXPECT_EQ(full->externalFrom, "b@x.org");
    EXPECT_EQ(full->threadId, 55);
    EXPECT_EQ(full->threadCount, 3);
    // The offset is taken off to reach UTC: 03:04:05+02:00 is 01:04:05Z.
    EXPECT_EQ(full->date, QDateTime(QDate(2026, 1, 2), QTime(1, 4, 5), QTimeZone::utc()));
}

TEST(MailModel, DatesAreInternetDateTimesWithWholeSecondsOrElseNow)
{
    // No value means that the text is refused and the date becomes now. A negative offset is
    // added: 03:04:05-01:30 is 04:34:05Z. The refused ones have a fraction, a space for the T, no
    // offset, an offset without its colon, a day that does not exist, and the form used in mail
    // headers.
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        { "2026-01-02T03:04:05Z", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()) },
        { "2026-01-02T03:04:05-01:30", QDateTime(QDate(2026, 1, 2), QTime(4, 34, 5), QTimeZone::utc()) },
        { "2026-01-02T03:04:05.123Z", std::nullopt },
        { "2026-01-02 03:04:05Z", std::nullopt },
        { "2026-01-02T03:04:05", std::nullopt },
        { "2026-01-02T03:04:05+0100", std::nullopt },
        { "2026-02-30T03:04:05Z", std::nullopt },
        { "Tue, 02 Jan 2026 03:04:05 +0000", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        QJsonObject json = entry();
        json.insert("date", QString::fromLatin1(text));
        const std::optional<ClientEmailDetail> detail = ClientEmailDetail::fromJson(json, now);
        // A bad date does not cost the message: the detail must still be there, just with the
        // fallback date.
        ASSERT_TRUE(detail) << text;
        EXPECT_EQ(detail->date, expected.value_or(now)) << text;
    }
    QJsonObject numeric = entry();
    // The date must be a string; a number is not read as a time and gives the fallback too.
    numeric.insert("date", 1767323045);
    EXPECT_EQ(ClientEmail::fromJson(numeric, now)->date, now);
}

// A missing body is an empty string, while a missing htmlBody stays absent, so a caller can tell
// that there was no HTML at all.
TEST(MailModel, DetailBodiesAndAttachments)
{
    const std::optional<ClientEmailDetail> bare = ClientEmailDetail::fromJson(entry(), now);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->body, "");
    EXPECT_FALSE(bare->htmlBody);
    EXPECT_FALSE(bare->hasRawSource);
    EXPECT_TRUE(bare->attachments.isEmpty());

    struct Case {
        const char* attachments;
        QStringList filenames;
    };
    // An item of the wrong type and an item without a filename are treated differently: the first
    // empties the whole list, the second is left out by itself. A lone object in place of the
    // array gives no attachments.
    const Case cases[] = {
        { R"([{"filename": "a.txt"}, 3])", {} }, // one item that is not an object empties the list
        { R"([{"filename": "a.txt"}, {"mimeType": "text/plain"}])", { "a.txt" } },
        { R"([{"filename": "a.txt"}, {"filename": "b.png", "mimeType": "image/png"}])",
            { "a.txt", "b.png" } },
        { R"({"filename": "a.txt"})", {} },
    };
    for (const Case& c : cases) {
        QJsonObject json = entry();
        // Wrapping the text as the value of "v" lets one expression read arrays and objects alike
        // as a JSON value.
        json.insert("attachments", QJsonDocument::fromJson(QByteArray("{\"v\":") + c.attachments + "}")["v"]);
        const std::optional<ClientEmailDetail> detail = ClientEmailDetail::fromJson(json, now);
        ASSERT_TRUE(detail);
        QStringList names;
        for (const ClientEmailAttachment& attachment : detail->attachments)
            names.append(attachment.filename);
        EXPECT_EQ(names, c.filenames) << c.attachments;
    }
}

// A board's names are shown cleaned, wherever they are shown: no value reverses its text or draws a line.
TEST(MailModel, NamesAndHeadersAreCleanedForShowing)
{
    QJsonObject json = modelObject(R"({"id": 7, "fromUsername": "bo\u202Eb", "toUsername": "alice\u2066",
        "subject": "Pay \u202Etxt.exe\r\nnow", "externalFrom": "x@evil.test\r\nBcc: boss@corp.test",
        "externalTo": "a@b.test\u2028c", "attachments": [{"filename": "invoice\u202Egpj.exe"}]})");
    const std::optional<ClientEmailDetail> detail = ClientEmailDetail::fromJson(json, now);
    const std::optional<ClientEmail> entry = ClientEmail::fromJson(json, now);
    ASSERT_TRUE(detail && entry);
    // Ties the same five fields of both classes, so one set of checks covers the list entry and
    // the detail. The two ties must have the same type to stand in one braced list, so the fields
    // must match in type and order.
    for (const auto& [from, to, subject, externalFrom, externalTo] :
        { std::tie(detail->fromUsername, detail->toUsername, detail->subject, detail->externalFrom,
              detail->externalTo),
            std::tie(entry->fromUsername, entry->toUsername, entry->subject, entry->externalFrom,
                entry->externalTo) }) {
        EXPECT_EQ(from, "bob");
        EXPECT_EQ(to, "alice");
        EXPECT_EQ(subject, "Pay txt.exe now");
        EXPECT_EQ(externalFrom, "x@evil.test Bcc: boss@corp.test");
        EXPECT_EQ(externalTo, "a@b.test c");
    }
    ASSERT_EQ(detail->attachments.size(), 1);
    EXPECT_EQ(detail->attachments[0].filename, "invoicegpj.exe");
    // The length of 12 is needed because of the embedded NUL, where the text would otherwise end
    // after "d". Tab, the two newlines together and U+0085 each give one space; the NUL and the
    // mark U+200F are dropped, which joins "d", "e" and "f".
    EXPECT_EQ(mailShownText(QString::fromUtf16(u"a\tb\n\nc\u0085d\u0000e\u200Ff", 12)), "a b c def");
}

// An attachment needs no more than its filename here: a missing type becomes the general binary
// one, and a url that cannot be used is left out without losing the attachment.
TEST(MailModel, AttachmentFieldsAndEqualityWithoutIdentity)
{
    const std::optional<ClientEmailAttachment> noType
        = ClientEmailAttachment::fromJson(modelObject(R"({"filename": "x.bin", "url": "not a url at all"})"));
    ASSERT_TRUE(noType);
    EXPECT_EQ(noType->mimeType, "application/octet-stream");
    EXPECT_FALSE(noType->url);
    EXPECT_EQ(noType->filename, "x.bin");

    const QJsonObject json
        = modelObject(R"({"id": 7, "fromUsername": "bob", "toUsername": "alice", "subject": "Hi",
        "htmlBody": "<p>hi</p>", "attachments": [{"filename": "p.png", "mimeType": "image/png",
        "url": "https://bbs.example/files/1", "contentId": "img1"}]})");
    const std::optional<ClientEmailDetail> first = ClientEmailDetail::fromJson(json, now);
    const std::optional<ClientEmailDetail> second = ClientEmailDetail::fromJson(json, now);
    ASSERT_TRUE(first && second);
    // Each decoding gives an attachment a new id, so equality has to leave the id out; otherwise
    // the same JSON read twice would compare as changed. The contentId does count, as the last
    // check shows.
    EXPECT_NE(first->attachments[0].id, second->attachments[0].id);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->attachments[0].url, QUrl("https://bbs.example/files/1"));
    EXPECT_EQ(first->attachments[0].contentId, "img1");
    ClientEmailDetail changed = *second;
    changed.attachments[0].contentId = "img2";
    EXPECT_NE(*first, changed);
}

// withUnread() gives back a changed copy. Marking read clears threadHasUnread as well, but marking
// unread does not set it, so the two directions are not mirror images.
TEST(MailModel, WithUnreadClearsTheConversationMarkOnlyWhenMarkingRead)
{
    ClientEmail email = *ClientEmail::fromJson(entry(), now);
    email.isUnread = true;
    email.threadHasUnread = true;
    const ClientEmail read = email.withUnread(false);
    EXPECT_FALSE(read.isUnread);
    EXPECT_FALSE(read.threadHasUnread);
    EXPECT_EQ(read.subject, email.subject);

    email.isUnread = false;
    email.threadHasUnread = false;
    const ClientEmail unread = email.withUnread(true);
    EXPECT_TRUE(unread.isUnread);
    EXPECT_FALSE(unread.threadHasUnread);
    // The round trip gives the start again because threadHasUnread was already false; had it been
    // true, marking read would have cleared it.
    EXPECT_EQ(unread.withUnread(false), email);
}

// A folder needs its name, while a count of the wrong type becomes 0 and the folder is kept.
TEST(MailModel, FoldersFromJsonAndSortedIgnoringCaseStably)
{
    EXPECT_EQ(
        MailFolder::fromJson(modelObject(R"({"name": "Work", "count": 4})")), (MailFolder { "Work", 4 }));
    EXPECT_EQ(
        MailFolder::fromJson(modelObject(R"({"name": "Work", "count": "4"})")), (MailFolder { "Work", 0 }));
    EXPECT_FALSE(MailFolder::fromJson(modelObject(R"({"count": 4})")));

    // "apple" and "APPLE" are equal when case is ignored, so a stable sort must keep them in the
    // order given here. A sort by character code would put APPLE, Mango and Zebra ahead of the
    // lower-case names.
    QList<MailFolder> folders { { "Zebra", 0 }, { "apple", 1 }, { "Mango", 2 }, { "APPLE", 3 },
        { "banana", 4 } };
    sortFoldersByName(folders);
    QStringList names;
    for (const MailFolder& folder : folders)
        names.append(folder.name);
    EXPECT_EQ(names, (QStringList { "apple", "APPLE", "banana", "Mango", "Zebra" }));
}

} // namespace
