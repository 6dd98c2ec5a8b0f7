// The mbox import: the pre-scan, the batches and their answers, stops by the user, the board and a lost
// connection, and the bounded queue between the parser's thread and the batches.

#include "MailSessionFixture.h"

#include "mail/MailImportPayload.h"
#include "mail/MboxImportWorker.h"

using namespace tavren;
using namespace tavren::test;

namespace {

using Frames = QList<QJsonObject>;

// Text that does not parse gives an empty object and no error, so a slip in a literal shows up
// later as a frame without its keys.
QJsonObject importObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds one mbox entry, from its "From " separator to the blank line that ends it. The bytes
// depend on nothing but the arguments, so a test can build a message again to learn its size or
// subject. The tests expect a message without labels to land in the folder "Imported".
QByteArray message(int n, const char* labels = nullptr)
{
    QByteArray text = "From sender@x.org Mon Jan  1 00:00:00 2024\n"
                      "From: Bob Sender <bob@x.org>\n"
                      "To: Alice <alice@x.org>\n"
                      "Subject: Message "
        + QByteArray::number(n) + "\nDate: Mon, 06 May 2024 07:08:09 +0000\n";
    // Odd numbers alone carry an id, so an archive holding messages 0 and 1 covers both the absent
    // and the present messageId.
    if (n % 2 == 1)
        text += "Message-ID: <m" + QByteArray::number(n) + "@x.org>\n";
    // This must come before the blank line added below; after it, the label would be body text and
    // not a header.
    if (labels)
        text += QByteArray("X-Gmail-Labels: ") + labels + "\n";
    return text + "\nBody " + QByteArray::number(n) + "\n\n";
}

// The session sends a batch and then holds back until the board's importResult arrives. The tests
// therefore alternate nextBatch(), which waits and collects, with answer(), which lets the session
// go on.
class MailImportTest : public MailSessionTest {
protected:
    // Writes messages 0 to count - 1. Opening for writing truncates, so a second call in the same
    // test replaces the first archive under the same path. The file is closed, and so flushed,
    // before the caller uses the returned path.
    QString archive(int count, const char* labels = nullptr)
    {
        const QString path = dir.filePath("archive.mbox");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 0; n < count; ++n)
            file.write(message(n, labels));
        return path;
    }

    // The session's packets since the last look: "importRaw:N" for a batch header, "raw" for each binary
    // packet, the type of every other JSON packet.
    QStringList packets()
    {
        QStringList out;
        for (const auto& [type, payload] : sentPackets(transport->sent)) {
            if (type == 2) {
                out.append("raw");
                continue;
            }
            const QJsonObject frame = QJsonDocument::fromJson(payload).object();
            const QString kind = frame.value("type").toString();
            // The size comes from the emails array of the header, not from the binary packets
            // after it, so a header that disagrees with its raw packets fails the comparison with
            // batch().
            out.append(kind == "importRaw"
                    ? kind + ":" + QString::number(frame.value("emails").toArray().size())
                    : kind);
        }
        return out;
    }
    // Waits for the next batch, and gives what was sent since the last call.
    QStringList nextBatch()
    {
        // The wait needs its last two conditions because an import may end or move on to
        // finalizing without another batch. It also holds at once while an answer is outstanding,
        // so a second call without answer() between them returns straight away.
        EXPECT_TRUE(waitFor([&] {
            return session->isWaitingForImportResult() || !session->isImporting()
                || session->importProgress().startsWith("Finalizing");
        }));
        QStringList out = packets();
        transport->forgetSent();
        return out;
    }
    // The expected packets of one batch: batch(3) is "importRaw:3", "raw", "raw", "raw".
    static QStringList batch(int size)
    {
        QStringList out { "importRaw:" + QString::number(size) };
        for (int i = 0; i < size; ++i)
            out.append("raw");
        return out;
    }
    // The default claims 50 messages, and some tests send it after smaller batches too, where the
    // imported total is not checked. Where the total matters, the test passes its own count, as
    // for the last 20 of 120.
    void answer(const char* json = R"({"type":"importResult","count":50,"folder":"Imported"})")
    {
        event(importObject(json));
    }
    // Call this before the import starts, or "Preparing..." is missed. The connection belongs to
    // the present session and is not carried over to one made later.
    void recordProgress()
    {
        QObject::connect(session.get(), &MailSession::importProgressChanged,
            [this] { progress.append(session->importProgress()); });
    }
    // Cuts off whatever stands before "[Import]" on a line, so that contains() on the list can
    // compare an entry as a whole.
    QStringList importLog() const
    {
        QStringList out;
        for (const QString& line : logText().split(u'\n'))
            if (const qsizetype at = line.indexOf("[Import]"); at >= 0)
                out.append(line.sliced(at));
        return out;
    }

