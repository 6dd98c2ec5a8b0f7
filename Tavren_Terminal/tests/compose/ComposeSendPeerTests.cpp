// One press of Send against the scripted mail board and the HTTPS upload sink.

#include "ComposeSendFixture.h"

#include "mail/ComposeSendSequence.h"

#include <QTimer>

using namespace tavren;
using namespace tavren::test;

namespace {

// Runs one ComposeSendSequence over a draft held in the fixture. The sequence works on state and
// editor themselves, not on copies: tests fill them in after it is made and read upload ids back
// from state. As live is declared after both, it is destroyed before them, and before the base
// destructor drops the session.
class SendSequenceTest : public ComposeSendTest {
protected:
    void attach(const QString& name)
    {
        // The attachments already in the draft are passed along because the size limit covers
        // their total too.
        const auto added = ComposeAttachment::fromFile(file(name), state.attachments);
        ASSERT_TRUE(std::holds_alternative<ComposeAttachment>(added));
        state.attachments.append(std::get<ComposeAttachment>(added));
    }
    // A sequence over the current session, whose outcome lands in `outcome`.
    void makeSequence()
    {
        live = std::make_unique<ComposeSendSequence>(*session, state, editor);
        QObject::connect(live.get(), &ComposeSendSequence::sent, [this] { outcome = "sent"; });
        QObject::connect(
            live.get(), &ComposeSendSequence::failed, [this](const QString& why) { outcome = why; });
    }
    void send()
    {
        // Cleared before start, so that an outcome left by an earlier send cannot end the wait,
        // and one reported during start is not lost. The same sequence can thus be started again
        // after a failure.
        outcome.reset();
        live->start();
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    }

