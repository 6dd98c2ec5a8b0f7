// The drafts: window titles, the send rule, the builders of answers and forwards, attachments and the body
// conversions between the two editors.

#include "mail/ComposeAttachment.h"
#include "mail/ComposeBuilders.h"
#include "mail/ComposeEmailState.h"
#include "mail/ComposeSendSequence.h"
#include "mail/ComposeText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// Builds the original message for the builders. The id shows up again as inReplyTo, and the fixed
// UTC date keeps the forward header the same in whatever zone the test runs. The outside addresses
// and the external mark are left for the tests to set.
ClientEmailDetail message(const QString& subject, const QString& body)
{
    ClientEmailDetail detail;
    detail.id = 77;
    detail.fromUsername = "bob";
    detail.toUsername = "alice";
    detail.subject = subject;
    detail.body = body;
    detail.date = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    return detail;
}

// An answer is titled Reply even when its subject starts with "Fwd:". Without inReplyTo, the
// subject must begin with exactly "Fwd:", so other letter cases or a leading space give New
// Message; the prefix alone is enough.
TEST(ComposeEmailState, TitleIsDecidedByTheAnswerFirstThenTheExactForwardPrefix)
{
    struct Case {
        std::optional<qint64> inReplyTo;
        const char* subject;
        const char* title;
    };
    const Case cases[] = {
        { 5, "Fwd: lunch", "Reply" },
        { std::nullopt, "Fwd: lunch", "Forward" },
        { std::nullopt, "Fwd:", "Forward" },
        { std::nullopt, "FWD: lunch", "New Message" },
        { std::nullopt, "fwd: lunch", "New Message" },
        { std::nullopt, " Fwd: lunch", "New Message" },
        { std::nullopt, "", "New Message" },
    };
    for (const Case& c : cases) {
        ComposeEmailState state = ComposeEmailState::blank();
        state.inReplyTo = c.inReplyTo;
        state.subject = c.subject;
        EXPECT_EQ(state.windowTitle(), c.title) << c.subject;
    }
}

// Both fields need a character other than a space or tab. Surrounding blanks do no harm: "  bob"
// with " hi\t" can be sent.
TEST(ComposeEmailState, SendNeedsToAndSubjectBeyondSpacesAndTabs)
{
    struct Case {
        const char* to;
        const char* subject;
        bool canSend;
    };
    const Case cases[] = {
        { "bob", "hi", true }, { "  bob", " hi\t", true }, { " \t ", "hi", false }, { "bob", "   ", false },
        { "", "hi", false }, { "\n", "hi", true }, // a line feed is not a blank
    };
    for (const Case& c : cases) {
        ComposeEmailState state = ComposeEmailState::blank();
        state.to = c.to;
        state.subject = c.subject;
        EXPECT_EQ(state.canSend(), c.canSend) << c.to << "|" << c.subject;
    }
}

TEST(ComposeEmailState, EveryDraftGetsAFreshIdAndNoAttachments)
{
    const ClientEmailDetail original = message("x", "y");
    const QList<ComposeEmailState> drafts { ComposeEmailState::blank(), ComposeEmailState::blank(),
        makeReply(original), makeReplyAll(original, {}), makeForward(original) };
    // A set drops duplicates, so five ids left from five drafts means that no two share one, even
    // among those built from the same original.
    QSet<QUuid> ids;
    for (const ComposeEmailState& draft : drafts) {
        EXPECT_FALSE(draft.id.isNull());
        EXPECT_TRUE(draft.attachments.isEmpty());
        EXPECT_TRUE(draft.bcc.isEmpty());
        ids.insert(draft.id);
    }
    EXPECT_EQ(ids.size(), drafts.size());
}