    QStringList progress;
};

// Follows one import from end to end: 120 = 50 + 50 + 20, where the last batch is the remainder at
// the end of the file. importBegin goes out once, ahead of the first batch.
TEST_F(MailImportTest, A120MessageArchiveGoesIn50And50And20)
{
    connectFully();
    recordProgress();
    session->importMboxStreaming(archive(120), { "Imported" });
    EXPECT_TRUE(session->isImporting());
    EXPECT_EQ(nextBatch(), QStringList { "importBegin" } + batch(50));
    answer();
    EXPECT_EQ(nextBatch(), batch(50));
    answer();
    EXPECT_EQ(nextBatch(), batch(20));
    answer(R"({"type":"importResult","count":20,"folder":"Imported"})");
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });
    // The counts add up over the answers, 50 and then 100. The third answer leads straight to
    // finalizing, so there is no "Imported 120...".
    EXPECT_EQ(progress,
        (QStringList {
            "Preparing...", "Imported 50...", "Imported 100...", "Finalizing (building search index)..." }));
    EXPECT_TRUE(session->isImporting()); // until the board has finalized
    EXPECT_TRUE(importLog().contains("[Import] Streaming complete: imported 120 messages, finalizing..."));
    EXPECT_TRUE(importLog().contains("[Import] Starting streaming import: 1 folders, 0 dedup IDs"));
    event(importObject(R"({"type":"importFinalized"})"));
    EXPECT_FALSE(session->isImporting());
    EXPECT_EQ(session->importProgress(), "");
}

// Messages passed over count as parsed too. The first wanted message comes after 2100 others, so
// the first batch is full only after 2150, when both thousands have gone by. With 2160 messages in
// all, no third count can appear.
TEST_F(MailImportTest, TheParseCountShowsInThousandsUntilTheFirstAnswer)
{
    connectFully();
    recordProgress();
    const QString path = dir.filePath("mixed.mbox");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 0; n < 2100; ++n) // passed over by the parser: another folder
            file.write(message(n, "Work"));
        for (int n = 0; n < 60; ++n)
            file.write(message(n));
    }
    session->importMboxStreaming(path, { "Imported" });
    EXPECT_EQ(nextBatch(), QStringList { "importBegin" } + batch(50));
    // The batch may be seen before the progress text has arrived. Waiting here before the answer
    // fixes the order that the list below expects, with both parse counts ahead of "Imported
    // 50...".
    ASSERT_TRUE(waitFor([&] { return progress.contains("Parsing 2000 messages..."); }));
    answer();
    EXPECT_EQ(nextBatch(), batch(10));
    answer();
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });
    EXPECT_EQ(progress,
        (QStringList { "Preparing...", "Parsing 1000 messages...", "Parsing 2000 messages...",
            "Imported 50...", "Finalizing (building search index)..." }));
}

// Looks at the payloads themselves, so it waits directly and does not use nextBatch(), which would
// reduce them to names and forget them.
TEST_F(MailImportTest, EachMessageIsDescribedAndFollowedByItsBytesInOrder)
{
    connectFully();
    session->importMboxStreaming(archive(3), { "Imported" });
    ASSERT_TRUE(waitFor([&] { return session->isWaitingForImportResult(); }));
    const QList<std::pair<int, QByteArray>> sent = sentPackets(transport->sent);
    // One importBegin, one importRaw header and three binary packets. So sent[1] is the header,
    // and sent[2 + n] holds the bytes of message n.
    ASSERT_EQ(sent.size(), 5);
    const QJsonArray emails = QJsonDocument::fromJson(sent[1].second).object().value("emails").toArray();
    ASSERT_EQ(emails.size(), 3);
    const QJsonObject first = emails[0].toObject();
    for (const char* key :
        { "fromAddress", "toName", "toAddress", "subject", "folder", "hasAttachments", "body" })
        EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first.value("toAddress"), "alice@x.org");
    EXPECT_EQ(first.value("folder"), "Imported");
    EXPECT_TRUE(first.value("body").toString().startsWith("Body 0"));
    EXPECT_FALSE(first.contains("messageId")); // absent, never ""
    EXPECT_FALSE(first.contains("inReplyTo"));
    EXPECT_EQ(first.value("date"), "2024-05-06T07:08:09Z");
    EXPECT_EQ(first.value("fromName"), "Bob Sender");
    EXPECT_EQ(emails[1].toObject().value("messageId"), "<m1@x.org>");
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(sent[2 + n].first, 2);
        EXPECT_TRUE(sent[2 + n].second.contains("Subject: Message " + QByteArray::number(n)));
        EXPECT_FALSE(sent[2 + n].second.startsWith("From sender@x.org")); // the separator is no part of it
    }
    EXPECT_TRUE(importLog().contains("[Import] Sending batch of 3 raw messages (total raw: "
        + QString::number(sent[2].second.size() + sent[3].second.size() + sent[4].second.size())
        + " bytes)"));
}

