// One upload of a large file (1 GiB by default, TAVREN_UPLOAD_BYTES to change) to the share program's
// HTTPS upload server on 127.0.0.1 (tests/peers/fakeboard/share_upload_server.py), by the share program's
// ShareUpload and by the transfers' own upload, each on the same server.  Counters: bytes per second and
// the growth of the resident set while the upload ran (peak after minus resident before); the goal is under
// 16 MiB.  Compare with curl by hand:  curl -k -T FILE https://127.0.0.1:PORT/u  (the port is printed).
// Run:  build-rel/bench/tavren_share_upload_bench

#include "TestCertificates.h"

#include "share/ShareUpload.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>

namespace {

using namespace tavren;

// Finds the line that starts with field, which must include the colon. For "VmRSS:" a line holding
// "12345 kB" after it gives 12345. An unreadable file or a missing field gives 0.
qint64 statusKiB(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return 0;
}

// On Linux this sets the peak (VmHWM) back to the current resident size. Without it, the peak left
// by an earlier benchmark would count towards the next one. The buffered write reaches the kernel
// when clear is closed at the end of the function.
void resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Setup {
    ~Setup()
    {
        // Null when start() returned before making the process, as when no certificate could be
        // made.
        if (server) {
            server->closeWriteChannel(); // the server ends when its input closes
            // If the server is still running after five seconds, the QProcess destructor kills it.
            server->waitForFinished(5000);
        }
    }

    // Declared first so that it is destroyed last: the directory goes only after the objects that
    // use files in it, such as suite.
    QTemporaryDir dir;
    TestCertificates certificates;
    std::unique_ptr<QProcess> server;
    quint16 port = 0;
    QString file;
    qint64 size = 0;
    std::unique_ptr<Defaults> suite;
    std::unique_ptr<CertificateTrust> trust;

    bool start()
    {
        const std::optional<CertificateFiles> files = certificates.selfSignedLeaf("uploads", { "127.0.0.1" });
        if (!files)
            return false;
        server = std::make_unique<QProcess>();
        server->start("python3",
            { QString(TAVREN_SOURCE_DIR) + "/tests/peers/fakeboard/share_upload_server.py", "--cert",
                files->certificate, "--key", files->key });
        if (!server->waitForStarted(10000) || !server->waitForReadyRead(20000))
            return false;
        const QByteArray line = server->readLine();
        // Skips the first five characters of the line and reads the rest as the port. Text that is
        // no number gives 0, which the return at the end turns into a failed start.
        port = quint16(line.mid(5).trimmed().toUInt());
        std::cerr << "upload server on port " << port << "\n";
        size = qEnvironmentVariableIsSet("TAVREN_UPLOAD_BYTES")
            ? qEnvironmentVariable("TAVREN_UPLOAD_BYTES").toLongLong()
            : qint64(1) << 30;
        file = dir.filePath("big.bin");
        QFile big(file);
        if (!big.open(QIODevice::WriteOnly))
            return false;
        // Written block by block, so making the file needs about 1 MiB of memory and not its full
        // size. A size of 1,500,000 is written as 1,048,576 and then 451,424 bytes. The file is
        // flushed and closed when big goes out of scope, before an upload can read it.
        const QByteArray block(1 << 20, 'z');
        for (qint64 written = 0; written < size; written += block.size())
            big.write(block.constData(), std::min<qint64>(block.size(), size - written));
        std::cerr << "file " << file.toStdString() << "\n";
        suite = std::make_unique<Defaults>(dir.filePath("suite.conf"));
        trust = std::make_unique<CertificateTrust>(*suite);
        trust->setTrustAnchors(QList<QSslCertificate>());
        return port != 0;
    }
};

// Made on first use, removed (with its 1 GiB file) when main ends.
std::unique_ptr<Setup>& setupSlot()
{
    static std::unique_ptr<Setup> slot;
    return slot;
}

// Shared by both benchmarks, so they send the same file to the same server. They call it before
// their timed loops, which keeps the making of the file out of the results. A failed start leaves
// the slot filled, so it is not tried again.
Setup& setup()
{
    std::unique_ptr<Setup>& slot = setupSlot();
    if (!slot) {
        slot = std::make_unique<Setup>();
        if (!slot->start())
            std::cerr << "the upload server did not start\n";
    }
    return *slot;
}

// Runs the event loop of this thread until done() holds. The uploads make their progress in these
// events, so blocking here instead would stop them. There is no time limit: done() has to come
// true through an event.
void runUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void report(benchmark::State& state, qint64 residentBefore)
{
    // Both values are in KiB, so a peak of 68,192 after 60,000 at the start gives 8 MiB. The peak
    // is used because memory freed before the end would not show in the final resident size.
    state.counters["rssGrowthMiB"] = static_cast<double>(statusKiB("VmHWM:") - residentBefore) / 1024.0;
    state.SetBytesProcessed(state.iterations() * setup().size);
}

void BM_ShareUpload(benchmark::State& state)
{
    Setup& s = setup();
    qint64 before = 0;
    for (auto _ : state) {
        // The peak is reset and the resident size read before the upload object exists, so the
        // growth includes what the object itself allocates.
        resetPeak();
        before = statusKiB("VmRSS:");
        ShareUpload upload(
            s.file, "/u", ShareBoard { QUuid::createUuid(), "Dune", "127.0.0.1", 23, true, "a" }, s.port);
        upload.setCertificateTrust(s.trust.get());
        bool done = false;
        upload.start([&](const std::optional<ShareFailure>& failure) {
            if (failure)
                state.SkipWithError(failure->description().toStdString().c_str());
            // Set after a failure too, otherwise runUntil() would not return.
            done = true;
        });
        runUntil([&] { return done; });
    }
    report(state, before);
}
// One iteration, since each sends the whole file. Real time is used because much of the work is
// waiting for the server, which is a separate process and does not count in this one's CPU time.
BENCHMARK(BM_ShareUpload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransfersUpload(benchmark::State& state)
{
    Setup& s = setup();
    qint64 before = 0;
    for (auto _ : state) {
        resetPeak();
        before = statusKiB("VmRSS:");
        FileTransferManager manager;
        manager.setCertificateTrust(s.trust.get());
        manager.setConnectedHost("127.0.0.1");
        manager.uploadChatAttachment(s.file, QUrl(QString("https://127.0.0.1:%1/u").arg(s.port)));
        // The list may still be empty at first, and first() needs an entry, so isEmpty() is tested
        // before it. Leaving both pending and active ends the wait, whatever the outcome.
        runUntil([&] {
            return !manager.transfers().isEmpty()
                && manager.transfers().first().state != FileTransfer::TransferState::active
                && manager.transfers().first().state != FileTransfer::TransferState::pending;
        });
    }
    report(state, before);
}
BENCHMARK(BM_TransfersUpload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done here while the application object still exists. Left to static destruction, the server
    // process would be stopped only after main had destroyed it.
    setupSlot().reset();
    return 0;
}
