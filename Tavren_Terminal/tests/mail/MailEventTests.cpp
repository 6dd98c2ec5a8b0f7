// The board's events: JSON in, the session's published state out; the new-mail sound and the badge count;
// raw sources and inline pictures; the account-status poll.

#include "MailSessionFixture.h"

using namespace tavren;
using namespace tavren::test;

namespace {

using Frames = QList<QJsonObject>;

// Parses a literal into the object that event() or a JSON frame takes. The check is EXPECT because
// gtest's ASSERT macros need a void function. A mistyped literal therefore fails with its text
// printed, and the test goes on with an empty object.
QJsonObject object(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// Frames raw bytes for the scripted transport. The payload carries no id, so its meaning comes
// from what was delivered before it: a rawSource event names the message, and an emailDetail's
// inlineImages give the order of the pictures.
QByteArray binaryFrame(const QByteArray& payload)
{
    return ScriptedTransport::frame(2, payload);
}

// Reduces a list to its ids in order, so one comparison catches a missing, repeated or misplaced
// entry.
QList<qint64> ids(const QList<ClientEmail>& list)
{
    QList<qint64> out;
    for (const ClientEmail& email : list)
        out.append(email.id);
    return out;
}

// Joins name and count, as in "Old=3", so one comparison covers the order, the names and the
// counts of the folders.
QStringList names(const QList<MailFolder>& folders)
{
    QStringList out;
    for (const MailFolder& folder : folders)
        out.append(folder.name + "=" + QString::number(folder.count));
    return out;
}

// The total of 9 differs from the three entries listed, so a total taken from the size of the list
// would fail. Message 1 alone is unread, which lets the detail row see the mark go away.
const char* listOf123 = R"({"type":"emailList","folder":"inbox","totalCount":9,"emails":[
    {"id":1,"fromUsername":"bob","toUsername":"alice","subject":"a","isUnread":true},
    {"id":2,"fromUsername":"bob","toUsername":"alice","subject":"b"},
    {"id":3,"fromUsername":"bob","toUsername":"alice","subject":"c"}]})";

// Opens message 2, which listOf123 also holds, so the selection can survive a later list. It
// announces no inline pictures, and so doubles as the detail that ends a running picture
// collection.
const char* detail2 = R"({"type":"emailDetail","id":2,"fromUsername":"bob","toUsername":"alice",
    "subject":"b","body":"hello"})";

// The comparison is by position, so adding, removing or moving a name in eventNames() fails here
// until this list is changed to match.
TEST(MailEvents, TheEighteenNamesInTheirOrder)
{
    EXPECT_EQ(MailSession::eventNames(),
        (QStringList { "unreadCount", "emailList", "emailDetail", "folderList", "threadEmails",
            "folderDeleted", "accountStatus", "userList", "uploadToken", "emailSent",
            "emailAccessRequestResult", "emailSettings", "mailUsage", "emailSettingsSaved", "rawSource",
            "importResult", "importReady", "importFinalized" }));
}