// Fifty messages fill one batch and leave no remainder, so no empty "importRaw:0" may follow the
// answer. In the second part no message belongs to "Work", yet the board still gets the begin and
// the finalize.
TEST_F(MailImportTest, ExactlyFiftyIsOneBatchAndNoneAtAllIsBeginAndFinalize)
{
    connectFully();
    session->importMboxStreaming(archive(50), { "Imported" });
    EXPECT_EQ(nextBatch(), QStringList { "importBegin" } + batch(50));
    answer();
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });

    // The session counts as importing until this event, so it must come before the second import
    // on the same session.
    event(importObject(R"({"type":"importFinalized"})"));
    transport->forgetSent();
    session->importMboxStreaming(archive(5), { "Work" });
    EXPECT_EQ(nextBatch(), (QStringList { "importBegin", "importFinalize" }));
}

// The cancel falls while the first batch is unanswered. The answer to that batch still counts,
// hence 50 in the log, and the other 70 messages are not sent.
TEST_F(MailImportTest, CancelDropsThePartialBatchAndStillFinalizes)
{
    connectFully();
    session->importMboxStreaming(archive(120), { "Imported" });
    EXPECT_EQ(nextBatch(), QStringList { "importBegin" } + batch(50));
    session->cancelImport();
    answer();
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });
    EXPECT_TRUE(importLog().contains("[Import] Streaming complete: imported 50 messages, finalizing..."));
}

// 200 messages would make four batches. The error in the second answer turns the next step into
// the finalize, and its text becomes the stopped message.
TEST_F(MailImportTest, ABoardStopAfterTheSecondBatchSendsNoThird)
{
    connectFully();
    session->importMboxStreaming(archive(200), { "Imported" });
    nextBatch();
    answer();
    nextBatch();
    answer(R"({"type":"importResult","count":0,"folder":"Imported","error":"Mailbox full"})");
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });
    EXPECT_EQ(session->importStoppedMessage(), "Mailbox full");
}

TEST_F(MailImportTest, ALostConnectionOrAnEndedSessionEndsTheImportAsStopped)
{
    // Way 0 loses the transport, way 1 disconnects the session itself, and way 2 destroys it in
    // the middle of the import. The first two must leave the same state and message.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        makeSession();
        connectFully();
        session->importMboxStreaming(archive(120), { "Imported" });
        nextBatch();
        ASSERT_TRUE(session->isWaitingForImportResult());
        if (way == 2) {
            session.reset(); // the parser's thread must stop and nothing may call into the gone session
            continue;
        }
        if (way == 0)
            transport->lose();
        else
            session->disconnect();
        EXPECT_FALSE(session->isImporting());
        EXPECT_FALSE(session->isWaitingForImportResult());
        EXPECT_EQ(session->importProgress(), "");
        EXPECT_EQ(
            session->importStoppedMessage(), "The connection to the board was lost. The import stopped.");
    }
    // Whatever the dead runs still post is dropped.
    QCoreApplication::processEvents();
}

// connectFully() is left out on purpose: without it there is no packet client, and the import is
// refused before any state changes to importing.
TEST_F(MailImportTest, WithoutPacketModeNothingStarts)
{
    session->importMboxStreaming(archive(3), { "Imported" });
    EXPECT_FALSE(session->isImporting());
    EXPECT_TRUE(importLog().contains("[Import] No packet client, aborting"));
}