    ComposeEmailState state = ComposeEmailState::blank();
    ComposeEditorContent editor;
    std::unique_ptr<ComposeSendSequence> live;
    std::optional<QString> outcome;
};

class ConnectedSendTest : public SendSequenceTest {
protected:
    void SetUp() override
    {
        // The sequence takes the session by reference, so the session has to exist first.
        connectToBoard();
        makeSequence();
    }
};

TEST_F(ConnectedSendTest, EachFileIsUploadedWithAFreshTokenThenOneRequestGoesOut)
{
    state.to = " bob";
    state.subject = "\tHello ";
    state.cc = "carol@x.org,  dave";
    state.inReplyTo = 42;
    editor = { true, "<b>Hi</b> there", "Hi there" };
    attach("one.txt");
    attach("two.pdf");

    send();
    ASSERT_EQ(outcome, "sent");
    // The sequence reports sent without waiting for the board, so the frame may still be on its
    // way.
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    EXPECT_EQ(framesOf("uploadToken").size(), 2);
    EXPECT_EQ(uploadedNames(), QStringList({ "one.txt", "two.pdf" }));
    const QJsonObject request = framesOf("send").first();
    // Comparing the whole object also catches fields that should not be there.
    EXPECT_EQ(request,
        QJsonObject({ { "type", "send" }, { "to", "bob, carol@x.org, dave" }, { "subject", "\tHello " },
            { "body", "Hi there" }, { "htmlBody", "<b>Hi</b> there" }, { "inReplyTo", 42 },
            { "attachmentIds", QJsonArray { 101, 102 } } }));
    for (const ComposeAttachment& attachment : state.attachments)
        EXPECT_FALSE(attachment.isUploading);
    EXPECT_TRUE(live->isSending()); // the window closes over it; nothing waits for the board's answer
}

// The editor still holds rich content, but with isRichText false the body comes from state.body.
// The exact comparison shows that htmlBody, inReplyTo and attachmentIds are left out, not sent
// empty.
TEST_F(ConnectedSendTest, APlainMessageCarriesNoOptionalFields)
{
    state.to = "bob";
    state.subject = "Plain";
    state.body = "line\nline";
    editor = { false, "<p>left over from rich mode</p>", "left over" };
    send();
    ASSERT_EQ(outcome, "sent");
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    EXPECT_EQ(framesOf("send").first(),
        QJsonObject(
            { { "type", "send" }, { "to", "bob" }, { "subject", "Plain" }, { "body", "line\nline" } }));
    EXPECT_TRUE(framesOf("uploadToken").isEmpty());
}

TEST_F(ConnectedSendTest, AFailedUploadKeepsTheIdsWonAndTheNextSendGoesOnFromThere)
{
    state.to = "bob";
    state.subject = "Files";
    attach("a.txt");
    attach("b.txt");
    attach("c.txt");
    // The file joined the draft while it existed; taking it away now makes the second upload fail
    // after the first has won its id.
    QFile::remove(*state.attachments[1].localPath);

    send();
    ASSERT_TRUE(outcome->startsWith("Upload failed: ")) << outcome->toStdString();
    EXPECT_GT(outcome->size(), QString("Upload failed: ").size());
    EXPECT_EQ(state.attachments[0].fileEntryId, 101);
    EXPECT_FALSE(state.attachments[1].fileEntryId.has_value());
    EXPECT_FALSE(state.attachments[1].isUploading);
    // The sequence stops at the first failure, so the third file has not been tried.
    EXPECT_FALSE(state.attachments[2].fileEntryId.has_value());
    EXPECT_FALSE(live->isSending());

    // Puts the file back under the same path, which the attachment still points to.
    file("b.txt");
    send();
    ASSERT_EQ(outcome, "sent");
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    EXPECT_EQ(uploadedNames(), QStringList({ "a.txt", "b.txt", "c.txt" }));
    // The first send asks for a.txt and b.txt, the second for b.txt and c.txt; a.txt has its id
    // already and is skipped.
    EXPECT_EQ(framesOf("uploadToken").size(), 4); // one for each try of a file
    // The failed try did not use up a number at the sink, so b.txt becomes 102.
    EXPECT_EQ(framesOf("send").first().value("attachmentIds"), QJsonArray({ 101, 102, 103 }));
}

// Sends "first.txt" and "second.txt", and takes the first chip away when its token arrives: at once, or
// on the next turn, when its upload has started.
class RemovedChipTest : public ConnectedSendTest {
protected:
    // Leaves the ids of the files the board was told to drop in dropped, for the caller to check.
    void sendRemovingTheFirstChip(bool afterTheUploadStarted)
    {
        state.to = "bob";
        state.subject = "Chips";
        attach("first.txt");
        attach("second.txt");
        const QUuid first = state.attachments[0].id;
        bool removed = false;
        const auto remove = [this, first, &removed] {
            // The second file's token raises the same event; the flag limits the removal to the
            // first one.
            if (removed)
                return;
            removed = true;
            state.attachments.removeIf([&](const ComposeAttachment& a) { return a.id == first; });
        };
        // The token is applied right after this signal, and its upload starts at once.
        QObject::connect(session.get(), &MailSession::eventReceived, [&](const QJsonObject& event) {
            if (event.value("type") != "uploadToken")
                return;
            if (afterTheUploadStarted)
                QTimer::singleShot(0, remove);
            else
                remove();
        });
        send();
        ASSERT_EQ(outcome, "sent");
        ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
        // Read without a further wait, so a drop request has to be at the board by the time the
        // send frame is seen there.
        for (const QJsonObject& frame : framesOf("deleteComposeAttachment"))
            dropped.append(frame.value("fileEntryId").toInteger());
    }
    QList<qint64> dropped;
};

TEST_F(RemovedChipTest, AChipRemovedWhileItsTokenIsOnTheWayIsNeverUploaded)
{
    sendRemovingTheFirstChip(false);
    EXPECT_EQ(uploadedNames(), QStringList { "second.txt" });
    // second.txt is the first file to reach the sink, hence 101 and not 102.
    EXPECT_EQ(framesOf("send").first().value("attachmentIds"), QJsonArray { 101 });
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(RemovedChipTest, AChipRemovedWhileItsFileIsOnTheWayHasTheBoardDropTheFile)
{
    sendRemovingTheFirstChip(true);
    EXPECT_EQ(uploadedNames(), QStringList({ "first.txt", "second.txt" }));
    // The sink had already taken first.txt as 101, so the message carries only 102 and the board
    // is told to drop 101.
    EXPECT_EQ(framesOf("send").first().value("attachmentIds"), QJsonArray { 102 });
    EXPECT_EQ(dropped, QList<qint64> { 101 });
}

TEST_F(ConnectedSendTest, AFileAddedWhileUploadingGoesWithTheMessage)
{
    state.to = "bob";
    state.subject = "Late";
    attach("early.txt");
    bool added = false;
    // The draft grows from inside the sequence's own signal, which shows that the list is looked
    // at again after the upload begins and not fixed at the start. The flag is needed because the
    // signal can fire again for the added file.
    QObject::connect(live.get(), &ComposeSendSequence::attachmentsChanged, [&] {
        if (!added) {
            added = true;
            attach("late.txt");
        }
    });
    send();
    ASSERT_EQ(outcome, "sent");
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    EXPECT_EQ(uploadedNames(), QStringList({ "early.txt", "late.txt" }));
    EXPECT_EQ(framesOf("send").first().value("attachmentIds"), QJsonArray({ 101, 102 }));
}

TEST_F(ConnectedSendTest, BlindCopiesStopTheSendBeforeAnythingMoves)
{
    state.to = "bob";
    state.subject = "Secret";
    state.bcc = " eve@x.org ";
    attach("a.txt");
    send();
    EXPECT_EQ(outcome, ComposeSendSequence::blindCopiesText);
    EXPECT_FALSE(live->isSending());
    // A field of blanks counts as no blind copies, so the same draft now goes out.
    state.bcc = " \t";
    send();
    ASSERT_EQ(outcome, "sent");
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    // One token over both sends: the refused one had not asked for any.
    EXPECT_EQ(framesOf("uploadToken").size(), 1);
}

TEST_F(SendSequenceTest, WithoutTheBoardNothingIsSentAndTheUserIsTold)
{
    // The session is never told to connect, so the port does not matter.
    makeSession(1);
    makeSequence();
    state.to = "bob";
    state.subject = "Offline";
    send();
    EXPECT_EQ(outcome, ComposeSendSequence::notConnectedText);
    EXPECT_FALSE(live->isSending());

    // With a file in the draft the send fails one step earlier, at the token, and so gives a
    // different sentence.
    attach("a.txt");
    send();
    EXPECT_EQ(outcome, ComposeSendSequence::tokenFailedText);
    EXPECT_FALSE(state.attachments[0].isUploading);
    EXPECT_FALSE(state.attachments[0].fileEntryId.has_value());
}

TEST_F(SendSequenceTest, AnAttachmentWithoutItsFileCannotGetASlot)
{
    // Outside packet mode the token fails first; with no local file the same sentence stands.
    state.to = "bob";
    state.subject = "x";
    ComposeAttachment stray;
    stray.id = QUuid::createUuid();
    stray.filename = "gone";
    state.attachments.append(stray);
    makeSession(1);
    makeSequence();
    send();
    EXPECT_EQ(outcome, ComposeSendSequence::tokenFailedText);
}

} // namespace