// Each row gets a session of its own, feeds it the row's events in order and then reads the
// getters. What a row doesn't send therefore shows the defaults, or the folders seeded in the loop
// at the end.
TEST_F(MailSessionTest, EventsFillThePublishedState)
{
    struct Case {
        const char* name;
        QList<QJsonObject> events;
        std::function<void(MailSession&)> check;
    };
    const Case cases[] = {
        { "list replaces and counts", { object(listOf123) },
            [](MailSession& s) {
                EXPECT_EQ(ids(s.emailList()), (QList<qint64> { 1, 2, 3 }));
                // The total is the board's totalCount, not the three entries that came with it.
                EXPECT_EQ(s.totalEmailCount(), 9);
                EXPECT_EQ(s.emailFolder(), "inbox");
            } },
        { "append adds only new ids and keeps the selection",
            { object(listOf123), object(detail2), object(R"({"type":"emailList","append":true,"emails":[
                    {"id":3,"fromUsername":"x","toUsername":"y","subject":"again"},
                    {"id":4,"fromUsername":"x","toUsername":"y","subject":"d"},
                    {"id":4,"fromUsername":"x","toUsername":"y","subject":"d twice"}]})") },
            [](MailSession& s) {
                // Message 3 is already in the list and 4 comes twice in the same event, so the
                // check for known ids must also see those added a moment earlier in the same
                // batch.
                EXPECT_EQ(ids(s.emailList()), (QList<qint64> { 1, 2, 3, 4 }));
                // The entry already held wins: message 3 stays "c" and is not overwritten by
                // "again". The first of the two entries with id 4 wins in the same way.
                EXPECT_EQ(s.emailList()[2].subject, "c");
                EXPECT_EQ(s.emailList()[3].subject, "d");
                EXPECT_EQ(s.emailFolder(), "inbox"); // the default folder
                // The selected message 2 is still in the list after the append, so the selection
                // stays.
                EXPECT_TRUE(s.selectedEmail());
            } },
        { "a list without emails switches the folder and drops a selection it lacks",
            { object(listOf123), object(R"({"type":"emailDetail","id":7,"fromUsername":"bob",
                    "toUsername":"alice","subject":"z"})"),
                object(R"({"type":"emailList","folder":"Work"})") },
            [](MailSession& s) {
                // Without an emails array the folder changes but the old entries stay. The
                // selection is still checked against them: 7 is not among 1, 2 and 3, so it goes.
                EXPECT_EQ(s.emailFolder(), "Work");
                EXPECT_EQ(ids(s.emailList()), (QList<qint64> { 1, 2, 3 }));
                EXPECT_FALSE(s.selectedEmail());
            } },
        { "detail selects and marks its entry read",
            { object(listOf123),
                object(
                    R"({"type":"emailDetail","id":1,"fromUsername":"bob","toUsername":"alice","subject":"a"})") },
            [](MailSession& s) {
                // ASSERT, because the next line dereferences the optional. A failure leaves this
                // lambda, not the whole test, so the later rows still run.
                ASSERT_TRUE(s.selectedEmail());
                EXPECT_EQ(s.selectedEmail()->id, 1);
                EXPECT_FALSE(s.emailList()[0].isUnread);
            } },
        { "a rejected detail clears the selection and still arms the pictures",
            { object(detail2), object(R"({"type":"emailDetail","id":5,"inlineImages":[
                    {"cid":"a","mimeType":"image/png"},{"cid":"b"},{"mimeType":"image/gif"}]})") },
            [](MailSession& s) {
                // The detail for 5 has no sender, recipient or subject and is rejected. Message 2,
                // opened just before, does not stay selected in its place.
                EXPECT_FALSE(s.selectedEmail());
                // Of the three announced pictures one remains: "b" has no mimeType and the last
                // has no cid.
                EXPECT_EQ(
                    s.pendingInlineImages(), (QList<std::pair<QString, QString>> { { "a", "image/png" } }));
            } },
        { "folder list keeps new local folders, sorted without case",
            { object(R"({"type":"folderList","folders":[{"name":"zeta","count":2},{"name":"Alpha"},
                    {"count":4}]})") },
            [](MailSession& s) {
                // The entry without a name is skipped, and Alpha without a count gets 0. The
                // seeded beta, with count 0, stays although the board didn't list it, while Old,
                // with count 3 and a deletion asked for, goes.
                EXPECT_EQ(names(s.customFolders()), (QStringList { "Alpha=0", "beta=0", "zeta=2" }));
            } },
        { "folder list of another type changes nothing", { object(R"({"type":"folderList","folders":"x"})") },
            [](MailSession& s) {
                // A folders value that isn't an array is ignored as a whole. Old is still there,
                // which also shows that deleteFolder() alone does not take a folder off the list;
                // the board's answer does.
                EXPECT_EQ(names(s.customFolders()), (QStringList { "Old=3", "beta=0" }));
            } },
        { "thread selects its last message",
            { object(R"({"type":"threadEmails","threadId":9007199254740993,"emails":[
                    {"id":1,"fromUsername":"a","toUsername":"b","subject":"s"},
                    {"id":2,"fromUsername":"b","toUsername":"a","subject":"Re: s"}, 5]})") },
            [](MailSession& s) {
                // The bare 5 among the messages is not an object and is skipped without spoiling
                // the two good ones.
                EXPECT_EQ(s.threadEmails().size(), 2);
                // This id is 2^53 + 1, which a double can't hold: it would come back as
                // 9007199254740992. The id must be read as a 64-bit integer from the JSON on.
                EXPECT_EQ(s.selectedThreadId(), 9007199254740993);
                EXPECT_EQ(s.selectedEmail()->id, 2);
            } },
        { "deleting another folder leaves the list",
            { object(listOf123), object(R"({"type":"folderDeleted","folder":"Old"})") },
            [](MailSession& s) {
                // The open folder is the inbox, so removing Old leaves the three messages alone.
                // The confirmation also ends the deletion that the loop below asked for, so no
                // folder stays marked as being deleted.
                EXPECT_EQ(names(s.customFolders()), (QStringList { "beta=0" }));
                EXPECT_EQ(ids(s.emailList()).size(), 3);
                EXPECT_TRUE(s.deletingFolders().isEmpty());
            } },
        { "account status", { object(R"({"type":"accountStatus","hasInternetEmail":true,
                                  "emailAccessRequested":true,"canRequestAccess":1})") },
            [](MailSession& s) {
                EXPECT_TRUE(s.hasInternetEmail());
                EXPECT_TRUE(s.emailAccessRequestPending());
                EXPECT_FALSE(s.canRequestAccess()); // not a JSON boolean
                // Internet mail is already there, so the answer starts no poll, even with a
                // request pending.
                EXPECT_FALSE(s.isPollingAccountStatus());
            } },
        { "users",
            { object(R"({"type":"userList","users":["alice","bob"]})"),
                object(R"({"type":"userList","users":["carol",3]})") },
            [](MailSession& s) {
                // One entry that isn't a string rejects the whole second list. Taking over "carol"
                // and skipping the 3 would lose alice and bob.
                EXPECT_EQ(s.knownUsers(), (QStringList { "alice", "bob" }));
            } },
        { "a failed send with no words says Unknown error", { object(R"({"type":"emailSent"})") },
            [](MailSession& s) {
                EXPECT_EQ(s.lastSendError(), "Unknown error");
                EXPECT_FALSE(s.emailAccessDenied());
            } },
        { "a refused send carries the access flags",
            { object(
                R"({"type":"emailSent","success":false,"error":"No internet mail","emailAccessDenied":true,
                    "canRequestAccess":true,"alreadyRequested":true})") },
            [](MailSession& s) {
                EXPECT_EQ(s.lastSendError(), "No internet mail");
                EXPECT_TRUE(s.emailAccessDenied());
                EXPECT_TRUE(s.canRequestEmailAccess());
                EXPECT_TRUE(s.emailAccessAlreadyRequested());
            } },
        { "a good send clears the error",
            { object(R"({"type":"emailSent","error":"x","emailAccessDenied":true})"),
                object(R"({"type":"emailSent","success":true,"error":"ignored"})") },
            [](MailSession& s) {
                // On success the error text in the event is ignored, and the error and the denied
                // flag of the earlier failure are cleared. The error becomes nullopt, not an empty
                // string, which has a meaning of its own in the access result below.
                EXPECT_EQ(s.lastSendError(), std::nullopt);
                EXPECT_FALSE(s.emailAccessDenied());
                EXPECT_TRUE(s.canRequestEmailAccess() == false);
            } },
        { "access granted without a message leaves an empty text, not none",
            { object(R"({"type":"emailAccessRequestResult","success":true})") },
            [](MailSession& s) {
                // lastSendError also carries the answer to an access request. Here it is present
                // but empty, so code that tests for a value and code that tests for text will see
                // different things.
                EXPECT_EQ(s.lastSendError(), "");
                // A success turns both request flags on and both can-request flags off. The pairs
                // come from different events, accountStatus and emailSent, and have to be kept in
                // step here.
                EXPECT_TRUE(s.emailAccessAlreadyRequested());
                EXPECT_TRUE(s.emailAccessRequestPending());
                EXPECT_FALSE(s.canRequestAccess());
                EXPECT_FALSE(s.canRequestEmailAccess());
            } },
        { "access refused keeps the flags",
            { object(R"({"type":"emailAccessRequestResult","success":false,"message":"Not yet"})") },
            [](MailSession& s) {
                // A refusal passes on its message and does not mark the access as requested.
                EXPECT_EQ(s.lastSendError(), "Not yet");
                EXPECT_FALSE(s.emailAccessAlreadyRequested());
            } },
        { "settings", { object(R"({"type":"emailSettings","emailAddress":"alice@bbs.example",
                            "forwardTo":"a@x.org","forwardOnly":true,"mailDomain":"bbs.example"})") },
            [](MailSession& s) {
                EXPECT_EQ(s.emailSettingsAddress(), "alice@bbs.example");
                EXPECT_EQ(s.emailSettingsForwardTo(), "a@x.org");
                EXPECT_TRUE(s.emailSettingsForwardOnly());
                EXPECT_EQ(s.emailSettingsMailDomain(), "bbs.example");
            } },
        { "usage is always set", { object(R"({"type":"mailUsage"})") },
            [](MailSession& s) {
                // An event without numbers still publishes a usage of zeros. The missing limit is
                // nullopt, which differs from a limit of 0.
                EXPECT_EQ(s.mailUsage(), (MailUsage { 0, 0, std::nullopt }));
            } },
        { "usage with a quota",
            { object(R"({"type":"mailUsage","messages":12,"bytes":5000000000,"limit":6e9})") },
            [](MailSession& s) {
                // 5000000000 doesn't fit in 32 bits, so the byte counts need 64. The limit is
                // written as 6e9, and the exponent form must still give the whole number
                // 6000000000.
                EXPECT_EQ(s.mailUsage(), (MailUsage { 12, 5000000000, 6000000000 }));
            } },
        { "unknown and typeless events change nothing",
            { object(R"({"type":"importReady"})"), object(R"({"type":"nonsense","count":5})"), object("{}") },
            [](MailSession& s) {
                // The 2 is what the session held before these events. The 5 must not reach it,
                // since a count matters only under the type unreadCount.
                EXPECT_EQ(s.unreadEmailCount(), 2);
                EXPECT_TRUE(s.emailList().isEmpty());
            } },
    };
    for (const Case& c : cases) {
        // Names the row in any failure message, since the checks inside the lambdas otherwise give
        // just their own place.
        SCOPED_TRACE(c.name);
        makeSession();
        connectFully();
        // The folder rows rely on this start: Old with 3 messages and a deletion under way, beta
        // with none. Changing it means changing the names expected in those rows.
        session->setCustomFolders({ MailFolder { "Old", 3 }, MailFolder { "beta", 0 } });
        session->deleteFolder("Old");
        for (const QJsonObject& e : c.events)
            event(e);
        c.check(*session);
    }
}

