// The ZMODEM session against lrzsz's sz and rz running in a pseudo-terminal.
#include "ZmodemPeer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace tavren::test {
namespace {

using State = FileTransfer::TransferState;
using Kind = ZmodemTriggerDetector::Kind;

bool lrzszInstalled()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/sz"))
        && QFileInfo::exists(QStringLiteral("/usr/bin/rz"));
}

class TransfersZmodemLrzsz : public testing::Test {
protected:
    // Both the skip and the failed assertion return from SetUp and keep the test body from
    // running. Without lrzsz the folders aren't touched at all.
    void SetUp() override
    {
        if (!lrzszInstalled())
            GTEST_SKIP() << "lrzsz (sz, rz) is not installed";
        emptyPrivateFolders();
        ASSERT_TRUE(board_.isValid());
    }
    // Parent folders are made as needed, so a name such as "dir/sub/x.txt" works.
    QString boardFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = board_.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }
    QString downloaded(const QString& name) const { return privateHome().downloads() + u'/' + name; }

    QTemporaryDir board_; // the board's side of the files
};

TEST_F(TransfersZmodemLrzsz, SeveralFilesFromSzLandByteExactWithARecordEach)
{
    // The odd size means that the file can't end on a power-of-two block boundary, so a short last
    // block is covered.
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 5, 1);
    QByteArray everyByte;
    // 64 rounds of all 256 values make 16,384 bytes, including the control characters that ZMODEM
    // has to escape on the wire.
    for (int i = 0; i < 64 * 256; ++i)
        everyByte.append(char(i & 0xFF));
    boardFile("big.bin", big);
    boardFile("bytes.dat", everyByte);
    boardFile("empty", {});

    ManualScheduler
        scheduler; // standing still: progress reaches each record only at its file's start and end
    ZmodemPeer peer(manualClock(scheduler));
    int updates = 0;
    // Counts the model's change signals. With the clock standing still, the check below allows at
    // most nine, three for each file.
    QObject::connect(peer.manager().model(), &QAbstractItemModel::dataChanged, [&] { ++updates; });
    ASSERT_TRUE(peer.start({ "/usr/bin/sz", "-q", "big.bin", "bytes.dat", "empty" }, board_.path()));
    ASSERT_TRUE(peer.waitForEnd()) << peer.screen().toStdString();
    EXPECT_EQ(peer.detected(), Kind::download);
    EXPECT_EQ(peer.exitStatus(), 0);
    EXPECT_EQ(peer.session()->state(), ZmodemTransferSession::TransferState::completed);

    EXPECT_EQ(fileSha256Hex(downloaded("big.bin")), sha256Hex(big));
    EXPECT_EQ(fileSha256Hex(downloaded("bytes.dat")), sha256Hex(everyByte));
    EXPECT_EQ(QFileInfo(downloaded("empty")).size(), 0);
    EXPECT_EQ(modeOf(downloaded("big.bin")), 0644);

    const QList<FileTransfer>& records = peer.manager().transfers();
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(records.size(), 3);
    // Newest first.
    EXPECT_EQ(records[0].filename, "empty");
    EXPECT_EQ(records[2].filename, "big.bin");
    for (const FileTransfer& r : records) {
        EXPECT_EQ(r.state, State::completed) << r.filename.toStdString();
        EXPECT_TRUE(r.isZmodem);
        EXPECT_EQ(r.url, QUrl("zmodem://transfer"));
        EXPECT_EQ(r.direction, FileTransfer::Direction::download);
        ASSERT_TRUE(r.savedURL);
        EXPECT_EQ(r.savedURL->toLocalFile(), downloaded(r.filename));
    }
    EXPECT_EQ(records[2].bytesTransferred, big.size());
    EXPECT_LE(updates, 3 * 3);
    EXPECT_FALSE(peer.manager().hasActiveTransfers());
}

