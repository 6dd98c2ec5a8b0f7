// Run by hand: build/bench/tavren_transfers_bench (needs lrzsz, python3, openssl and curl).
//
// ZMODEM: `sz` of a 200 MiB random file in a pseudo-terminal of the local shell client into our transfer
// session, against `sz` into `rz` joined by a pty pair (rz on the master, as our client sits).
// HTTPS: a 1 GiB download and upload through FileTransferManager against curl, both to the same Python
// http.server over TLS on 127.0.0.1.  Each run reports `peak_rss_growth_mib`: how far this process's peak
// resident memory rose during the run; bodies stream through disk, so it stays flat whatever the size.
#include "TransferTestSupport.h"
#include "ZmodemPeer.h"

#include "transfers/FileTransferManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Measures file transfers through the client's own ZMODEM session and HTTPS manager, and the same
// payloads through sz, rz and curl for comparison. bigFile prepares the sources outside the timed
// part, and each benchmark times its transfer itself and reports that as manual time. The HTTPS
// benchmarks share one server, which httpsBoard starts on first use. The benchmarks of our own
// code also read the process's peak memory before and after their loops.
constexpr qint64 zmodemSize = 200LL * 1024 * 1024;
constexpr qint64 httpSize = 1024LL * 1024 * 1024;

// Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so the difference
// between two readings shows just the growth above the earlier peak.
double peakRssMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A random file written in pieces, never held whole.
QString bigFile(const QString& name, qint64 size)
{
    const QString path = QDir(privateHome().dir.path()).filePath(name);
    // A file of the right size is reused, so the two ZMODEM benchmarks share one source. The size
    // is the whole test; a different length is written anew.
    if (QFileInfo(path).size() == size)
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Writes pieces of 8 MiB, each with its own seed: 200 MiB takes 25 pieces with seeds 1 to 25.
    // The min cuts the last piece when the size is not a multiple of 8 MiB.
    for (qint64 done = 0, seed = 1; done < size; done += 8 * 1024 * 1024, ++seed)
        file.write(randomBytes(std::min<qint64>(8 * 1024 * 1024, size - done), quint32(seed)));
    return path;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ZmodemSessionFromSz(benchmark::State& state)
{
    const QString source = bigFile(QStringLiteral("zmodem-source.bin"), zmodemSize);
    // Read after the source exists, so the buffers used to write it are already part of the
    // baseline.
    const double rssBefore = peakRssMiB();
    for (auto _ : state) {
        // Clears earlier downloads, so the size check below sees the file of this iteration.
        emptyPrivateFolders();
        ZmodemPeer peer;
        const auto start = std::chrono::steady_clock::now();
        // sz gets the bare file name and the folder separately. A failed start and a transfer
        // still running after ten minutes end in the same error.
        if (!peer.start({ QStringLiteral("/usr/bin/sz"), QStringLiteral("-q"), QFileInfo(source).fileName() },
                QFileInfo(source).path())
            || !peer.waitForEnd(600'000)) {
            state.SkipWithError("the transfer did not end");
            return;
        }
        state.SetIterationTime(since(start));
        // Checked after the time is recorded. It compares the length, not the contents.
        if (QFileInfo(QDir(privateHome().downloads()).filePath(QFileInfo(source).fileName())).size()
            != zmodemSize)
            state.SkipWithError("short file");
    }
    state.SetBytesProcessed(state.iterations() * zmodemSize);
    state.counters["peak_rss_growth_mib"] = peakRssMiB() - rssBefore;
}
BENCHMARK(BM_ZmodemSessionFromSz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Starts a tool with its input and output on fd and returns its pid at once. The flag marks the
// sending side: it takes the terminal as its controlling one and gets the file name as argument,
// while for rz the argument list ends after -q.
pid_t spawnOn(int fd, const char* program, const char* folder, bool makeControllingTerminal)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A process can take a controlling terminal only as a session leader without one, so
        // setsid has to come before the ioctl.
        if (makeControllingTerminal) {
            ::setsid();
            ::ioctl(fd, TIOCSCTTY, 0);
        }
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        // Messages on stderr are discarded, and so stay out of the benchmark's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        // The tools work with relative names, so the folder decides where sz finds the file and
        // where rz puts it. The child leaves through _exit, which skips the exit handlers
        // inherited from the parent.
        if (::chdir(folder) != 0)
            ::_exit(126);
        ::execl(program, program, "-q", makeControllingTerminal ? "zmodem-source.bin" : nullptr, nullptr);
        ::_exit(127);
    }
    return pid;
}

void BM_SzIntoRzOverAPtyPair(benchmark::State& state)
{
    const QString source = bigFile(QStringLiteral("zmodem-source.bin"), zmodemSize);
    // Kept in named variables because spawnOn receives pointers into them.
    const QByteArray sourceFolder = QFile::encodeName(QFileInfo(source).path());
    const QByteArray target = QFile::encodeName(privateHome().downloads());
    for (auto _ : state) {
        emptyPrivateFolders();
        int master = -1;
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            state.SkipWithError("openpty failed");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        // sz sits on the slave as a program in a terminal does, and rz on the master in the
        // client's place.
        const pid_t sz = spawnOn(slave, "/usr/bin/sz", sourceFolder.constData(), true);
        const pid_t rz = spawnOn(master, "/usr/bin/rz", target.constData(), false);
        ::close(slave);
        ::close(master);
        // The time ends when both tools have exited. Their exit codes are not examined; the size
        // of the received file decides.
        int status = 0;
        ::waitpid(rz, &status, 0);
        ::waitpid(sz, nullptr, 0);
        state.SetIterationTime(since(start));
        if (QFileInfo(QDir(privateHome().downloads()).filePath(QStringLiteral("zmodem-source.bin"))).size()
            != zmodemSize)
            state.SkipWithError("short file");
    }
    state.SetBytesProcessed(state.iterations() * zmodemSize);
}
BENCHMARK(BM_SzIntoRzOverAPtyPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The server, its certificate trust and the 1 GiB file for the HTTPS benchmarks. Members are
// destroyed in reverse order, so the server goes before the folder it serves.
struct HttpsBoard {
    QTemporaryDir served;
    std::unique_ptr<TrustFixture> trust;
    BoardHttpServer server;
    QString file;
    bool ready = false;
    HttpsBoard()
    {
        // Without TLS material the constructor stops here and ready stays false, which the
        // benchmarks report as an error.
        const TestTls* tls = testTls();
        if (!tls)
            return;
        trust = std::make_unique<TrustFixture>();
        file = bigFile(QStringLiteral("http-source.bin"), httpSize);
        // A symbolic link gives the file its served name without copying 1 GiB.
        QFile::link(file, served.filePath(QStringLiteral("big.bin")));
        ready = server.start(served.path(), &tls->board);
    }
};

// Built on the first call and kept until the program ends, so later benchmarks reuse the running
// server and the file.
HttpsBoard& httpsBoard()
{
    static HttpsBoard board;
    return board;
}

void BM_ManagerHttpsDownload(benchmark::State& state)
{
    HttpsBoard& board = httpsBoard();
    if (!board.ready) {
        state.SkipWithError("the board did not start");
        return;
    }
    const double rssBefore = peakRssMiB();
    for (auto _ : state) {
        emptyPrivateFolders();
        FileTransferManager manager;
        // The manager is given a plain pointer; the board is static and so outlives each manager.
        manager.setCertificateTrust(board.trust->trust.get());
        manager.setConnectedHost(QStringLiteral("127.0.0.1"));
        // Replaces the reveal step with one that does nothing.
        manager.onRevealFile = [](const QString&) {};
        const auto start = std::chrono::steady_clock::now();
        manager.startDownload(
            QUrl(board.server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/file/big.bin"))),
            QStringLiteral("big.bin"), std::nullopt);
        // Waits until no transfer is active, for at most ten minutes. The state check below tells
        // a completed download from one that failed or ran out of time.
        waitFor([&] { return !manager.hasActiveTransfers(); }, 600'000);
        state.SetIterationTime(since(start));
        if (manager.transfers().constLast().state != FileTransfer::TransferState::completed)
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(state.iterations() * httpSize);
    state.counters["peak_rss_growth_mib"] = peakRssMiB() - rssBefore;
}
BENCHMARK(BM_ManagerHttpsDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ManagerHttpsUpload(benchmark::State& state)
{
    HttpsBoard& board = httpsBoard();
    if (!board.ready) {
        state.SkipWithError("the board did not start");
        return;
    }
    const double rssBefore = peakRssMiB();
    for (auto _ : state) {
        // A new manager for each iteration, so the last entry in its list is this upload.
        FileTransferManager manager;
        manager.setCertificateTrust(board.trust->trust.get());
        manager.setConnectedHost(QStringLiteral("127.0.0.1"));
        const auto start = std::chrono::steady_clock::now();
        manager.uploadFile(
            board.file, QUrl(board.server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/upload"))));
        waitFor([&] { return !manager.hasActiveTransfers(); }, 600'000);
        state.SetIterationTime(since(start));
        if (manager.transfers().constLast().state != FileTransfer::TransferState::completed)
            state.SkipWithError("the upload failed");
    }
    state.SetBytesProcessed(state.iterations() * httpSize);
    state.counters["peak_rss_growth_mib"] = peakRssMiB() - rssBefore;
}
BENCHMARK(BM_ManagerHttpsUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The time includes starting the curl process. Callers must move exactly httpSize bytes, as the
// throughput is computed from that constant.
void runCurl(benchmark::State& state, const QStringList& arguments)
{
    for (auto _ : state) {
        emptyPrivateFolders();
        QProcess curl;
        const auto start = std::chrono::steady_clock::now();
        // -f turns an HTTP error status into a failing exit code, so an error page does not pass
        // for a transfer; -k accepts the test server's certificate without verifying it; -sS hides
        // progress but keeps error messages.
        curl.start(QStringLiteral("curl"), QStringList { QStringLiteral("-sSfk") } + arguments);
        // waitForFinished also returns false when curl could not be started.
        if (!curl.waitForFinished(600'000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(since(start));
    }
    state.SetBytesProcessed(state.iterations() * httpSize);
}

void BM_CurlHttpsDownload(benchmark::State& state)
{
    HttpsBoard& board = httpsBoard();
    if (!board.ready) {
        state.SkipWithError("the board did not start");
        return;
    }
    // Writes to a real file in the downloads folder, so curl's time includes storing the body.
    runCurl(state,
        { QStringLiteral("-o"), QDir(privateHome().downloads()).filePath(QStringLiteral("big.bin")),
            board.server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/file/big.bin")) });
}
BENCHMARK(BM_CurlHttpsDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CurlHttpsUpload(benchmark::State& state)
{
    HttpsBoard& board = httpsBoard();
    if (!board.ready) {
        state.SkipWithError("the board did not start");
        return;
    }
    // -T streams the file (--data-binary @file would read it into memory first).
    runCurl(state,
        { QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-T"), board.file,
            QStringLiteral("-o"), QStringLiteral("/dev/null"),
            board.server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/upload")) });
}
// Two fixed iterations, as for the manager's upload, so both figures rest on the same number of
// runs.
BENCHMARK(BM_CurlHttpsUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, because the manager's transfers and the waiting need Qt's
    // event handling.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