// When the board confirms the deletion of the open folder, its messages and the selection must go
// with it, and the session asks for the inbox by itself.
TEST_F(MailSessionTest, DeletingTheOpenFolderGoesBackToTheInbox)
{
    connectFully();
    session->loadFolder("Old");
    event(object(listOf123));
    event(object(R"({"type":"emailList","folder":"Old","emails":[
        {"id":1,"fromUsername":"bob","toUsername":"alice","subject":"a"}]})"));
    event(object(R"({"type":"emailDetail","id":1,"fromUsername":"bob","toUsername":"alice","subject":"a"})"));
    // Drops the requests sent so far, so that the last check sees just what the deletion caused.
    transport->forgetSent();
    event(object(R"({"type":"folderDeleted","folder":"Old"})"));
    EXPECT_EQ(session->emailFolder(), "inbox");
    EXPECT_TRUE(session->emailList().isEmpty());
    EXPECT_FALSE(session->selectedEmail());
    // Exactly one request, for the unthreaded inbox. Until its answer comes the list stays empty
    // rather than showing messages of the deleted folder.
    EXPECT_EQ(transport->sentFrames(), (Frames { object(R"({"type":"inbox","threaded":false})") }));
}

// Sound and badge follow different rules. The sound needs a rise over an earlier count of the same
// connection; the badge gets the count whether it rose or not.
TEST_F(MailSessionTest, OnlyARiseAfterTheFirstCountPlaysAndEveryCountReachesTheBadge)
{
    enterPacketMode();
    const QUuid board = session->favorite().id;
    event(object(R"({"type":"unreadCount","count":5})")); // the first after connecting: not news
    EXPECT_TRUE(sounds.played.isEmpty());
    event(object(R"({"type":"unreadCount","count":5})"));
    event(object(R"({"type":"unreadCount","count":4})"));
    EXPECT_TRUE(sounds.played.isEmpty());
    // Along 5, 5, 4, 6 this is the one rise, from 4 to 6. The comparison is with the last count,
    // not with the first or the highest.
    event(object(R"({"type":"unreadCount","count":6})"));
    EXPECT_EQ(sounds.played, (QStringList { "wing-flap" }));
    // Four events give four reports, the repeated 5 included, each with the id of the board it
    // belongs to.
    EXPECT_EQ(mailCounts,
        (QList<std::pair<qint64, QUuid>> { { 5, board }, { 5, board }, { 4, board }, { 6, board } }));

    // After a reconnect the first count is again only the state.
    transport->lose();
    // Moves the test clock by the delay before the first reconnect attempt; until then the session
    // has no reason to come back.
    advance(MailSession::reconnectDelay(1));
    transport->comeUp();
    // The marker and the first frame arrive in one piece, so the bytes after the marker must
    // already be read as packets and not be lost with it.
    transport->deliver(
        mailMarker + ScriptedTransport::jsonFrame(object(R"({"type":"unreadCount","count":9})")));
    // 9 is more than the 6 from before the loss, yet the number of sounds stays at 1: the old
    // count must not serve as the base of a new connection.
    EXPECT_EQ(sounds.played.size(), 1);
    EXPECT_EQ(session->unreadEmailCount(), 9);
}

