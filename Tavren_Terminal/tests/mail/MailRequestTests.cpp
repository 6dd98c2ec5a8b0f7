// The mail requests: the exact frames, their local effects, and the two operations that wait for an
// answer (raw sources and upload tokens).

#include "MailSessionFixture.h"

#include "chat/ChatSession.h" // ReportTarget

using namespace tavren;
using namespace tavren::test;

namespace {

using Frames = QList<QJsonObject>;

// Parses the JSON text of an expected frame or of a board event. Tests compare parsed objects, so
// key order and white space in the text do not matter, while a missing or extra key does. Text
// that is not valid JSON gives an empty object, so a typing error in a table shows up as a
// mismatch instead of passing.
QJsonObject requestObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds a list row whose subject follows from its id: listEntry(30) has the subject "S30".
ClientEmail listEntry(qint64 id)
{
    ClientEmail email;
    email.id = id;
    email.fromUsername = "bob";
    email.toUsername = "alice";
    email.subject = "S" + QString::number(id);
    return email;
}

// Takes the sender as a parameter because the blocking test depends on its exact letter case.
ClientEmailDetail openMessage(qint64 id, const QString& from)
{
    ClientEmailDetail detail;
    detail.id = id;
    detail.fromUsername = from;
    detail.toUsername = "alice";
    return detail;
}

// One session runs through the whole table, so folder and selection state carries over from case
// to case, and a new entry must not rely on a fresh session.
TEST_F(MailSessionTest, EveryRequestSendsItsFrame)
{
    enterPacketMode();
    struct Case {
        const char* name;
        std::function<void(MailSession&)> call;
        // A list, because one call may send several frames and their order counts: loading the
        // settings sends getEmailSettings and then mailUsage.
        Frames frames;
    };
    // The thread id 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. If
    // it passed through a double on its way to the frame it would become 9007199254740992 and the
    // case would fail.
    const Case cases[] = {
        { "inbox", [](MailSession& s) { s.loadInbox(); },
            { requestObject(R"({"type":"inbox","threaded":false})") } },
        { "sent", [](MailSession& s) { s.loadSent(); },
            { requestObject(R"({"type":"sent","threaded":false})") } },
        { "trash", [](MailSession& s) { s.loadTrash(); },
            { requestObject(R"({"type":"trash","threaded":false})") } },
        { "junk", [](MailSession& s) { s.loadJunk(); },
            { requestObject(R"({"type":"junk","threaded":false})") } },
        { "folder", [](MailSession& s) { s.loadFolder("Work"); },
            { requestObject(R"({"type":"folder","name":"Work","threaded":false})") } },
        { "thread", [](MailSession& s) { s.loadThread(9007199254740993); },
            { requestObject(R"({"type":"thread","threadId":9007199254740993})") } },
        { "read", [](MailSession& s) { s.markRead(5); }, { requestObject(R"({"type":"read","id":5})") } },
        { "markUnread", [](MailSession& s) { s.markUnread(5, true); },
            { requestObject(R"({"type":"markUnread","id":5,"unread":true})") } },
        { "delete", [](MailSession& s) { s.deleteEmail(6); },
            { requestObject(R"({"type":"delete","id":6})") } },
        { "move", [](MailSession& s) { s.moveEmail(6, "Work"); },
            { requestObject(R"({"type":"move","id":6,"folder":"Work"})") } },
        { "deleteFolder", [](MailSession& s) { s.deleteFolder("Old"); },
            { requestObject(R"({"type":"deleteFolder","name":"Old"})") } },
        { "emptyTrash", [](MailSession& s) { s.emptyTrash(); },
            { requestObject(R"({"type":"emptyTrash"})") } },
        { "search", [](MailSession& s) { s.search("from:bob has:attachment"); },
            { requestObject(R"({"type":"search","query":"from:bob has:attachment"})") } },
        { "requestEmailAccess", [](MailSession& s) { s.requestEmailAccess(); },
            { requestObject(R"({"type":"requestEmailAccess"})") } },
        { "settings", [](MailSession& s) { s.loadEmailSettings(); },
            { requestObject(R"({"type":"getEmailSettings"})"), requestObject(R"({"type":"mailUsage"})") } },
        { "saveSettings", [](MailSession& s) { s.saveEmailSettings("me@x.org", true); },
            { requestObject(R"({"type":"setEmailSettings","forwardTo":"me@x.org","forwardOnly":true})") } },
        { "report",
            [](MailSession& s) {
                // The target's kind "dm" does not reach the frame, which says "mail", and the
                // number 42 goes out as the text "42".
                s.report(ReportTarget { "dm", 42 }, "spam", "again");
            },
            { requestObject(
                R"({"type":"report","kind":"mail","id":"42","reason":"spam","note":"again"})") } },
        { "block", [](MailSession& s) { s.setBlocked("mallory", true); },
            { requestObject(R"({"type":"block","user":"mallory"})") } },
        { "unblock", [](MailSession& s) { s.setBlocked("mallory", false); },
            { requestObject(R"({"type":"unblock","user":"mallory"})") } },
        { "deleteComposeAttachment", [](MailSession& s) { s.deleteComposeAttachment(12); },
            { requestObject(R"({"type":"deleteComposeAttachment","fileEntryId":12})") } },
        { "userList", [](MailSession& s) { s.requestUserList(); },
            { requestObject(R"({"type":"userList"})") } },
        { "command", [](MailSession& s) { s.sendCommand("folders"); },
            { requestObject(R"({"type":"folders"})") } },
        { "readRaw", [](MailSession& s) { s.showRawSource(3); },
            { requestObject(R"({"type":"readRaw","id":3})") } },
        { "sendPlain", [](MailSession& s) { s.sendEmail("bob", "Hi", "Hello"); },
            { requestObject(R"({"type":"send","to":"bob","subject":"Hi","body":"Hello"})") } },
        { "sendFull",
            [](MailSession& s) {
                // The optional arguments appear as htmlBody, inReplyTo and attachmentIds. The
                // "sendPlain" case above leaves them out and expects the keys to be absent, not
                // null or empty.
                s.sendEmail("bob@x.org", "Re: Hi", "Hello", "<p>Hello</p>", 77, { 1, 2 });
            },
            { requestObject(R"({"type":"send","to":"bob@x.org","subject":"Re: Hi","body":"Hello",
                         "htmlBody":"<p>Hello</p>","inReplyTo":77,"attachmentIds":[1,2]})") } },
    };
    for (const Case& c : cases) {
        // Drops the frames of the case before, since the comparison below covers the whole list
        // and would also catch a stray extra frame.
        transport->forgetSent();
        c.call(*session);
        EXPECT_EQ(transport->sentFrames(), c.frames) << c.name;
    }
    // Wire form, not only the parsed one: the report's id is text, the thread id exact.
    transport->forgetSent();
    session->report(ReportTarget { "chat", 42 }, "r", "n");
    EXPECT_TRUE(transport->sent.contains("\"id\":\"42\""));
}

// Follows the setting from the stored default into the folder requests and then into a new
// session.
TEST_F(MailSessionTest, OrganisationByConversationIsStoredAndAskedFor)
{
    enterPacketMode();
    session->setThreaded(true);
    EXPECT_TRUE(defaults.boolValue("mailOrganizeByConversation"));
    session->loadFolder("Work");
    session->reloadCurrentFolder();
    // Exactly two frames, one from loadFolder and one from the reload, so setThreaded itself sent
    // nothing here. The reload repeats both the folder name and the threaded flag.
    EXPECT_EQ(transport->sentFrames(),
        (Frames { requestObject(R"({"type":"folder","name":"Work","threaded":true})"),
            requestObject(R"({"type":"folder","name":"Work","threaded":true})") }));
    // The new session shares only the fixture's Defaults with the old one, so the flag can only
    // come from the stored value, and it must be there before any connection.
    makeSession();
    EXPECT_TRUE(session->isThreaded());
}

TEST_F(MailSessionTest, ReloadAsksForTheShownViewButNeverRepeatsASearch)
{
    enterPacketMode();
    session->loadTrash();
    // The search replaces the trash as the shown view. The reload below therefore sends nothing at
    // all, and does not fall back to the trash listing opened before it.
    session->search("x");
    transport->forgetSent();
    session->reloadCurrentFolder();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    // Opening a real view after the search makes reloading work again.
    session->loadJunk();
    transport->forgetSent();
    session->reloadCurrentFolder();
    EXPECT_EQ(transport->sentFrames(), (Frames { requestObject(R"({"type":"junk","threaded":false})") }));
}

TEST_F(MailSessionTest, OutsidePacketModeNothingIsSentButTheLocalEffectsStay)
{
    // The transport is up but the marker has not arrived, so the session is connected without
    // being in packet mode.
    session->connect();
    transport->comeUp();
    session->loadFolder("Work");
    EXPECT_EQ(session->emailFolder(), "Work");
    session->search("bob");
    EXPECT_EQ(session->emailFolder(), "search");
    session->deleteFolder("Old");
    EXPECT_TRUE(session->deletingFolders().contains("Old"));
    session->loadThread(4);
    EXPECT_EQ(session->selectedThreadId(), 4);
    // No request goes out, so no answer could ever end the loading state. The call must therefore
    // leave neither the loading flag nor a pending id behind.
    session->showRawSource(3);
    EXPECT_FALSE(session->isLoadingRawSource());
    EXPECT_FALSE(session->pendingRawSourceId());
    session->sendEmail("bob", "s", "b");
    EXPECT_TRUE(transport->sent.isEmpty());
    // Nothing was queued: packet mode sends only what is asked from then on.
    transport->deliver(mailMarker);
    EXPECT_TRUE(transport->sent.isEmpty());
}

TEST_F(MailSessionTest, LoadMoreNamesTheLastEntryInTheBoardsOrder)
{
    enterPacketMode();
    // With an empty list there is no last entry to name, so no frame is sent.
    session->loadMore();
    EXPECT_TRUE(transport->sent.isEmpty());
    // The ids are out of numeric order on purpose. The request must name 20, the last entry as
    // listed; taking the smallest id would give 10.
    session->setEmailList({ listEntry(30), listEntry(10), listEntry(20) });
    session->loadMore();
    EXPECT_EQ(transport->sentFrames(), (Frames { requestObject(R"({"type":"loadMore","beforeId":20})") }));
}

TEST_F(MailSessionTest, CreateFolderTrimsRefusesViewNamesAndSortsIgnoringCase)
{
    enterPacketMode();
    session->setCustomFolders({ { "Alpha", 3 }, { "Zulu", 1 } });
    // Trimming comes before the checks: this becomes "Inbox", which is refused as the name of a
    // built-in view, and the blank name below becomes empty and is refused too. Neither changes
    // the list or sends a frame.
    session->createFolder("  Inbox \n");
    session->createFolder("   ");
    EXPECT_EQ(session->customFolders().size(), 2);
    EXPECT_TRUE(transport->sent.isEmpty());

    // The trimmed name is added with a count of 0 and opened at once. It lands between "Alpha" and
    // "Zulu"; a plain character comparison would put it last, because lower-case letters sort
    // after upper-case ones.
    session->createFolder(" mike ");
    EXPECT_EQ(session->customFolders(), (QList<MailFolder> { { "Alpha", 3 }, { "mike", 0 }, { "Zulu", 1 } }));
    EXPECT_EQ(session->emailFolder(), "mike");
    session->createFolder("Zulu"); // exists: only opened
    session->createFolder("zulu"); // another letter case is another folder
    // Sorting ignores case but the test for an existing name does not, so "Zulu" and "zulu" stand
    // side by side as two folders.
    EXPECT_EQ(session->customFolders(),
        (QList<MailFolder> { { "Alpha", 3 }, { "mike", 0 }, { "Zulu", 1 }, { "zulu", 0 } }));
    // No frame creates a folder. Each of the three accepted calls sends only the ordinary request
    // that opens the folder, including the one for "Zulu", which existed already.
    EXPECT_EQ(transport->sentFrames(),
        (Frames { requestObject(R"({"type":"folder","name":"mike","threaded":false})"),
            requestObject(R"({"type":"folder","name":"Zulu","threaded":false})"),
            requestObject(R"({"type":"folder","name":"zulu","threaded":false})") }));
}

// Needs no connection, since the list is built from the login name and the account settings held
// locally.
TEST_F(MailSessionTest, OwnAddressesAddWhatTheAccountKnows)
{
    EXPECT_EQ(session->ownAddresses(), (QStringList { "alice" }));
    session->setEmailSettingsAddress("alice@mail.example", "");
    EXPECT_EQ(session->ownAddresses(), (QStringList { "alice", "alice@mail.example" }));
    session->setEmailSettingsAddress("", "bbs.example");
    EXPECT_EQ(session->ownAddresses(), (QStringList { "alice", "alice@bbs.example" }));
}

TEST_F(MailSessionTest, BlockingTheOpenMessagesSenderClosesItIgnoringCase)
{
    enterPacketMode();
    session->setSelectedEmail(openMessage(5, "Mallory"));
    // Two calls that must leave the message open come first: unblocking its own sender, and
    // blocking somebody else. Only blocking "MALLORY", which equals "Mallory" apart from case,
    // closes it and empties the thread.
    session->setBlocked("mallory", false);
    EXPECT_TRUE(session->selectedEmail());
    session->setBlocked("bob", true);
    EXPECT_TRUE(session->selectedEmail());
    session->setBlocked("MALLORY", true);
    EXPECT_FALSE(session->selectedEmail());
    EXPECT_TRUE(session->threadEmails().isEmpty());
}

TEST_F(MailSessionTest, RawSourceForTheOpenMessageIsServedFromWhatArrived)
{
    enterPacketMode();
    session->setSelectedEmail(openMessage(7, "bob"));
    session->showRawSource(7);
    EXPECT_TRUE(session->isLoadingRawSource());
    // The answer comes in two parts: this event names the message, and the binary frame of type 2
    // after it carries the bytes. The order matters, as the binary frame has no id of its own
    // here.
    event({ { "type", "rawSource" }, { "id", 7 } });
    transport->deliver(ScriptedTransport::frame(2, "From: bob\r\n\r\nHi"));
    EXPECT_EQ(session->rawSourceData(), QByteArray("From: bob\r\n\r\nHi"));
    EXPECT_FALSE(session->isLoadingRawSource());
    transport->forgetSent();

    std::optional<QByteArray> got;
    // Nothing is delivered after this call, so the completion must run inside it, using the bytes
    // kept from showRawSource. That is why no second readRaw frame is expected.
    session->fetchRawSource(7, [&](std::optional<QByteArray> bytes) { got = bytes; });
    EXPECT_EQ(got, QByteArray("From: bob\r\n\r\nHi"));
    EXPECT_TRUE(transport->sent.isEmpty());
}

TEST_F(MailSessionTest, RawSourceCompletionsWaitingForOneMessageAllGetItsBytesOrNone)
{
    enterPacketMode();
    QStringList got;
    // Makes a completion that notes who was called and with what, such as "a=raw8" or "c=none", so
    // that one list shows the order, the content and any double call.
    auto record = [&](const char* who) {
        return [&got, who](std::optional<QByteArray> bytes) {
            got.append(QString(who) + "=" + (bytes ? QString::fromUtf8(*bytes) : "none"));
        };
    };
    // Requests for the same message are not merged: each fetch sends its own frame, although "a"
    // and "b" wait for the same id.
    session->fetchRawSource(8, record("a"));
    session->fetchRawSource(8, record("b"));
    session->fetchRawSource(9, record("c"));
    EXPECT_EQ(transport->sentFrames(),
        (Frames { requestObject(R"({"type":"readRaw","id":8})"),
            requestObject(R"({"type":"readRaw","id":8})"), requestObject(R"({"type":"readRaw","id":9})") }));
    EXPECT_FALSE(session->pendingRawSourceId()); // the board's event arms the binary packet

    // One answer for id 8 completes both of its waiters in the order they asked, and leaves "c",
    // which waits for id 9, untouched.
    event({ { "type", "rawSource" }, { "id", 8 } });
    transport->deliver(ScriptedTransport::frame(2, "raw8"));
    EXPECT_EQ(got, (QStringList { "a=raw8", "b=raw8" }));
    // An event with an error has no binary frame after it, so the event alone must end the wait
    // with none.
    event({ { "type", "rawSource" }, { "id", 9 }, { "error", "Message not found" } });
    EXPECT_EQ(got, (QStringList { "a=raw8", "b=raw8", "c=none" }));
    EXPECT_TRUE(mailLog().contains("[MailSession] Raw source error: Message not found"));
}

TEST_F(MailSessionTest, UploadTokenResumesWithTheBoardsAddress)
{
    enterPacketMode();
    struct Case {
        QJsonObject event;
        // Null means that the address must be refused and the completion called with no token.
        const char* url;
    };
    // An address made from a bare path uses https, the board's host and port 2302, unless the
    // event names a port, as T2 does with 8443. The fixture's board port, 2323, is not used. A
    // full URL keeps its own scheme and port: T6 stays http on port 9 and only its loopback host
    // is exchanged, while T7 has no port and gets none.
    const Case cases[] = {
        { requestObject(R"({"type":"uploadToken","token":"T1","path":"/upload/abc"})"),
            "https://bbs.example:2302/upload/abc" },
        { requestObject(R"({"type":"uploadToken","token":"T2","path":"/u","port":8443})"),
            "https://bbs.example:8443/u" },
        { requestObject(R"({"type":"uploadToken","token":"T3","path":"https://files.example/u"})"),
            "https://files.example/u" },
        { requestObject(R"({"type":"uploadToken","token":"T4","url":"http://files.example/v"})"),
            "http://files.example/v" },
        { requestObject(R"({"type":"uploadToken","token":"T5"})"), "https://bbs.example:2302" },
        // Loopback hosts are the board's; other schemes end the wait with no token.
        { requestObject(R"({"type":"uploadToken","token":"T6","path":"http://127.0.0.1:9/u"})"),
            "http://bbs.example:9/u" },
        { requestObject(R"({"type":"uploadToken","token":"T7","path":"https://[::1]/u"})"),
            "https://bbs.example/u" },
        { requestObject(R"({"type":"uploadToken","token":"T8","path":"httpx://files.example/u"})"), nullptr },
        { requestObject(R"({"type":"uploadToken","token":"Tb","path":"mailto:x@files.example"})"), nullptr },
        // Text without a scheme is a path on the board, whatever it looks like.
        { requestObject(R"({"type":"uploadToken","token":"T9","path":"@files.example/u"})"),
            "https://bbs.example:2302/@files.example/u" },
        { requestObject(R"({"type":"uploadToken","token":"Ta","path":"upload/x"})"),
            "https://bbs.example:2302/upload/x" },
    };
    for (const Case& c : cases) {
        // Starts out holding a token, so finding it empty later proves that the completion passed
        // none, not that it never ran.
        std::optional<MailUploadToken> got { MailUploadToken {} };
        bool answered = false;
        transport->forgetSent();
        // The completion refers to variables of this round, so the wait has to be over before the
        // round ends.
        session->requestUploadToken([&](std::optional<MailUploadToken> token) {
            got = token;
            answered = true;
        });
        EXPECT_EQ(transport->sentFrames(), (Frames { requestObject(R"({"type":"uploadToken"})") }));
        event(c.event);
        ASSERT_TRUE(answered) << c.event.value("token").toString().toStdString();
        // A refused address must also clear the waiting state; otherwise the request would stay
        // open into the next case.
        if (!c.url) {
            EXPECT_FALSE(got) << got->url.toStdString();
            EXPECT_FALSE(session->isWaitingForUploadToken());
            continue;
        }
        ASSERT_TRUE(got) << c.url;
        EXPECT_EQ(got->url, c.url);
        EXPECT_EQ(got->token, c.event.value("token").toString());
        EXPECT_FALSE(session->isWaitingForUploadToken());
    }
    // The token itself never reaches the log.
    EXPECT_FALSE(logText().contains("T1"));

    // An address host goes in brackets.
    Favorite v6 = mailBoard();
    v6.host = "2001:db8::5";
    // This replaces both the session and the transport, so packet mode has to be entered again
    // before a token can be requested.
    makeSession(v6);
    enterPacketMode();
    std::optional<MailUploadToken> got;
    session->requestUploadToken([&](std::optional<MailUploadToken> token) { got = token; });
    event(requestObject(R"({"type":"uploadToken","token":"T","path":"/u"})"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->url, "https://[2001:db8::5]:2302/u");
}

TEST_F(MailSessionTest, UploadTokenWaitsEndWithNoneInsteadOfForEver)
{
    // Filled beforehand, so that the check below shows the completion ran at once with none when
    // there is no packet mode.
    std::optional<MailUploadToken> outside { MailUploadToken {} };
    session->requestUploadToken([&](std::optional<MailUploadToken> token) { outside = token; });
    EXPECT_FALSE(outside);
    EXPECT_TRUE(mailLog().contains("[MailSession] requestUploadToken: no packetClient"));

    enterPacketMode();
    QStringList got;
    auto record = [&](const char* who) {
        return [&got, who](std::optional<MailUploadToken> token) {
            got.append(QString(who) + "=" + (token ? token->token : "none"));
        };
    };
    // A second request: the older one gets none, the newer one the token.
    session->requestUploadToken(record("first"));
    // The older wait ends when the newer request is made, hence "first=none" stands ahead of
    // "second=T" in the list.
    session->requestUploadToken(record("second"));
    event(requestObject(R"({"type":"uploadToken","token":"T","path":"/u"})"));
    EXPECT_EQ(got, (QStringList { "first=none", "second=T" }));

    // No answer within 30 s.
    got.clear();
    session->requestUploadToken(record("slow"));
    // The clock moves only by hand, so the limit can be checked to the millisecond: still waiting
    // at 29999, ended at 30000.
    advance(29999ms);
    EXPECT_TRUE(got.isEmpty());
    advance(1ms);
    EXPECT_EQ(got, (QStringList { "slow=none" }));
    // An answer nobody waits for changes nothing.
    event(requestObject(R"({"type":"uploadToken","token":"late","path":"/u"})"));
    EXPECT_EQ(got.size(), 1);

    // The connection ends while waiting.
    session->requestUploadToken(record("lost"));
    // Losing the connection completes the wait immediately, without any step of the clock.
    transport->lose();
    EXPECT_EQ(got, (QStringList { "slow=none", "lost=none" }));
    // Goes well past the 30 s limit of the lost request. A timeout still armed would call its
    // completion a second time and make three entries.
    advance(1min);
    EXPECT_EQ(got.size(), 2);
}

} // namespace