TEST_F(MailImportTest, ThePreScanCountsFoldersOnce)
{
    const QString path = dir.filePath("labels.mbox");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(message(1, "Work") + message(2, "Work") + message(3));
    }
    session->scanMbox(path);
    EXPECT_TRUE(session->isScanning());
    EXPECT_EQ(session->scanProgress(), "Pre-scanning headers...");
    // This file is never created, so if its scan had taken over, the result checked below would be
    // missing.
    session->scanMbox(dir.filePath("other.mbox")); // a running scan is not replaced
    ASSERT_TRUE(waitFor([&] { return !session->isScanning(); }));
    ASSERT_TRUE(session->scanResult());
    EXPECT_EQ(session->scanResult()->totalCount, 3);
    EXPECT_EQ(session->scanResult()->folders.at("Imported"), 1);
    EXPECT_EQ(session->scanResult()->folders.size(), 2u);
    EXPECT_EQ(session->scanProgress(), "");

    // A failed scan clears the result of the earlier one, so old folder counts do not remain
    // beside the error.
    session->scanMbox(dir.filePath("missing.mbox"));
    ASSERT_TRUE(waitFor([&] { return !session->isScanning(); }));
    EXPECT_FALSE(session->scanResult());
    EXPECT_TRUE(importLog().contains("[Import] Scan error: Mbox file not found"));
}

// Here size, not the count of 50, ends the batch: two of these messages go together, and the third
// must wait for the next batch.
TEST_F(MailImportTest, ABatchEndsEarlyWhenItsPacketWouldPassTheFrameLimit)
{
    connectFully();
    const QString path = dir.filePath("big.mbox");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // With its newline a line is 1000 bytes, so 25 * 1024 lines make 25.6 million bytes. Two
        // messages come to about 51 million and three to about 77 million.
        const QByteArray line(999, 'a');
        for (int n = 0; n < 3; ++n) {
            // message() ends in two newlines. Dropping one removes the blank line that closes the
            // entry, so the filler continues the same body; the newline written after the filler
            // puts the blank line back before the next separator.
            file.write(message(n).chopped(1)); // the body goes on
            for (int i = 0; i < 25 * 1024; ++i) // 25 MiB of body text each
                file.write(line + "\n");
            file.write("\n");
        }
    }
    session->importMboxStreaming(path, { "Imported" });
    EXPECT_EQ(nextBatch(), QStringList { "importBegin" } + batch(2));
    answer();
    EXPECT_EQ(nextBatch(), batch(1));
    answer();
    EXPECT_EQ(nextBatch(), QStringList { "importFinalize" });
}

// MARK: the queue between the threads

TEST(MboxImportWorker, TheParserWaitsWhileTheQueueIsFullAndStopsWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mbox");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 0; n < 200; ++n)
            file.write(message(n));
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // Atomic, so that the count holds even when the callback runs on the parser's thread.
    std::atomic<int> wakes = 0;
    MboxImportWorker::Callbacks callbacks;
    callbacks.onAvailable = [&wakes] { ++wakes; };
    // Five items against a byte bound of 1 GiB, which 200 small messages cannot reach, so the item
    // count alone makes the parser wait.
    std::shared_ptr<MboxImportWorker> worker = MboxImportWorker::start(
        path, { "Imported" }, {}, cancelled, MboxImportWorker::Limits { 5, 1 << 30 }, callbacks);
    ASSERT_TRUE(waitFor([&] { return worker->queuedCount() == 5; }));
    QStringList subjects;
    // Taken one at a time up to 150: the parser refills as we take, and a greedy loop could drain all 200.
    while (subjects.size() < 150) {
        ASSERT_TRUE(waitFor([&] { return worker->queuedCount() > 0; }));
        std::optional<MboxImportWorker::Item> item = worker->take();
        ASSERT_TRUE(item);
        subjects.append(QJsonDocument::fromJson(item->payload).object().value("subject").toString());
    }
    // The peak covers the whole run, so it shows that the refills during 150 takes did not pass
    // the bound even for a moment.
    EXPECT_EQ(worker->peakQueuedCount(), 5);
    for (int n = 0; n < 150; ++n)
        ASSERT_EQ(subjects[n], "Message " + QString::number(n));
    // A stop frees a parser that waits for room.
    ASSERT_TRUE(waitFor([&] { return worker->queuedCount() == 5; }));
    // 150 taken and 5 queued leave 45 messages unqueued, so the parser really is held up for room
    // here. The flag is set before stop(), so a parser freed by it already finds the flag set.
    cancelled->store(true);
    worker->stop();
    // Items may still be queued after the stop, so each look empties the queue before asking
    // whether the worker is drained.
    ASSERT_TRUE(waitFor([&] {
        while (worker->take()) { }
        return worker->isDrained();
    }));
    EXPECT_GE(wakes.load(), 1);
}