// The name setting is passed on as it stands, even when no such sound exists; sorting out names is
// left to SoundPlayer. Either of the two switches silences the sound on its own.
TEST_F(MailSessionTest, TheSettingsChooseTheSound)
{
    struct Case {
        QVariantMap settings;
        QStringList played;
    };
    const Case cases[] = {
        { {}, { "wing-flap" } },
        { { { "notificationSoundName", "default" } }, { "default" } },
        { { { "notificationSoundName", "no-such-sound" } }, { "no-such-sound" } },
        { { { "notificationsEnabled", false } }, {} },
        { { { "mailSoundEnabled", false } }, {} },
    };
    for (const Case& c : cases) {
        // The rows share one store, so a key left from the row before, such as
        // mailSoundEnabled=false, would change the result of the next.
        for (const char* key : { "notificationSoundName", "notificationsEnabled", "mailSoundEnabled" })
            defaults.remove(key);
        for (auto each = c.settings.begin(); each != c.settings.end(); ++each)
            defaults.setValue(each.key(), each.value());
        sounds.played.clear();
        session->playNewMailSound();
        EXPECT_EQ(sounds.played, c.played) << c.settings.keys().join(",").toStdString();
    }
}

// A name maps to the theme's event, to a built-in resource or to nothing. Other names must end in
// Kind::none and not be turned into a path.
TEST(MailSound, NamesFindOurFilesOrTheThemeOrNothing)
{
    using Kind = SoundPlayer::Source::Kind;
    EXPECT_EQ(
        SoundPlayer::source("default"), (SoundPlayer::Source { Kind::themeEvent, "message-new-email" }));
    EXPECT_EQ(
        SoundPlayer::source("wing-flap"), (SoundPlayer::Source { Kind::ownFile, ":/sounds/wing-flap.wav" }));
    // Covers an unknown plain name, the empty name, a leading dot, and names with slashes or "..",
    // which would point outside the sounds folder if they were put into the resource path.
    for (const char* nobody :
        { "Glass", "", "../sounds/wing-flap", "wing-flap.wav/..", "/etc/passwd", ".hidden" })
        EXPECT_EQ(SoundPlayer::source(nobody).kind, Kind::none) << nobody;
    // Checks that the resource is really built in and is a WAV file: its first 12 bytes are
    // "RIFF", four bytes of size and "WAVE".
    QFile wav(":/sounds/wing-flap.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray head = wav.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE"));
    // An unknown name on the real player plays nothing and does not fail.
    SoundPlayer::standard().play("no-such-sound");
}

// Registered defaults answer reads but must not be written to the settings file, where they would
// look like choices of the user.
TEST_F(MailSessionTest, TheMailDefaultsAreRegisteredNotStored)
{
    Defaults fresh(dir.filePath("fresh.conf"));
    MailSession::registerMailDefaults(fresh);
    EXPECT_TRUE(fresh.boolValue("mailSoundEnabled"));
    EXPECT_TRUE(fresh.boolValue("mailBadgeEnabled"));
    QFile file(dir.filePath("fresh.conf"));
    // Both a missing file and an empty one pass; what counts is that no value was written.
    EXPECT_FALSE(file.exists() && file.size() > 0);
}