// Each builder looks only for its own prefix, spelled exactly and with no need for a space after
// it. "Re:Lunch" is therefore left alone by a reply, while "RE: Lunch" becomes "Re: RE: Lunch",
// and a forward of "Re: Lunch" becomes "Fwd: Re: Lunch".
TEST(ComposeBuilders, ReplyPrefixesTheSubjectOnceAndQuotesEveryLine)
{
    struct Case {
        const char* subject;
        const char* replySubject;
        const char* forwardSubject;
    };
    const Case cases[] = {
        { "Lunch", "Re: Lunch", "Fwd: Lunch" },
        { "Re: Lunch", "Re: Lunch", "Fwd: Re: Lunch" },
        { "Re:Lunch", "Re:Lunch", "Fwd: Re:Lunch" },
        { "RE: Lunch", "Re: RE: Lunch", "Fwd: RE: Lunch" },
        { "Fwd: Lunch", "Re: Fwd: Lunch", "Fwd: Lunch" },
        { "FW: Lunch", "Re: FW: Lunch", "Fwd: FW: Lunch" },
        { "", "Re: ", "Fwd: " },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeReply(message(c.subject, "")).subject, c.replySubject);
        EXPECT_EQ(makeForward(message(c.subject, "")).subject, c.forwardSubject);
    }

    struct Body {
        const char* body;
        const char* quoted;
    };
    // Two line feeds leave room for the answer above the quote. The body is split at line feeds
    // only, so a carriage return stays at the end of its line, and a final line feed yields one
    // more empty quoted line: "one\n" becomes "> one\n> ".
    const Body bodies[] = {
        { "", "\n\n> " },
        { "one", "\n\n> one" },
        { "one\n\nthree", "\n\n> one\n> \n> three" },
        { "one\n", "\n\n> one\n> " },
        { "one\r\ntwo\r\n", "\n\n> one\r\n> two\r\n> " },
    };
    for (const Body& b : bodies)
        EXPECT_EQ(makeReply(message("s", b.body)).body, b.quoted) << b.body;

    const ComposeEmailState reply = makeReply(message("s", "b"));
    EXPECT_EQ(reply.to, "bob");
    EXPECT_EQ(reply.inReplyTo, 77);
    EXPECT_TRUE(reply.cc.isEmpty());
}

// Having an outside address is not enough: until isExternal is set the reply goes to bob.
TEST(ComposeBuilders, ReplyGoesToTheOutsideSenderOnlyForInternetMail)
{
    ClientEmailDetail detail = message("s", "b");
    detail.externalFrom = "carol@example.org";
    EXPECT_EQ(makeReply(detail).to, "bob");
    detail.isExternal = true;
    EXPECT_EQ(makeReply(detail).to, "carol@example.org");
}

// The candidates for Cc are externalTo and then externalFrom, each taken as a whole field. One is
// left out when it is missing or empty, is one of the user's addresses, is already the To
// recipient or repeats an earlier candidate. Addresses are compared without regard to case.
TEST(ComposeBuilders, ReplyAllCopiesTheOtherPartiesButNeitherTheUserNorTheSender)
{
    struct Case {
        const char* name;
        bool external;
        std::optional<QString> from;
        std::optional<QString> to;
        const char* cc;
    };
    const QStringList own { "alice", "Alice@Example.org", "alice@board.example" };
    const Case cases[] = {
        { "board-internal", false, std::nullopt, std::nullopt, "" },
        { "to one of the user's addresses in another case", true, "carol@x.org", "ALICE@example.org", "" },
        { "outside sender is the sender", true, "carol@x.org", std::nullopt, "" },
        { "list address", true, "carol@x.org", "list@x.org", "list@x.org" },
        { "whole field is one candidate", true, "carol@x.org", "a@x.org, b@x.org", "a@x.org, b@x.org" },
        { "outside sender of board-internal mail", false, "dave@x.org", "list@x.org",
            "list@x.org, dave@x.org" },
        { "from equals to", false, "dave@x.org", "DAVE@x.org", "DAVE@x.org" },
        { "empty fields", true, "", "", "" },
    };
    for (const Case& c : cases) {
        ClientEmailDetail detail = message("s", "b");
        detail.isExternal = c.external;
        detail.externalFrom = c.from;
        detail.externalTo = c.to;
        const ComposeEmailState state = makeReplyAll(detail, own);
        EXPECT_EQ(state.cc, c.cc) << c.name;
        // Replying to all changes Cc only; To is the same as for a plain reply.
        EXPECT_EQ(state.to, makeReply(detail).to) << c.name;
        EXPECT_EQ(state.inReplyTo, 77) << c.name;
    }
}