// With -f, sz sends the path as given. The record keeps "dir/sub/x.txt", while the saved name uses
// only "x.txt". That name and "x (1).txt" are taken, so the file lands in "x (2).txt" and the old
// ones stay untouched.
TEST_F(TransfersZmodemLrzsz, AFullPathIsSavedUnderItsLastPartWithAFreeName)
{
    boardFile("dir/sub/x.txt", "new contents");
    writeFile(downloaded("x.txt"), "old one");
    writeFile(downloaded("x (1).txt"), "older");

    ZmodemPeer peer;
    ASSERT_TRUE(peer.start({ "/usr/bin/sz", "-q", "-f", "dir/sub/x.txt" }, board_.path()));
    ASSERT_TRUE(peer.waitForEnd()) << peer.screen().toStdString();
    ASSERT_EQ(peer.manager().transfers().size(), 1);
    EXPECT_EQ(peer.manager().transfers()[0].filename, "dir/sub/x.txt");
    EXPECT_EQ(filesIn(privateHome().downloads()), (QStringList { "x (1).txt", "x (2).txt", "x.txt" }));
    QFile saved(downloaded("x (2).txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "new contents");
    QFile kept(downloaded("x.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old one");
}

TEST_F(TransfersZmodemLrzsz, ANameWithReorderingMarksIsShownAndSavedWithoutThem)
{
    // U+202E reverses the display of what follows, so this name would be shown as "invoiceexe.pdf"
    // although it ends in ".exe". The test expects the mark to be gone from both the record and
    // the disk.
    boardFile(QStringLiteral("invoice\u202Efdp.exe"), "not a pdf");
    ZmodemPeer peer;
    ASSERT_TRUE(peer.start({ "/usr/bin/sz", "-q", "invoice\u202Efdp.exe" }, board_.path()));
    ASSERT_TRUE(peer.waitForEnd()) << peer.screen().toStdString();
    ASSERT_EQ(peer.manager().transfers().size(), 1);
    EXPECT_EQ(peer.manager().transfers()[0].filename, "invoicefdp.exe");
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList { "invoicefdp.exe" });
}

TEST_F(TransfersZmodemLrzsz, AnUploadThroughRzSendsThePickedFileAndRemovesItsCopy)
{
    QTemporaryDir mine;
    const QByteArray body = randomBytes(2 * 1024 * 1024 + 77, 4);
    const QString picked = mine.filePath("upload me.bin");
    writeFile(picked, body);
    // The board stores the file with the picked file's time, not the time of the copy that is sent.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // Qt sets a file time only through an open file. The inner scope closes it again before
        // the transfer reads it.
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    ZmodemPeer peer;
    // rz waits for a sender, so the file is handed over as soon as its trigger has started the
    // session.
    peer.onSessionStarted = [&](ZmodemTransferSession& session) { session.provideFile(picked); };
    ASSERT_TRUE(peer.start({ "/usr/bin/rz", "-q" }, board_.path()));
    ASSERT_TRUE(peer.waitForEnd()) << peer.screen().toStdString();
    EXPECT_EQ(peer.detected(), Kind::upload);
    EXPECT_EQ(peer.exitStatus(), 0);
    EXPECT_EQ(fileSha256Hex(board_.filePath("upload me.bin")), sha256Hex(body));
    EXPECT_EQ(QFileInfo(board_.filePath("upload me.bin")).lastModified(), modified);
    ASSERT_EQ(peer.manager().transfers().size(), 1);
    const FileTransfer& record = peer.manager().transfers()[0];
    EXPECT_EQ(record.direction, FileTransfer::Direction::upload);
    EXPECT_EQ(record.state, State::completed);
    EXPECT_EQ(record.bytesTransferred, body.size());
    // An upload saves nothing on this side, so its record has no saved location.
    EXPECT_EQ(record.savedURL, std::nullopt);
    EXPECT_EQ(ourTemporaryFiles(), QStringList());
}

// A file that can't be written is removed, its record says why, and the board's sender is cancelled.  The
// write fails because this process may write no file beyond 1 MiB for the moment.
TEST_F(TransfersZmodemLrzsz, AFileThatCantBeWrittenFailsWithItsSentenceAndCancelsTheSender)
{
    boardFile("big.bin", randomBytes(4 * 1024 * 1024, 13));
    ZmodemPeer peer;
    // Started before the limit is lowered, because a child inherits the limits in force when it is
    // made and only this process should be held to 1 MiB.
    ASSERT_TRUE(peer.start({ "/usr/bin/sz", "-q", "big.bin" }, board_.path()));
    rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit returns
    // an error that the transfer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    rlimit small = before;
    small.rlim_cur = 1024 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and asserted later: a failed ASSERT returns at once and would leave the
    // limit and the signal handler changed for the tests that follow.
    const bool ended = peer.waitForEnd();
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Restored after the limit, so that no write can meet the small limit while the default action
    // is back in force.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended) << peer.screen().toStdString();
    EXPECT_NE(peer.exitStatus(), 0);
    ASSERT_EQ(peer.manager().transfers().size(), 1);
    EXPECT_EQ(peer.manager().transfers()[0].state, State::failed);
    EXPECT_EQ(peer.manager().transfers()[0].failureReason,
        "Couldn't save to Downloads. Check that the folder exists and that you can write to it.");
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList());
}

// Our cancel (8 CAN, 8 BS) mid-file stops lrzsz with a failure, and nothing half-received is kept.
TEST_F(TransfersZmodemLrzsz, OurCancelStopsSzAndRzWithAFailure)
{
    struct Case {
        const char* name;
        QStringList command;
        bool upload;
    };
    // 24 MiB is far more than the 256 KiB at which the cancel comes, so the transfer is still
    // under way then.
    const QByteArray body = randomBytes(24 * 1024 * 1024, 5);
    boardFile("huge.bin", body);
    QTemporaryDir mine;
    const QString picked = mine.filePath("huge-up.bin");
    writeFile(picked, body);
    const Case cases[] = {
        { "sz", { "/usr/bin/sz", "-q", "huge.bin" }, false },
        { "rz", { "/usr/bin/rz", "-q" }, true },
    };
    for (const Case& c : cases) {
        // Each round compares the folders with empty lists, so nothing from the round before may
        // remain.
        emptyPrivateFolders();
        ZmodemPeer peer;
        peer.onSessionStarted = [&](ZmodemTransferSession& session) {
            if (c.upload)
                session.provideFile(picked);
        };
        bool cancelled = false;
        peer.onTraffic = [&](qint64 received, qint64 sent) {
            // The larger count is the file's direction in both cases: received for sz, sent for
            // rz. The flag is set before cancel because the bytes a cancel sends pass through
            // sendBytes, which can call this function again.
            if (std::max(received, sent) > 256 * 1024 && !cancelled) {
                cancelled = true;
                peer.session()->cancel();
            }
        };
        ASSERT_TRUE(peer.start(c.command, board_.path())) << c.name;
        ASSERT_TRUE(peer.waitForEnd()) << c.name << ": " << peer.screen().toStdString();
        EXPECT_NE(peer.exitStatus(), 0) << c.name;
        EXPECT_EQ(peer.session()->state(), ZmodemTransferSession::TransferState::failed) << c.name;
        ASSERT_EQ(peer.manager().transfers().size(), 1) << c.name;
        EXPECT_EQ(peer.manager().transfers()[0].state, State::failed) << c.name;
        EXPECT_EQ(filesIn(privateHome().downloads()), QStringList()) << c.name;
        EXPECT_EQ(ourTemporaryFiles(), QStringList()) << c.name;
    }
}

// sz killed mid-file says nothing more: the silence timer ends the transfer as failed, and the partial
// file is gone.  The clock is the test's, so the ten-second silences pass at once.
TEST_F(TransfersZmodemLrzsz, SzKilledMidFileFailsTheRecordAndLeavesNoPartialFile)
{
    boardFile("huge.bin", randomBytes(24 * 1024 * 1024, 6));
    ManualScheduler scheduler;
    ZmodemPeer peer(manualClock(scheduler));
    bool killed = false;
    peer.onTraffic = [&](qint64 received, qint64) {
        // The flag keeps the signal to a single one, although chunks already on their way can
        // still call this afterwards.
        if (received > 256 * 1024 && !killed) {
            killed = true;
            ::kill(peer.childPID(), SIGKILL);
        }
    };
    ASSERT_TRUE(peer.start({ "/usr/bin/sz", "-q", "huge.bin" }, board_.path()));
    // This waits for the program alone. The session doesn't end with it, as the next checks show,
    // because its silence timer runs on the test's clock, which hasn't moved yet.
    ASSERT_TRUE(waitFor([&] { return peer.exitStatus().has_value(); }, 60'000));
    ASSERT_TRUE(killed);
    EXPECT_FALSE(peer.sessionEnded());
    // The partial file is already there under its final name, so the empty folder at the end
    // proves that it was removed.
    ASSERT_EQ(filesIn(privateHome().downloads()), QStringList { "huge.bin" });

    // Each step moves the clock by one silence and then lets queued events run. The test doesn't
    // assume how many silences the session allows; the limit of 20 only keeps it from looping
    // forever.
    for (int tick = 0; tick < 20 && !peer.sessionEnded(); ++tick) {
        scheduler.advance(inMilliseconds(ZmodemTransferSession::silenceSeconds));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(peer.sessionEnded());
    EXPECT_EQ(peer.session()->state(), ZmodemTransferSession::TransferState::failed);
    ASSERT_EQ(peer.manager().transfers().size(), 1);
    EXPECT_EQ(peer.manager().transfers()[0].state, State::failed);
    EXPECT_EQ(filesIn(privateHome().downloads()), QStringList());
}

} // namespace
} // namespace tavren::test