// A status without internet mail starts the poll, and one with it, or a disconnect, ends it.
TEST_F(MailSessionTest, AccountStatusIsPolledEveryFifteenSecondsUntilInternetMail)
{
    connectFully();
    // hasInternetEmail is missing and counts as false, so this answer starts the timer.
    event(object(R"({"type":"accountStatus","canRequestAccess":true})"));
    EXPECT_TRUE(
        mailLog().contains("[MailSession] accountStatus: hasInternet=false pending=false canRequest=true"));
    const Frames poll { object(R"({"type":"getAccountStatus"})") };
    advance(0ms);
    // Stops one millisecond short of 15 seconds. The next step completes the interval, which pins
    // the moment of the first request from both sides.
    advance(14999ms);
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    advance(1ms);
    EXPECT_EQ(transport->sentFrames(), poll);
    // A pending request keeps the poll going, and a second answer starts no second timer.
    event(object(R"({"type":"accountStatus","emailAccessRequested":true})"));
    advance(15s);
    // One more interval gives one more request. Had the second answer started a timer beside the
    // first, there would be three in all.
    EXPECT_EQ(transport->sentFrames(), poll + poll);
    event(object(R"({"type":"accountStatus","hasInternetEmail":true})"));
    // A minute is four intervals, so a poll still running would have raised the count from 2 to 6.
    advance(1min);
    EXPECT_EQ(transport->sentFrames().size(), 2);

    // A disconnect ends it too.
    event(object(R"({"type":"accountStatus"})"));
    // An empty status takes internet mail away again, and the poll resumes after having been
    // ended.
    EXPECT_TRUE(session->isPollingAccountStatus());
    session->disconnect();
    EXPECT_FALSE(session->isPollingAccountStatus());
}

// The lines are compared whole, since contains() on a string list looks for an equal entry, not
// for a part of one. Changing the wording or the quoting of a log line breaks this test.
TEST_F(MailSessionTest, TheLogSaysWhatArrived)
{
    connectFully();
    event(object(R"({"type":"userList","users":["alice","bob","carol"]})"));
    event(object(R"({"type":"emailSettingsSaved"})"));
    event(object(R"({"type":"emailAccessRequestResult","success":false,"message":"Wait"})"));
    event(object(R"({"type":"emailSent","error":"Too big"})"));
    event(object(R"({"type":"importResult","count":50,"folder":"Work"})"));
    // The log is read once, after the last event, so the order of the lines is not checked.
    const QStringList log = mailLog();
    for (const char* line : {
             R"([MailSession] Received 3 users for autocomplete: ["alice", "bob", "carol"])",
             "[MailSession] Email settings saved",
             "[MailSession] Email access request result: success=false Wait",
             "[MailSession] Send failed: Too big",
             "[MailSession] Imported 50 into 'Work'",
             "[MailSession] handleEmailEvent type=userList",
         })
        EXPECT_TRUE(log.contains(line)) << line;
}

// Needs no running import: the event puts the import state back to idle in any case. It then asks
// the board for the folders, as an import may have added some.
TEST_F(MailSessionTest, ImportFinalizedEndsTheImportAndAsksForFolders)
{
    connectFully();
    event(object(R"({"type":"importFinalized"})"));
    EXPECT_FALSE(session->isImporting());
    EXPECT_EQ(session->importProgress(), "");
    EXPECT_FALSE(session->scanResult());
    EXPECT_EQ(transport->sentFrames(), (Frames { object(R"({"type":"folders"})") }));
    EXPECT_TRUE(mailLog().contains("[MailSession] Import finalized (FTS rebuilt, threads resolved)"));
}

// MARK: raw sources

const char* detailWithRaw(qint64 id, const char* body)
{
    // Static, so that the returned pointer outlives the call. The next call overwrites the text,
    // so pass the result to object() first. The body goes in unescaped: a quote or a backslash in
    // it would break the JSON.
    static std::string text;
    text = "{\"type\":\"emailDetail\",\"id\":" + std::to_string(id)
        + ",\"fromUsername\":\"bob\",\"toUsername\":\"alice\",\"subject\":\"s\",\"hasRawSource\":true,"
          "\"body\":\""
        + body + "\"}";
    return text.c_str();
}

// The smallest message the tests need: a few headers, the blank line that ends them and one plain
// text part. The CRLF line ends matter, since they are what mail uses.
QByteArray rawMessage(const char* text)
{
    return QByteArray("From: bob@x.org\r\nTo: alice@x.org\r\nSubject: s\r\nContent-Type: text/plain\r\n\r\n")
        + text + "\r\n";
}

// Raw bytes may be fetched for a message that isn't open. They must reach their waiter without
// touching the open message, and must not later pass for that message's bytes.
TEST_F(MailSessionTest, AnotherMessagesBytesNeverReachTheOpenOne)
{
    connectFully();
    event(object(detailWithRaw(2, "B short")));
    // A is dragged out while B is open.
    std::optional<QByteArray> dragged;
    session->fetchRawSource(1, [&](std::optional<QByteArray> bytes) { dragged = bytes; });
    // The event names the message and the binary frame right after it brings the bytes. Both come
    // in one delivery, so the session has to keep the id from one frame to the next.
    transport->deliver(ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":1})"))
        + binaryFrame(rawMessage("Text of A")));
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(dragged->contains("Text of A"));
    // Message 1 isn't the open one, so its bytes go to the callback alone and no parsing into the
    // open message is started.
    EXPECT_FALSE(session->isEnriching());
    EXPECT_EQ(session->selectedEmail()->body, "B short");
    // The bytes kept in memory are A's and are labelled with A's id. That label is what the next
    // fetch must compare before it answers from memory.
    EXPECT_EQ(session->rawSourceId(), 1);

    // Save Message of B asks the board rather than answering with A's bytes.
    transport->forgetSent();
    std::optional<QByteArray> saved;
    session->fetchRawSource(2, [&](std::optional<QByteArray> bytes) { saved = bytes; });
    // The callback must not have run yet: the bytes in memory belong to 1, and 2 was asked for.
    EXPECT_FALSE(saved);
    EXPECT_EQ(transport->sentFrames(), (Frames { object(R"({"type":"readRaw","id":2})") }));
    transport->deliver(ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":2})"))
        + binaryFrame(rawMessage("The whole text of B")));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("The whole text of B"));
    // The callback gets the raw bytes at once, but the parsing runs on a worker, so the new body
    // can be checked only after the wait.
    ASSERT_TRUE(waitFor([&] { return !session->isEnriching(); }));
    EXPECT_TRUE(session->selectedEmail()->body.contains("The whole text of B"));

    // Now B's own bytes are in memory.
    transport->forgetSent();
    std::optional<QByteArray> again;
    session->fetchRawSource(2, [&](std::optional<QByteArray> bytes) { again = bytes; });
    // A fetch that matches the kept id is answered inside the call, with no delivery in between,
    // and sends nothing to the board.
    EXPECT_EQ(again, saved);
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

