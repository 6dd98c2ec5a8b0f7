// The ZMODEM session's own rules over a recording connection, with the test's clock: waiting for an upload's
// file, cancel runs, the silence timer and what happens after the end.
#include "TransferTestSupport.h"

#include "transfers/FileTransferManager.h"
#include "transfers/ZmodemConnection.h"
#include "transfers/ZmodemTransferSession.h"

#include "TavrenANSI/zmodem/ZmodemEngine.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavren::test {
namespace {

using Kind = ZmodemTriggerDetector::Kind;
using SessionState = ZmodemTransferSession::TransferState;

// The pointer-and-size constructor makes a deep copy, so the result outlives a temporary vector,
// as in the constants below. Giving the size also keeps zero bytes, which would end a plain C
// string.
QByteArray bytesOf(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray hexHeader(ZFrameType type)
{
    return bytesOf(
        ZmodemFrameEncoder::encodeHexHeader(ZmodemHeader(type, { 0, 0, 0, 0 }, ZHeaderEncoding::ZHEX)));
}

// Taken from the engine's own opening header, so the tests compare with what a receiver really
// sends instead of spelling the bytes out.
const QByteArray zrinit = bytesOf(ZmodemFrameEncoder::encodeHexHeader(ZmodemEngine::receiverInit(false)));
const QByteArray zrqinit = hexHeader(ZFrameType::ZRQINIT);
const QByteArray cancelSequence = bytesOf(ZmodemEngine::cancelSequence());

// Joins everything sent into one buffer, so a frame can be counted however it was split over
// calls. The queue always reports itself drained, so the session never has to wait for a write.
struct RecordingConnection : ZmodemConnection {
    void sendBytes(const QByteArray& bytes) override { sent += bytes; }
    bool isWriteQueueDrained() const override { return true; }
    QByteArray sent;
};

class TransfersZmodemSession : public testing::Test {
protected:
    void SetUp() override { emptyPrivateFolders(); }

    void make(Kind kind)
    {
        // Replaces any earlier session, but the sent bytes and the finish count belong to the
        // fixture and carry over. A test that makes several sessions has to clear them or compare
        // with an earlier value.
        session_ = std::make_unique<ZmodemTransferSession>(kind, connection_, manualClock(scheduler_));
        session_->setFileTransferManager(&manager_);
        session_->onFinished = [this] { ++finishedCalls_; };
    }
    void settle() { QCoreApplication::processEvents(); }
    // Moves the clock on in small steps, letting the session run between them.
    void pass(double seconds, double step = 0.5)
    {
        // Steps until the sum reaches the wanted time, so a length that isn't a multiple of the
        // step is rounded up: pass(0.3) moves the clock by 0.5 seconds.
        for (double done = 0; done < seconds; done += step) {
            scheduler_.advance(inMilliseconds(step));
            settle();
        }
    }

    // Members are destroyed in reverse order, so the session goes before the scheduler, connection
    // and manager it was given. Keep it declared after them.
    ManualScheduler scheduler_;
    RecordingConnection connection_;
    FileTransferManager manager_;
    std::unique_ptr<ZmodemTransferSession> session_;
    int finishedCalls_ = 0;
};

TEST_F(TransfersZmodemSession, AnUploadKeepsTheReceiverWaitingEveryTwentySeconds)
{
    make(Kind::upload);
    session_->start(zrinit);
    pass(19.5);
    EXPECT_EQ(connection_.sent.count(zrqinit), 0);
    // This brings the clock to 45 seconds, past the marks at 20 and 40, hence two frames. The size
    // check below shows that nothing else was sent.
    pass(25.5);
    EXPECT_EQ(connection_.sent.count(zrqinit), 2);
    EXPECT_EQ(connection_.sent.size(), 2 * zrqinit.size());
    EXPECT_EQ(session_->state(), SessionState::negotiating);
}

TEST_F(TransfersZmodemSession, AFiveCanRunBeforeTheUploadStartsEndsTheSession)
{
    struct Case {
        std::vector<QByteArray> chunks;
        bool ends;
    };
    // The run is counted across chunks, and any other byte starts it again. The last two cases
    // also hold five CAN bytes each, but their longest runs are three and four, so the session
    // goes on.
    const Case cases[] = {
        { { "\x18\x18", "\x18\x18\x18" }, true },
        { { "\x18\x18\x18\x18\x18" }, true },
        { { "\x18", "\x18", "\x18", "\x18", "\x18" }, true },
        { { "\x18\x18\x41\x18\x18\x18" }, false },
        { { "\x18\x18\x18\x18", "x\x18" }, false },
    };
    for (const Case& c : cases) {
        connection_.sent.clear();
        finishedCalls_ = 0;
        make(Kind::upload);
        session_->start(zrinit);
        for (const QByteArray& chunk : c.chunks)
            session_->receive(chunk);
        settle();
        EXPECT_EQ(session_->isFinished(), c.ends) << c.chunks.size();
        EXPECT_EQ(finishedCalls_, c.ends ? 1 : 0);
        EXPECT_TRUE(connection_.sent.isEmpty()) << "nothing is sent back to an aborting receiver";
        if (c.ends) {
            EXPECT_EQ(session_->state(), SessionState::failed);
        }
    }
}

TEST_F(TransfersZmodemSession, ACancelledChooserSendsTheCancelSequenceAndAfterTheEndNothingHappens)
{
    make(Kind::upload);
    session_->start(zrinit);
    // No file stands for a chooser closed without a choice.
    session_->provideFile(std::nullopt);
    settle();
    EXPECT_EQ(connection_.sent, cancelSequence);
    EXPECT_EQ(session_->state(), SessionState::failed);
    EXPECT_TRUE(manager_.transfers().isEmpty());
    EXPECT_EQ(finishedCalls_, 1);

    session_->receive(zrinit);
    session_->provideFile(privateHome().temp());
    session_->cancel();
    // Long enough for two of the twenty-second ticks, so a timer still running after the end would
    // show up as extra bytes.
    pass(45);
    EXPECT_EQ(connection_.sent, cancelSequence);
    EXPECT_EQ(finishedCalls_, 1);
}

TEST_F(TransfersZmodemSession, AnUnreadablePickedFileCancelsToo)
{
    make(Kind::upload);
    session_->start(zrinit);
    session_->provideFile(privateHome().temp() + QStringLiteral("/no-such-file.bin"));
    settle();
    EXPECT_EQ(connection_.sent, cancelSequence);
    EXPECT_EQ(session_->state(), SessionState::failed);
    EXPECT_EQ(ourTemporaryFiles(), QStringList());

    // A download session ignores a file; a second file for an upload is ignored too.
    make(Kind::download);
    // The buffer still holds the cancel sequence of the upload above, so the check compares with
    // this value and not with empty.
    const QByteArray before = connection_.sent;
    session_->provideFile(privateHome().temp());
    EXPECT_EQ(connection_.sent, before);
}

// Silence counts time without anything the engine understood, so text from the board doesn't hold the
// transfer open.
TEST_F(TransfersZmodemSession, SilenceTicksComeEveryTenSecondsEvenWhileTextArrives)
{
    make(Kind::download);
    session_->start(zrqinit);
    settle();
    // One ZRINIT to open, one in answer to the sender's ZRQINIT.
    const qsizetype opening = connection_.sent.count(zrinit);
    EXPECT_EQ(opening, 2);
    pass(9.5);
    EXPECT_EQ(connection_.sent.count(zrinit), opening);
    pass(1);
    EXPECT_EQ(connection_.sent.count(zrinit), opening + 1);

    // The clock goes from 10.5 to 20.5 seconds here and crosses one tick at 20. If text restarted
    // the silence, a line each second would keep that tick from coming.
    for (int second = 0; second < 10; ++second) {
        session_->receive("Press any key to continue\r\n");
        pass(1);
    }
    EXPECT_EQ(connection_.sent.count(zrinit), opening + 2);

    // The engine gives up after its retry limit; the session ends as failed.
    pass(200, 1);
    EXPECT_TRUE(session_->isFinished());
    EXPECT_EQ(session_->state(), SessionState::failed);
    EXPECT_EQ(finishedCalls_, 1);
}

TEST(TransfersZmodemSessionStates, RawValues)
{
    const std::pair<SessionState, const char*> states[] = { { SessionState::negotiating, "Negotiating" },
        { SessionState::transferring, "Transferring" }, { SessionState::completed, "Completed" },
        { SessionState::failed, "Failed" }, { SessionState::cancelled, "Cancelled" } };
    for (const auto& [state, raw] : states) {
        EXPECT_EQ(ZmodemTransferSession::rawValue(state), raw);
        EXPECT_EQ(ZmodemTransferSession::stateFromRawValue(QString::fromLatin1(raw)), state);
    }
    // The lookup minds upper and lower case, and an unknown name gives no state instead of a
    // default one.
    EXPECT_EQ(ZmodemTransferSession::stateFromRawValue(QStringLiteral("completed")), std::nullopt);
}

} // namespace
} // namespace tavren::test