// The original body follows the header block without quote marks, unlike in a reply. To and
// inReplyTo stay empty, so the draft needs a recipient before it can be sent and is not titled as
// an answer.
TEST(ComposeBuilders, ForwardCarriesTheHeaderAndTheUnquotedBodyWithoutRecipients)
{
    ClientEmailDetail detail = message("Lunch", "line one\nline two");
    const QString expectedHead
        = "\n\n---------- Forwarded message ----------\nFrom: bob\nDate: 2024-03-05 07:08:09 "
          "+0000\nSubject: Lunch\n\nline one\nline two";
    ComposeEmailState forward = makeForward(detail);
    EXPECT_EQ(forward.body, expectedHead);
    EXPECT_TRUE(forward.to.isEmpty());
    EXPECT_FALSE(forward.inReplyTo.has_value());

    // The origin names the outside sender whether or not the message is marked external; the date is in UTC.
    detail.externalFrom = "carol@x.org";
    // 09:08:09 at an offset of 7200 seconds, two hours, is 07:08:09 UTC, so the header shows the
    // same time as before.
    detail.date = QDateTime(QDate(2024, 3, 5), QTime(9, 8, 9), QTimeZone(7200));
    forward = makeForward(detail);
    EXPECT_TRUE(forward.body.contains("From: bob <carol@x.org>\nDate: 2024-03-05 07:08:09 +0000\n"));
}

TEST(ComposeAttachment, SymbolsAndSizeTexts)
{
    struct Symbol {
        const char* mime;
        const char* symbol;
    };
    // Pictures, video and sound are told by the front part of the type, and a few application
    // types by their full name. The match is case-sensitive, and what is not recognised gets the
    // plain document symbol.
    const Symbol symbols[] = {
        { "image/png", "photo" },
        { "video/mp4", "film" },
        { "audio/mpeg", "music.note" },
        { "application/pdf", "doc.richtext" },
        { "application/zip", "doc.zipper" },
        { "application/x-compress", "doc.zipper" },
        { "application/x-tar", "doc" },
        { "IMAGE/PNG", "doc" },
        { "application/octet-stream", "doc" },
    };
    for (const Symbol& s : symbols)
        EXPECT_EQ(ComposeAttachment::symbolName(s.mime), s.symbol) << s.mime;

    struct Size {
        qint64 bytes;
        const char* text;
    };
    // Kilobytes are rounded down: 2047 / 1024 gives 1, and 1048575 / 1024 gives 1023. From 1048576
    // bytes on the size is in megabytes with one decimal, so 26214400 reads 25.0 MB.
    const Size sizes[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 2047, "1 KB" },
        { 1048575, "1023 KB" },
        { 1048576, "1.0 MB" },
        { 26214400, "25.0 MB" },
        { -1, "" }, // no size, not a negative one
        { -2048, "" },
    };
    for (const Size& s : sizes)
        EXPECT_EQ(ComposeAttachment::sizeText(s.bytes), s.text) << s.bytes;
}

// The limit is 25 * 1024 * 1024 = 26214400 bytes, for a single file and again for the sum of the
// draft. Reaching it exactly is allowed; one byte more is refused.
TEST(ComposeAttachment, LimitsAreInclusivePerFileAndPerDraft)
{
    constexpr qint64 limit = 26214400;
    ComposeAttachment twenty;
    twenty.id = QUuid::createUuid();
    twenty.fileSize = 20 * 1024 * 1024;

    EXPECT_EQ(ComposeAttachment::limitError("a.bin", limit, {}), std::nullopt);
    EXPECT_EQ(ComposeAttachment::limitError("a.bin", limit + 1, {}), "a.bin exceeds 25 MB limit");
    // 20 MB is fine for one file, but with the 20 MB already there the total would be 40 MB.
    EXPECT_EQ(ComposeAttachment::limitError("b.bin", 20 * 1024 * 1024, { twenty }),
        "Total attachments exceed 25 MB limit");
    // The remaining 5 MB fill the draft exactly to the limit.
    EXPECT_EQ(ComposeAttachment::limitError("b.bin", limit - twenty.fileSize, { twenty }), std::nullopt);
    // The file's own limit is named first, even when the draft is already full.
    EXPECT_EQ(ComposeAttachment::limitError("c.bin", limit + 1, { twenty }), "c.bin exceeds 25 MB limit");
}