// A parse result belongs to the message that was open when it started. If it were applied without
// comparing ids, the text of B would appear in message 3.
TEST_F(MailSessionTest, AnEnrichmentThatFinishesLateIsDropped)
{
    connectFully();
    event(object(detailWithRaw(2, "B short")));
    transport->deliver(ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":2})"))
        + binaryFrame(rawMessage("Text of B")));
    // Another message opens before the worker is done (its result is applied only on the main thread).
    event(object(detailWithRaw(3, "C")));
    // The flag has to fall even though the result is thrown away; otherwise the session would look
    // busy for good.
    ASSERT_TRUE(waitFor([&] { return !session->isEnriching(); }));
    EXPECT_EQ(session->selectedEmail()->id, 3);
    EXPECT_EQ(session->selectedEmail()->body, "C");
}

// The parsed message takes the place of the board's short version: body, pictures and attachments
// all come from the raw bytes.
TEST_F(MailSessionTest, EnrichmentTakesTheBodiesPicturesAndAttachmentsOfTheRawMessage)
{
    connectFully();
    event(object(R"({"type":"emailDetail","id":4,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "hasRawSource":true,"body":"short","attachments":[{"filename":"old.txt"}]})"));
    // An HTML part that refers to cid:pic, the picture with that Content-ID, and a PDF marked as
    // an attachment. The picture's data is already base64 here, which makes it easy to find again
    // in the result.
    const QByteArray raw
        = "From: bob@x.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n"
          "--B\r\nContent-Type: text/html\r\n\r\n<p><img src=\"cid:pic\"></p>\r\n"
          "--B\r\nContent-Type: image/png\r\nContent-ID: <pic>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
          "iVBORw0K\r\n"
          "--B\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
          "Content-Disposition: attachment; filename=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
          "JVBERg==\r\n--B--\r\n";
    transport->deliver(
        ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":4})")) + binaryFrame(raw));
    ASSERT_TRUE(waitFor([&] { return !session->isEnriching(); }));
    const ClientEmailDetail& open = *session->selectedEmail();
    ASSERT_TRUE(open.htmlBody);
    // The Content-ID is written <pic> and the reference cid:pic, so the angle brackets must come
    // off before the two are matched.
    EXPECT_TRUE(open.htmlBody->contains("src=\"data:image/png;base64,iVBORw0K\""))
        << open.htmlBody->toStdString();
    // One attachment is left: old.txt is not in the raw message and goes, and the picture used in
    // the HTML is not counted as an attachment.
    ASSERT_EQ(open.attachments.size(), 1);
    EXPECT_EQ(open.attachments[0].filename, "a.pdf");
    EXPECT_EQ(open.attachments[0].mimeType, "application/pdf");
    // The board listed no a.pdf, so there is no address to take over.
    EXPECT_FALSE(open.attachments[0].url);
}

TEST_F(MailSessionTest, EnrichmentKeepsTheBoardsAddressOfAFileItAlsoListed)
{
    connectFully();
    event(object(R"({"type":"emailDetail","id":5,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "hasRawSource":true,"body":"short","attachments":[
            {"filename":"a.pdf","mimeType":"application/pdf","url":"https://bbs.example/f/1"},
            {"filename":"b.pdf","mimeType":"application/pdf","url":"https://bbs.example/f/2"}]})"));
    // Kept before the raw bytes arrive, because enrichment replaces the list. The same file must
    // come out with the same id, or code holding on to that id would lose it.
    const QUuid boardId = session->selectedEmail()->attachments[0].id;
    const QByteArray raw = "From: bob@x.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                           "--B\r\nContent-Type: text/plain\r\n\r\nthe whole text\r\n"
                           "--B\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                           "Content-Disposition: attachment; filename=\"a.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
                           "--B\r\nContent-Type: application/zip; name=\"c.zip\"\r\n"
                           "Content-Disposition: attachment; filename=\"c.zip\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nUEs=\r\n--B--\r\n";
    transport->deliver(
        ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":5})")) + binaryFrame(raw));
    ASSERT_TRUE(waitFor([&] { return !session->isEnriching(); }));
    const ClientEmailDetail& open = *session->selectedEmail();
    // The line break before the boundary belongs to the boundary in MIME, so the text ends without
    // it.
    EXPECT_EQ(open.body, "the whole text");
    // The raw message decides which files there are: a.pdf is in both lists and stays, b.pdf is
    // known to the board alone and goes, c.zip is new. That makes two.
    ASSERT_EQ(open.attachments.size(), 2);
    EXPECT_EQ(open.attachments[0].filename, "a.pdf");
    EXPECT_EQ(open.attachments[0].url, QUrl("https://bbs.example/f/1"));
    EXPECT_EQ(open.attachments[0].id, boardId);
    // A file only the raw bytes know has nowhere to come from.
    EXPECT_EQ(open.attachments[1].filename, "c.zip");
    EXPECT_FALSE(open.attachments[1].url);
}