TEST(MboxImportWorker, RawBytesBoundTheQueueToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mbox");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 0; n < 40; ++n)
            file.write(message(n));
    }
    // The largest is 188 bytes, for an odd number of two digits. That includes the separator line,
    // so it is an upper bound for the raw bytes of any message here.
    qint64 largest = 0;
    for (int n = 0; n < 40; ++n)
        largest = std::max<qint64>(largest, message(n).size());
    // The 40 messages come to more than twice this, while the item limit of 100 is out of reach,
    // so the bytes alone hold the parser back. Up to 3000 - 188 = 2812 queued bytes another
    // message fits, so the peak must pass 2812 before the parser waits.
    const qint64 bound = 3000;
    std::shared_ptr<MboxImportWorker> worker = MboxImportWorker::start(path, { "Imported" }, {},
        std::make_shared<std::atomic<bool>>(false), MboxImportWorker::Limits { 100, bound }, {});
    // Nothing taken yet: once the queue is this full the next message cannot fit, and the parser waits.
    ASSERT_TRUE(waitFor([&] { return worker->peakQueuedBytes() > bound - largest; }));
    EXPECT_LT(worker->queuedCount(), 40u);
    int taken = 0;
    while (!worker->isDrained()) {
        // An empty take() means only that nothing is queued at this moment; isDrained() is what
        // ends the outer loop.
        while (worker->take())
            ++taken;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(taken, 40);
    EXPECT_LE(worker->peakQueuedBytes(), bound);
}

// Checks the JSON written as text against the object built by of(), with values that are hard to
// escape.
TEST(MailImportPayload, TheWrittenJsonIsTheObject)
{
    MboxParser::RawMessage message;
    message.fromName = "Quote \" and backslash \\";
    message.fromAddress = "a@x.org";
    // The literal has 29 bytes, so a length of 30 takes in its closing NUL, which must be escaped
    // as well. The space after \xbc keeps the "be" of "ber" from being read as further hex digits.
    message.subject = std::string("Controls \x01\x1f\t\r\n and \xc3\xbc ber \xe2\x80\xa8", 30);
    // The invalid bytes test the UTF-8 handling. The fake key tests the escaping of quotes: left
    // as it is, it would raise the count of entries below to 2.
    message.body = "broken \xff\xfe UTF-8 {\"fromName\":1}";
    message.folder = "Work";
    message.hasAttachments = true;
    message.messageId = "<id@x.org>";
    // The message is not reset between passes, so the absent value must come first. The second
    // pass has a reply id that is present but empty, and both writers must treat it alike.
    for (const bool withReply : { false, true }) {
        if (withReply)
            message.inReplyTo = "";
        const QByteArray written = MailImportPayload::json(message);
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(written, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << written.toStdString();
        // Objects compare equal whatever the order of their keys, so the position of fromName
        // needs its own check on the text.
        EXPECT_EQ(parsed.object(), MailImportPayload::of(message));
        EXPECT_TRUE(written.startsWith("{\"fromName\":"));
        EXPECT_EQ(written.count("{\"fromName\":"), 1); // the bench board counts entries so
    }
}

TEST(MailImportPayload, DatesAreWholeSecondsInUTC)
{
    using namespace std::chrono;
    const MboxParser::Clock::time_point date
        = sys_days(year(2024) / 5 / 6) + hours(7) + minutes(8) + seconds(9) + milliseconds(750);
    EXPECT_EQ(MailImportPayload::dateText(date), "2024-05-06T07:08:09Z");
    // Half a second before 1970 shows the rounding direction. Cutting toward zero would give
    // 1970-01-01T00:00:00Z; rounding down to the earlier second gives 23:59:59.
    EXPECT_EQ(MailImportPayload::dateText(
                  sys_days(year(1969) / 12 / 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(500)),
        "1969-12-31T23:59:59Z");
}

} // namespace