TEST(ComposeAttachment, OnlyRegularFilesJoinADraft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    // Closing writes out what is still buffered, so that the size read from disk is the full 3000
    // bytes.
    file.close();

    const auto added = ComposeAttachment::fromFile(path, {});
    ASSERT_TRUE(std::holds_alternative<ComposeAttachment>(added));
    const ComposeAttachment& attachment = std::get<ComposeAttachment>(added);
    EXPECT_EQ(attachment.filename, "notes.pdf");
    EXPECT_EQ(attachment.fileSize, 3000);
    // The content is nothing but the letter x, so the type is taken from the file's name.
    EXPECT_EQ(attachment.mimeType, "application/pdf");
    EXPECT_EQ(attachment.localPath, path);
    EXPECT_FALSE(attachment.fileEntryId.has_value());
    EXPECT_FALSE(attachment.isUploading);
    EXPECT_FALSE(attachment.id.isNull());

    // A directory and a missing file are refused without a sentence, which leaves a caller nothing
    // to show; a file over the limit gets one.
    for (const QString& refused : { dir.path(), dir.filePath("missing.txt") }) {
        const auto result = ComposeAttachment::fromFile(refused, {});
        ASSERT_TRUE(std::holds_alternative<ComposeAttachment::Refusal>(result)) << refused.toStdString();
        EXPECT_FALSE(std::get<ComposeAttachment::Refusal>(result).message.has_value());
    }
}

TEST(ComposeText, BodiesMoveBetweenThePlainAndTheRichEditor)
{
    EXPECT_EQ(ComposeText::plainToEditorHTML("a < b & c > d\nnext"), "a &lt; b &amp; c &gt; d<br>next");
    // The ampersand is escaped as well, so text that already looks like an entity is shown as it
    // was typed.
    EXPECT_EQ(ComposeText::plainToEditorHTML("&lt;"), "&amp;lt;");

    // The sources are tried in order: the HTML if there is any, then the editor's plain text, then
    // the body the draft had before. The end of the paragraph turns into two line feeds.
    EXPECT_EQ(ComposeText::richToPlainBody("<p>Hi</p>", "ignored", "old"), "Hi\n\n");
    EXPECT_EQ(ComposeText::richToPlainBody("", "typed", "old"), "typed");
    EXPECT_EQ(ComposeText::richToPlainBody("", "", "old"), "old");
    // The editor's no-break spaces (two typed spaces, a space at the end) are plain spaces in plain text.
    EXPECT_EQ(ComposeText::richToPlainBody("<p>a &nbsp;b&nbsp;</p>", "", "old"), "a  b \n\n");
    EXPECT_EQ(ComposeText::richToPlainBody("", u"a\u00A0 b"_qs, "old"), "a  b");
}

// Both fields are cut at commas, the entries are trimmed, empty ones are dropped and the rest are
// joined with a comma and a space. " , \t" therefore adds nothing, and a comma left over from
// completion disappears.
TEST(ComposeText, CopiesFollowTheRecipientsInOneList)
{
    EXPECT_EQ(ComposeText::recipientsWithCopies("bob", ""), "bob");
    EXPECT_EQ(ComposeText::recipientsWithCopies(" bob", " , \t"), "bob");
    EXPECT_EQ(ComposeText::recipientsWithCopies("bob, alice, ", ""), "bob, alice");
    EXPECT_EQ(ComposeText::recipientsWithCopies("bob", "carol@x.org,  dave , "), "bob, carol@x.org, dave");
}

// The pair holds the plain body and, if there is one, the HTML body. In plain mode the editor
// content is ignored; in rich mode the plain part is the editor's text, not state.body.
TEST(ComposeSendSequence, RequestBodiesFollowTheEditorMode)
{
    ComposeEmailState state = ComposeEmailState::blank();
    state.body = "plain";
    ComposeEditorContent editor { false, "<b>rich</b>", "rich" };
    EXPECT_EQ(ComposeSendSequence::bodies(state, editor),
        std::make_pair(QString("plain"), std::optional<QString>()));
    editor.isRichText = true;
    EXPECT_EQ(ComposeSendSequence::bodies(state, editor),
        std::make_pair(QString("rich"), std::optional<QString>("<b>rich</b>")));
    // With no HTML the second part is absent, not an empty string, while the editor's text is
    // still used.
    editor.htmlBody.clear();
    EXPECT_EQ(ComposeSendSequence::bodies(state, editor),
        std::make_pair(QString("rich"), std::optional<QString>()));
}

} // namespace