// The board lists names as the header wrote them; the parser decodes them; they are still the same file.
TEST_F(MailSessionTest, EnrichmentMatchesEncodedNamesDecoded)
{
    connectFully();
    event(object(R"({"type":"emailDetail","id":6,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "hasRawSource":true,"body":"short","attachments":[
            {"filename":"UTF-8''R%C3%A9sum%C3%A9.pdf","mimeType":"application/pdf","url":"https://bbs.example/f/1"},
            {"filename":"=?UTF-8?Q?caf=C3=A9.zip?=","mimeType":"application/zip","url":"https://bbs.example/f/2"}]})"));
    // The first name is split in two: R%C3%A9 and sum%C3%A9.pdf are joined and then
    // percent-decoded to Résumé.pdf. The second is an encoded word in which =C3=A9 stands for é,
    // giving café.zip.
    const QByteArray raw = "From: bob@x.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                           "--B\r\nContent-Type: text/plain\r\n\r\nthe whole text\r\n"
                           "--B\r\nContent-Type: application/pdf\r\n"
                           "Content-Disposition: attachment;\r\n filename*0*=UTF-8''R%C3%A9;\r\n"
                           " filename*1*=sum%C3%A9.pdf\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
                           "--B\r\nContent-Type: application/zip\r\n"
                           "Content-Disposition: attachment; filename=\"=?UTF-8?Q?caf=C3=A9.zip?=\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nUEs=\r\n--B--\r\n";
    transport->deliver(
        ScriptedTransport::jsonFrame(object(R"({"type":"rawSource","id":6})")) + binaryFrame(raw));
    ASSERT_TRUE(waitFor([&] { return !session->isEnriching(); }));
    const ClientEmailDetail& open = *session->selectedEmail();
    EXPECT_EQ(open.body, "the whole text");
    ASSERT_EQ(open.attachments.size(), 2);
    // The published name is the decoded one. The address beside it proves the match, since it can
    // come only from the board's entry, whose name was still encoded.
    EXPECT_EQ(open.attachments[0].filename, u"R\u00E9sum\u00E9.pdf");
    EXPECT_EQ(open.attachments[0].url, QUrl("https://bbs.example/f/1"));
    EXPECT_EQ(open.attachments[1].filename, u"caf\u00E9.zip");
    EXPECT_EQ(open.attachments[1].url, QUrl("https://bbs.example/f/2"));
}

// Two callers wait for the same id. One error answers both with nullopt, in the order they asked,
// and they are then forgotten, so the repeated error adds no answers.
TEST_F(MailSessionTest, ARawSourceErrorAnswersEveryWaiterOfThatIdOnce)
{
    connectFully();
    QStringList answers;
    // The name is captured by value because it changes with each turn of the loop, while the
    // answers are captured by reference and outlive the callbacks' use here.
    for (const char* who : { "first", "second" })
        session->fetchRawSource(8, [&answers, who](std::optional<QByteArray> bytes) {
            answers.append(QString(who) + (bytes ? "=bytes" : "=none"));
        });
    event(object(R"({"type":"rawSource","id":8,"error":"gone"})"));
    event(object(R"({"type":"rawSource","id":8,"error":"gone"})"));
    EXPECT_EQ(answers, (QStringList { "first=none", "second=none" }));
    EXPECT_FALSE(session->isLoadingRawSource());
    EXPECT_TRUE(mailLog().contains("[MailSession] Raw source error: gone"));
}

// MARK: inline pictures

TEST_F(MailSessionTest, InlinePicturesReplaceOnlyTheirOwnReferences)
{
    connectFully();
    // Holds the forms a reference can take: in double and single quotes, in a style, as bare text,
    // as the start of a longer id, and with no id at all. The second type carries a quote that
    // would break out of the src attribute.
    event(object(R"({"type":"emailDetail","id":4,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "htmlBody":"<img src=\"cid:img1\"><img src='cid:img10'><i style=\"background:url(cid:img1)\"></i>cid:img1 cid:img1x cid:",
        "inlineImages":[{"cid":"img1","mimeType":"image/png"},{"cid":"img10","mimeType":"image/gif\" onerror=\"x"},
                        {"cid":"","mimeType":"image/png"}]})"));
    // Packets are matched to pictures by order of announcement: P1 goes to img1, G10 to img10.
    transport->deliver(binaryFrame("P1") + binaryFrame("G10"));
    EXPECT_EQ(session->receivedInlineImages().size(), 2);
    // The third picture has an empty cid but still takes a packet. Dropping it from the queue
    // would have ended the collection one packet early. With it the set is complete, the
    // references are replaced, and both collections are emptied.
    transport->deliver(binaryFrame("EMPTY"));
    EXPECT_TRUE(session->pendingInlineImages().isEmpty());
    EXPECT_TRUE(session->receivedInlineImages().isEmpty());
    const QString png = "data:image/png;base64," + QString::fromLatin1(QByteArray("P1").toBase64());
    // A type that isn't well formed is replaced by application/octet-stream rather than copied
    // into the HTML.
    const QString other
        = "data:application/octet-stream;base64," + QString::fromLatin1(QByteArray("G10").toBase64());
    // Replacing "cid:img1" as plain text would also hit img10 and img1x and leave a stray "0" or
    // "x" behind, so the id must end where the reference ends. The bare "cid:" stays despite the
    // picture with the empty id.
    EXPECT_EQ(*session->selectedEmail()->htmlBody,
        "<img src=\"" + png + "\"><img src='" + other + "'><i style=\"background:url(" + png + ")\"></i>"
            + png + " cid:img1x cid:");
    // All announced pictures came: a fourth packet has nothing to belong to.
    transport->deliver(binaryFrame("late"));
    EXPECT_TRUE(mailLog().contains("[MailSession] Unexpected binary packet (no pending images)"));
}

