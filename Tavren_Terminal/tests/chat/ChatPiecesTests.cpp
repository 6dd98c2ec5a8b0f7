// The pure pieces of the chat window: attachment card decisions, reactions, mute items, the board-wide
// default, the new-message list and day labels.
#include "chat/AttachmentFacts.h"
#include "chat/ChatDayLabel.h"
#include "chat/ChatNotifyPrefs.h"
#include "chat/ChatReactions.h"
#include "chat/NewMessageCandidates.h"
#include "chat/ThumbnailCache.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tavren::test {
namespace {

// Passing an empty optional means the message lacks that value, which is different from leaving
// the argument out and getting the default. The tests use this to build messages without a URL,
// size or id.
ClientChatMessage attachment(const QString& body,
    std::optional<QString> url = QString("https://bbs.example/f/1"), std::optional<qint64> size = 20480,
    std::optional<qint64> id = 812)
{
    ClientChatMessage message;
    message.id = QUuid::createUuid();
    message.type = "attachment";
    message.username = "bob";
    message.body = body;
    message.dbMessageId = id;
    if (url)
        message.attachmentURL = QUrl(*url);
    message.attachmentSize = size;
    return message;
}

TEST(AttachmentFacts, ExtensionsKindsAndIcons)
{
    struct Case {
        const char* name;
        const char* extension;
        bool isPicture;
        const char* icon;
    };
    // The extension is the lower-cased text after the last dot of the last path part:
    // "archive.tar.gz" gives "gz", while "dir.d/README" gives nothing because its dot belongs to
    // the folder. A trailing dot gives nothing either. "jpe", "tif" and "heic" are outside the
    // picture list, so they get the plain "doc" icon.
    const Case cases[] = {
        { "cat.png", "png", true, "photo" },
        { "Photo.JPG", "jpg", true, "photo" },
        { "a.jpeg", "jpeg", true, "photo" },
        { "a.gif", "gif", true, "photo" },
        { "a.bmp", "bmp", true, "photo" },
        { "a.tiff", "tiff", true, "photo" },
        { "a.webp", "webp", true, "photo" },
        { "photo.jpe", "jpe", false, "doc" },
        { "scan.tif", "tif", false, "doc" },
        { "shot.heic", "heic", false, "doc" },
        { "manual.PDF", "pdf", false, "doc.richtext" },
        { "archive.tar.gz", "gz", false, "archivebox" },
        { "a.zip", "zip", false, "archivebox" },
        { "a.sit", "sit", false, "archivebox" },
        { "a.hqx", "hqx", false, "archivebox" },
        { "a.tar", "tar", false, "archivebox" },
        { "notes.md", "md", false, "doc.plaintext" },
        { "a.txt", "txt", false, "doc.plaintext" },
        { "a.log", "log", false, "doc.plaintext" },
        { "art.ANS", "ans", false, "rectangle.on.rectangle.angled" },
        { "a.asc", "asc", false, "rectangle.on.rectangle.angled" },
        { "README", "", false, "doc" },
        { "dir.d/README", "", false, "doc" },
        { "trailing.", "", false, "doc" },
    };
    // The order of the list is checked too, not only its contents.
    EXPECT_EQ(
        attachmentImageExtensions(), QStringList({ "jpg", "jpeg", "png", "gif", "bmp", "tiff", "webp" }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachmentExtension(c.name), c.extension);
        EXPECT_EQ(isAttachmentPicture(c.name), c.isPicture);
        EXPECT_EQ(attachmentIconName(attachmentExtension(c.name)), c.icon);
    }
}

TEST(AttachmentFacts, SizeLabels)
{
    // Kilobytes are cut to a whole number, so 1048575 bytes read "1023 KB" and not "1024 KB".
    // Megabytes keep one decimal: 1572864 / 1048576 is 1.5. There is no larger unit, so 5 * 1024
    // megabytes read "5120.0 MB". A negative size is printed as bytes.
    const std::pair<qint64, const char*> cases[] = { { -5, "-5 bytes" }, { 0, "0 bytes" },
        { 1023, "1023 bytes" }, { 1024, "1 KB" }, { 1048575, "1023 KB" }, { 1048576, "1.0 MB" },
        { 1572864, "1.5 MB" }, { 5LL * 1024 * 1024 * 1024, "5120.0 MB" } };
    for (const auto& [bytes, label] : cases)
        EXPECT_EQ(attachmentSizeLabel(bytes), label) << bytes;
    // The decimal point never follows the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German writes 1,5, so a label built with the default locale would differ here.
    EXPECT_EQ(attachmentSizeLabel(1572864), "1.5 MB");
    // The default locale belongs to the whole process, so it is set again here to keep German out
    // of the tests that run later.
    QLocale::setDefault(QLocale::c());
}

TEST(AttachmentFacts, DragTypesKeysAndFileNames)
{
    // Being a picture and having an image type for a drag are separate matters: "bmp", "tiff" and
    // "webp" are on the picture list but drag as plain bytes.
    const std::pair<const char*, const char*> types[]
        = { { "png", "image/png" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" }, { "gif", "image/gif" },
              { "bmp", "application/octet-stream" }, { "tiff", "application/octet-stream" },
              { "webp", "application/octet-stream" }, { "", "application/octet-stream" } };
    for (const auto& [extension, type] : types)
        EXPECT_EQ(dragContentType(extension), type) << extension;

    // The key joins number, file name and size. A missing number leaves its part empty, while a
    // missing size becomes 0, so a message of unknown size shares its key with an empty one. The
    // URL plays no part.
    EXPECT_EQ(thumbnailCacheKey(attachment("cat.png")), "812|cat.png|20480");
    EXPECT_EQ(thumbnailCacheKey(attachment("cat.png", {}, std::nullopt)), "812|cat.png|0");
    EXPECT_EQ(thumbnailCacheKey(attachment("cat.png", {}, 7, std::nullopt)), "|cat.png|7");

    // Only the last path part is kept and control characters are dropped from it. When nothing
    // usable is left, as with "dir/", "." or "..", the name becomes "download". The explicit
    // length 11 is needed because the text holds a NUL, at which a plain conversion would stop.
    const std::pair<QString, const char*> names[] = { { "cat.png", "cat.png" },
        { "../../etc/passwd", "passwd" }, { "dir/", "download" }, { "", "download" }, { ".", "download" },
        { "..", "download" }, { "a/..", "download" },
        { QString::fromLatin1("ev\0il\n\x1b.png", 11), "evil.png" }, { QString("\x7f\t"), "download" } };
    for (const auto& [board, safe] : names)
        EXPECT_EQ(safeAttachmentFileName(board), safe) << board.toStdString();
}

TEST(AttachmentFacts, FacesAndClicksByState)
{
    const QByteArray bytes("png bytes");
    struct Case {
        const char* what;
        ClientChatMessage message;
        AttachmentThumbnailState state;
        AttachmentFace face;
        AttachmentClick click;
        bool loads;
    };
    // Bytes decide first: once they are there the picture shows and a click previews it, even if
    // the failure flag is still set. Without bytes a failure turns the face into a file, and it
    // stays so during another fetch. Loading is wanted for a picture that has a URL and no bytes,
    // whether or not a fetch is running, so the caller cannot use this answer alone to avoid a
    // second request. Without a URL a click does nothing.
    const Case cases[] = {
        { "new picture", attachment("cat.png"), {}, AttachmentFace::loading, AttachmentClick::download,
            true },
        { "loading", attachment("cat.png"), { std::nullopt, true, false }, AttachmentFace::loading,
            AttachmentClick::download, true },
        { "loaded", attachment("cat.png"), { bytes, false, false }, AttachmentFace::picture,
            AttachmentClick::preview, false },
        { "failed", attachment("cat.png"), { std::nullopt, false, true }, AttachmentFace::file,
            AttachmentClick::download, true },
        { "failed, fetching again", attachment("cat.png"), { std::nullopt, true, true }, AttachmentFace::file,
            AttachmentClick::download, true },
        { "loaded after a failure", attachment("cat.png"), { bytes, false, true }, AttachmentFace::picture,
            AttachmentClick::preview, false },
        { "picture without a URL", attachment("cat.png", std::nullopt), {}, AttachmentFace::file,
            AttachmentClick::nothing, false },
        { "document", attachment("a.pdf"), {}, AttachmentFace::file, AttachmentClick::download, false },
        { "document without a URL", attachment("a.pdf", std::nullopt), {}, AttachmentFace::file,
            AttachmentClick::nothing, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(attachmentFace(c.message, c.state), c.face);
        EXPECT_EQ(attachmentClick(c.message, c.state), c.click);
        EXPECT_EQ(shouldLoadThumbnail(c.message, c.state), c.loads);
    }
}

TEST(AttachmentFacts, MenuItemsFollowTheActionsGiven)
{
    // Flattens a menu to text so that order, separators and the destructive mark can be compared
    // at once: "--" is a separator and a trailing "!" marks a destructive item.
    const auto titles = [](const QList<AttachmentMenuItem>& items) {
        QStringList list;
        for (const AttachmentMenuItem& item : items)
            list << (item.action == AttachmentMenuAction::separator
                    ? QString("--")
                    : item.title + (item.isDestructive ? "!" : ""));
        return list;
    };
    // A state with bytes, used for a picture and also for a document, to show that bytes alone do
    // not bring up Preview.
    const AttachmentThumbnailState loaded { QByteArray("x"), false, false };
    struct Case {
        const char* what;
        ClientChatMessage message;
        AttachmentThumbnailState state;
        AttachmentMenuOffers offers;
        QStringList titles;
    };
    // The three offers stand for delete, report and block, in that order. The separator appears
    // only when at least one of them follows it. Download needs a URL, and Preview needs a picture
    // whose bytes are loaded.
    const Case cases[] = {
        { "own message with an id", attachment("a.pdf"), {}, { true, false, false },
            { "Download", "Copy Filename", "--", "Delete Message!" } },
        { "someone else's without an id", attachment("a.pdf", QString("https://b/x"), 1, std::nullopt), {},
            { false, false, true }, { "Download", "Copy Filename", "--", "Block bob\u2026!" } },
        { "someone else's loaded picture", attachment("cat.png"), loaded, { false, true, true },
            { "Download", "Preview", "Copy Filename", "--", "Report\u2026", "Block bob\u2026!" } },
        { "no URL, nothing offered", attachment("cat.png", std::nullopt), {}, {}, { "Copy Filename" } },
        { "a document's bytes never preview", attachment("a.pdf"), loaded, {},
            { "Download", "Copy Filename" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(attachmentMenuItems(c.message, c.state, c.offers)), c.titles) << c.what;
}

// Each entry costs its bytes; the oldest go when the limit is passed, and a picture above it is not kept.
TEST(ThumbnailCache, CostIsTheByteCount)
{
    EXPECT_EQ(ThumbnailCache::costLimit, 64 * 1024 * 1024);
    // A limit of 100 makes the sums easy to follow; the real limit is checked just above.
    ThumbnailCache cache(100);
    cache.insert("a", QByteArray(40, 'a'));
    cache.insert("b", QByteArray(40, 'b'));
    EXPECT_EQ(cache.totalCost(), 80);
    // 40 + 40 + 40 would be 120, so the oldest entry, "a", goes and 80 remain.
    cache.insert("c", QByteArray(40, 'c'));
    EXPECT_FALSE(cache.find("a"));
    EXPECT_EQ(cache.find("c"), QByteArray(40, 'c'));
    // A second insert under the same key replaces the bytes, so the next look-up must give the new
    // ten.
    cache.insert("c", QByteArray(10, 'C'));
    EXPECT_EQ(cache.find("c"), QByteArray(10, 'C'));
    // At 101 bytes this is one over the whole limit, so no amount of removal could make room for
    // it.
    cache.insert("huge", QByteArray(101, 'h'));
    EXPECT_FALSE(cache.find("huge"));
    EXPECT_LE(cache.totalCost(), 100);
}

TEST(ChatReactions, EmojiTable)
{
    // Written as code points because most of these emoji take two UTF-16 units. The heart needs
    // its second point, U+FE0F, which asks for the coloured form.
    const std::pair<const char*, QList<char32_t>> table[] = { { "+1", { 0x1F44D } }, { "-1", { 0x1F44E } },
        { "laugh", { 0x1F606 } }, { "heart", { 0x2764, 0xFE0F } }, { "fire", { 0x1F525 } },
        { "eyes", { 0x1F440 } }, { "tada", { 0x1F389 } }, { "thinking", { 0x1F914 } }, { "100", { 0x1F4AF } },
        { "wave", { 0x1F44B } }, { "skull", { 0x1F480 } }, { "pray", { 0x1F64F } } };
    QStringList names;
    for (const auto& [name, points] : table) {
        names << name;
        EXPECT_EQ(chatReactionEmoji(name).toUcs4(), QList<uint>(points.begin(), points.end())) << name;
    }
    // The names were collected in table order, so this fixes the order of the list as well.
    EXPECT_EQ(chatReactionNames(), names);
    EXPECT_EQ(chatQuickReactionNames(), QStringList({ "+1", "laugh", "eyes", "100" }));
    // A name outside the table comes back unchanged. The match minds case, so "Heart" is not
    // "heart".
    EXPECT_EQ(chatReactionEmoji("Heart"), "Heart");
    EXPECT_EQ(chatReactionEmoji(""), "");
    EXPECT_EQ(chatReactionEmoji("party parrot"), "party parrot");
}

TEST(ChatMuteMenu, ItemsSendTheirSuffixes)
{
    const std::pair<const char*, const char*> expected[]
        = { { "For 15 Minutes", "/mute #lobby 15m" }, { "For 1 Hour", "/mute #lobby 1h" },
              { "For 3 Hours", "/mute #lobby 3h" }, { "For 8 Hours", "/mute #lobby 8h" },
              { "For 24 Hours", "/mute #lobby 24h" }, { "Until I Turn It Back On", "/mute #lobby forever" } };
    // An assert, not an expectation: the loop below reads six entries by index and must not run on
    // a shorter list.
    ASSERT_EQ(chatMuteItems().size(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        EXPECT_EQ(chatMuteItems()[i].label, expected[i].first);
        EXPECT_EQ(muteCommand("#lobby", chatMuteItems()[i].duration), expected[i].second);
    }
    // The target goes into the command as given, so the board-wide form has no "#".
    EXPECT_EQ(muteCommand("board", ChatMuteDuration::Hour1), "/mute board 1h");
}

TEST(ChatMuteMenu, BoardWideDefaultOfARoom)
{
    const auto pref = [](const char* level) { return ChatNotifyPref { level, std::nullopt }; };
    // Only the exact key "board" is board-wide. Rooms, people and the differently cased "Board"
    // are filtered out.
    const QHash<QString, ChatNotifyPref> prefs { { "board", pref("mentions") }, { "#lobby", pref("all") },
        { "@bob", pref("nothing") }, { "Board", pref("all") } };
    EXPECT_EQ(
        boardWideNotifyPrefs(prefs), (QHash<QString, ChatNotifyPref> { { "board", pref("mentions") } }));
    EXPECT_TRUE(boardWideNotifyPrefs({ { "Board", pref("all") } }).isEmpty());

    struct Case {
        const char* what;
        QHash<QString, ChatNotifyPref> prefs;
        const char* label;
    };
    // The first choice offered for a room names the level it would inherit. A board level of
    // "default" and a missing board entry both read as Nothing, and the room's own level must not
    // leak into the label.
    const Case cases[] = {
        { "board mentions", { { "board", pref("mentions") } }, "Default (Only @mentions)" },
        { "board default", { { "board", pref("default") } }, "Default (Nothing)" },
        { "board all", { { "board", pref("all") } }, "Default (All Messages)" },
        { "no board entry", {}, "Default (Nothing)" },
        { "the room's own level is not the default", { { "#lobby", pref("all") } }, "Default (Nothing)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(notifyLevelChoices(c.prefs, "#lobby").first().label, c.label) << c.what;
}

// Both flags are false, since the cases below depend on names alone.
QList<ChatUserPresence> people(const QStringList& names)
{
    QList<ChatUserPresence> list;
    for (const QString& name : names)
        list.append({ name, false, false });
    return list;
}

// Keeps the order, so the comparisons below also check that candidates are not re-sorted.
QStringList namesOf(const QList<ChatUserPresence>& list)
{
    QStringList names;
    for (const ChatUserPresence& person : list)
        names << person.name;
    return names;
}

TEST(NewMessageCandidates, DirectoryOrPeoplePresentNarrowedBySearch)
{
    struct Case {
        const char* what;
        QStringList directory;
        QStringList present;
        const char* search;
        QStringList shown;
    };
    // A directory with entries is used alone: "dave" is present but not shown, and the user's own
    // "alice" stays. Only with an empty directory do the people present step in, and there the
    // user is left out whatever the case. The search matches anywhere in a name, so "bo" finds
    // both "Bob" and "Abbott". Spaces and tabs are trimmed from its ends, but a line break stays
    // and matches nothing.
    const Case cases[] = {
        { "the directory as it is, own entry kept", { "alice", "Bob", "carol" }, { "dave" }, "",
            { "alice", "Bob", "carol" } },
        { "people present without the user, ignoring case", {}, { "ALICE", "Bob", "Abbott" }, "",
            { "Bob", "Abbott" } },
        { "blanks trimmed, case ignored", {}, { "Bob", "Abbott", "carol" }, "  bo ", { "Bob", "Abbott" } },
        { "tabs trimmed", { "Bob", "carol" }, {}, "\tcar\t", { "carol" } },
        { "a line break is part of the query", { "Bob" }, {}, "bo\n", {} },
        { "no match", { "Bob" }, {}, "zed", {} },
        { "Unicode folding", { "Ärger", "ÖL" }, {}, "äR", { "Ärger" } },
        { "nothing at all", {}, {}, "", {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            namesOf(newMessageCandidates(people(c.directory), people(c.present), "alice", c.search)), c.shown)
            << c.what;
    }
    const QList<ChatUserPresence> present = people({ "Bob" });
    EXPECT_TRUE(showsPresenceDot(present, "Bob"));
    // Unlike the search, the dot compares names exactly.
    EXPECT_FALSE(showsPresenceDot(present, "bob"));
}

// Days are those of the zone given; the texts come from ICU's pattern generator for the locale.
TEST(ChatDayLabel, TodayYesterdayAndDatesByLocale)
{
    const QTimeZone zone("Europe/Berlin");
    // Named zones come from the time zone data on the machine. Without them the checks below would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(zone.isValid());
    const QDateTime now(QDate(2026, 3, 4), QTime(0, 1), zone);
    // Only two minutes before now but on the other side of midnight, so a label based on elapsed
    // hours would get it wrong.
    const QDateTime justBefore(QDate(2026, 3, 3), QTime(23, 59), zone);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(chatDaySeparatorLabel(now, now, zone, english), "Today");
    // In Berlin the two instants fall on March 3 and 4. In Tokyo, eight hours ahead in winter,
    // they are 07:59 and 08:01 on March 4, which is why the next check gives another answer for
    // the same pair.
    EXPECT_EQ(chatDaySeparatorLabel(justBefore, now, zone, english), "Yesterday");
    // The same instant is "Today" where the clocks are later.
    EXPECT_EQ(chatDaySeparatorLabel(justBefore, now, QTimeZone("Asia/Tokyo"), english), "Today");

    struct Case {
        QLocale locale;
        const char* thisYear;
        const char* lastYear;
    };
    // Two days back is the nearest past day that is no longer named by a word.
    const QDateTime earlier(QDate(2026, 3, 2), QTime(12, 0), zone);
    const QDateTime lastYear(QDate(2025, 12, 31), QTime(23, 59), zone);
    // Word order, punctuation and the place of the year all follow the locale. The year is shown
    // only when it differs from that of now.
    const Case cases[] = {
        { english, "Monday, March 2", "Wednesday, December 31, 2025" },
        { QLocale(QLocale::German, QLocale::Germany), "Montag, 2. M\u00e4rz", "Mittwoch, 31. Dezember 2025" },
        { QLocale(QLocale::French, QLocale::France), "lundi 2 mars", "mercredi 31 d\u00e9cembre 2025" },
        { QLocale(QLocale::Japanese, QLocale::Japan), "3\u67082\u65e5\u6708\u66dc\u65e5",
            "2025\u5e7412\u670831\u65e5\u6c34\u66dc\u65e5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(chatDaySeparatorLabel(earlier, now, zone, c.locale), c.thisYear);
        EXPECT_EQ(chatDaySeparatorLabel(lastYear, now, zone, c.locale), c.lastYear);
    }
    // A future day this year reads as a date; one next year carries the year.
    EXPECT_EQ(chatDaySeparatorLabel(QDateTime(QDate(2026, 3, 5), QTime(9, 0), zone), now, zone, english),
        "Thursday, March 5");
    // The year is added for any other calendar year, ahead as well as behind.
    EXPECT_EQ(chatDaySeparatorLabel(QDateTime(QDate(2027, 1, 1), QTime(9, 0), zone), now, zone, english),
        "Friday, January 1, 2027");
    // The first of the year: yesterday is last year's last day.
    const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 1), zone);
    // This instant was written out with its year above. Here only now has moved, and the check for
    // yesterday comes before the one for the year.
    EXPECT_EQ(chatDaySeparatorLabel(lastYear, newYear, zone, english), "Yesterday");
}

} // namespace
} // namespace tavren::test