// The budget is on the sum of the pictures of one message. A picture that doesn't fit is left out,
// but later and smaller ones still get their chance.
TEST_F(MailSessionTest, InlinePicturesStopAtTheBudgetButKeepTheirPlaces)
{
    connectFully();
    event(object(R"({"type":"emailDetail","id":4,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "htmlBody":"<img src=\"cid:a\"><img src=\"cid:b\"><img src=\"cid:c\">",
        "inlineImages":[{"cid":"a","mimeType":"image/png"},{"cid":"b","mimeType":"image/png"},
                        {"cid":"c","mimeType":"image/png"}]})"));
    // One such picture fits in 64 MiB; two make 80 MiB and don't.
    const QByteArray big(40 * 1024 * 1024, 'x');
    transport->deliver(binaryFrame(big));
    transport->deliver(binaryFrame(big)); // would pass 64 MiB: left out
    transport->deliver(binaryFrame("small"));
    const QString& html = *session->selectedEmail()->htmlBody;
    // The reference to the picture left out stays as the message had it.
    EXPECT_TRUE(html.contains("<img src=\"cid:b\">"));
    // The small packet lands on c and not on b: the one left out has used up its place in the
    // queue, so the order still holds. 40 MiB and 5 bytes are within the budget.
    EXPECT_TRUE(html.endsWith(
        "<img src=\"data:image/png;base64," + QString::fromLatin1(QByteArray("small").toBase64()) + "\">"));
    EXPECT_FALSE(html.contains("cid:a"));
    EXPECT_TRUE(mailLog().contains("[MailSession] Inline image over the 64 MiB budget left out: b"));
}

// The collection belongs to the open message. Here one of two pictures has come when another
// message opens, and the rest must not be carried over to it.
TEST_F(MailSessionTest, ANewDetailResetsThePictureCollection)
{
    connectFully();
    event(object(R"({"type":"emailDetail","id":4,"fromUsername":"bob","toUsername":"alice","subject":"s",
        "htmlBody":"x","inlineImages":[{"cid":"a","mimeType":"image/png"},{"cid":"b","mimeType":"image/png"}]})"));
    transport->deliver(binaryFrame("A"));
    event(object(detail2));
    EXPECT_TRUE(session->pendingInlineImages().isEmpty());
    EXPECT_TRUE(session->receivedInlineImages().isEmpty());
    transport->deliver(binaryFrame("B"));
    // The packet for b arrives after the switch and is logged and dropped; it is not kept for the
    // new message.
    EXPECT_TRUE(mailLog().contains("[MailSession] Unexpected binary packet (no pending images)"));
    EXPECT_EQ(session->selectedEmail()->body, "hello");
}

// A signal must be sent once when its value changes and not when the same value comes again, so
// that a repeated event causes no needless updates.
TEST_F(MailSessionTest, EveryPublishedChangeIsSignalled)
{
    connectFully();
    struct Case {
        const char* event;
        void (MailSession::*signal)();
    };
    // The rows share one session, so each starts from what the rows before it left. A new row must
    // bring a value that differs from that state, or its first event will count as no change.
    const Case cases[] = {
        { R"({"type":"emailList","totalCount":4})", &MailSession::totalEmailCountChanged },
        { R"({"type":"accountStatus","hasInternetEmail":true})", &MailSession::hasInternetEmailChanged },
        { R"({"type":"accountStatus","emailAccessRequested":true})",
            &MailSession::emailAccessRequestPendingChanged },
        { R"({"type":"accountStatus","canRequestAccess":true})", &MailSession::canRequestAccessChanged },
        { R"({"type":"userList","users":["x"]})", &MailSession::knownUsersChanged },
        { R"({"type":"emailSent"})", &MailSession::lastSendErrorChanged },
        { R"({"type":"emailSent","emailAccessDenied":true})", &MailSession::emailAccessDeniedChanged },
        { R"({"type":"emailSent","canRequestAccess":true})", &MailSession::canRequestEmailAccessChanged },
        { R"({"type":"emailSent","alreadyRequested":true})",
            &MailSession::emailAccessAlreadyRequestedChanged },
        { R"({"type":"emailSettings","forwardTo":"x"})", &MailSession::emailSettingsChanged },
        { R"({"type":"mailUsage","messages":1})", &MailSession::mailUsageChanged },
        { R"({"type":"importResult","error":"full"})", &MailSession::importStoppedMessageChanged },
        { R"({"type":"unreadCount","count":30})", &MailSession::unreadEmailCountChanged },
    };
    for (const Case& c : cases) {
        int emitted = 0;
        // Connected just before the event, so that signals from connecting or from earlier rows
        // are not counted.
        const QMetaObject::Connection counting
            = QObject::connect(session.get(), c.signal, [&emitted] { ++emitted; });
        event(object(c.event));
        EXPECT_EQ(emitted, 1) << c.event;
        event(object(c.event));
        EXPECT_EQ(emitted, 1) << c.event << " (again: no change)";
        // The lambda refers to this turn's counter. Left connected, it would write to a dead
        // variable when a later row raises the same signal.
        QObject::disconnect(counting);
    }
}

} // namespace
