// The mbox import through a mail session, on the archives that tavren_mail_bench writes (run it once first:
// it makes $TMPDIR/tavren-mail-bench/archive-256MiB.mbox and archive-1024MiB.mbox):
//   MboxImportFloor/*      the pre-scan and the split alone, as the import does them, into nothing
//   MboxImportAtOnce/*     the whole import into an in-process board that answers each batch at once
//   MboxImportLate/*       the same board answering each batch after 100 ms
// Each run is a child process of its own; its peak resident memory (VmHWM) is reported as peak_rss_MiB.
//   ContactsMatch          ContactsHelper::matches("an", 5) over 20,000 addresses
//   ContactsPlainLoop      a plain loop over pre-lowercased strings doing the same

#include "TavrenANSI/Log.h"
#include "boardsession/BoardTransport.h"
#include "mail/ContactsHelper.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"

#include "MimeParsing/MboxParser.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tavren;

namespace {

// Times mailbox imports in fresh child processes and contact lookups in this one. For an import,
// importCase finds the archive and runChild re-executes the program with --import-child, which
// makes main call runImport instead of the benchmark library. The child prints its message count
// and peak memory on one line, and the parent reads that from a pipe and turns it into counters.
// InProcessBoard stands in for the network: its replies are posted through the child's event loop,
// which therefore has to be running. The two contact benchmarks search the same generated book,
// one through the helper and one with a bare loop.
fs::path archive(int mebibytes)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so archive(256) then gives
    // /tmp/tavren-mail-bench/archive-256MiB.mbox.
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "tavren-mail-bench"
        / ("archive-" + std::to_string(mebibytes) + "MiB.mbox");
}

// Returns 0 when the status file has no such line, so a zero means "not measured".
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind with position 0 is a prefix test. Skipping the 6 characters of "VmHWM:" leaves the
    // blanks, which strtol passes over, and the number, where it stops before the unit.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// A board inside the process: it logs in at once, counts what an import sends and answers each batch once
// its last binary packet has come, at once or after `answerDelay`.  Every send is one whole frame.
class InProcessBoard final : public BoardTransport {
public:
    explicit InProcessBoard(std::chrono::milliseconds answerDelay)
        : answerDelay_(answerDelay)
    {
    }

    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override
    {
        connected_ = true;
        // Posted rather than called directly, so connect() has returned before the session hears
        // that the board is ready.
        QTimer::singleShot(0, [this] {
            if (onReady)
                onReady();
            // The length 4 is given because the prefix is raw bytes, not text; the first frame
            // follows it in the same delivery.
            deliver(QByteArray("TVP\x01", 4) + frame(1, R"({"type":"unreadCount","count":0})"));
        });
    }
    void disconnect() override { connected_ = false; }
    void closeAsLost(std::string_view) override { connected_ = false; }
    bool isConnected() const override { return connected_; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }

    // Takes the first byte as the frame type and the next four as its length, so anything under 5
    // bytes has no complete header and is dropped.
    void send(const QByteArray& bytes) override
    {
        if (bytes.size() < 5)
            return;
        if (bytes[0] == 2) {
            ++binaries;
            // Reaches zero on the last packet of the batch: a list of 50 entries sets awaited to
            // 50, and the 50th binary frame triggers the reply.
            if (--awaited == 0)
                answer(R"({"type":"importResult","count":50,"folder":"Inbox"})", answerDelay_);
            return;
        }
        // A view past the header, without a copy; the check on the size above is what makes
        // sliced(5) valid.
        const QByteArrayView payload = QByteArrayView(bytes).sliced(5);
        // A board reads the list; this one only counts it: each entry is an object that starts with
        // "fromName", which cannot stand unescaped inside a JSON string.
        if (payload.startsWith(R"({"type":"importRaw")"))
            awaited = QByteArray::fromRawData(payload.data(), payload.size()).count(R"({"fromName":)");
        else if (payload.startsWith(R"({"type":"importFinalize")"))
            answer(R"({"type":"importFinalized"})", std::chrono::milliseconds(0));
    }

    // Binary frames seen over the whole run; runImport returns it as the number of messages.
    qsizetype binaries = 0;
    qsizetype awaited = 0;

private:
    // Builds the type byte, the payload length in four bytes with the highest first, and the
    // payload. A payload of 300 bytes gets the length bytes 00 00 01 2C.
    static QByteArray frame(char type, const QByteArray& payload)
    {
        QByteArray out(5, '\0');
        out[0] = type;
        const quint32 length = quint32(payload.size());
        for (int i = 0; i < 4; ++i)
            out[1 + i] = char((length >> (24 - 8 * i)) & 0xff);
        return out + payload;
    }
    void deliver(const QByteArray& bytes)
    {
        if (onDataReceived)
            onDataReceived(bytes);
    }
    void answer(const char* json, std::chrono::milliseconds delay)
    {
        const QByteArray bytes = frame(1, json);
        // The frame is captured by value because the timer fires after answer() has returned.
        QTimer::singleShot(delay, [this, bytes] { deliver(bytes); });
    }

    std::chrono::milliseconds answerDelay_;
    bool connected_ = false;
};

// The child's side.
std::size_t runImport(const std::string& mode, const fs::path& path, int argc, char** argv)
{
    // Returns before any Qt application or session exists, so the floor's peak memory holds just
    // the parser's work.
    if (mode == "floor") {
        const auto scanned = MboxParser::scan(path);
        std::set<std::string> folders;
        for (const auto& [folder, count] : std::get<MboxScanResult>(scanned).folders)
            folders.insert(folder);
        std::size_t bytes = 0;
        // Each message is dropped once its sizes are added, so nothing piles up in this callback.
        const auto split = MboxParser::parseStreaming(path, folders, {},
            [&](MboxParser::RawMessage&& message) { bytes += message.rawData.size() + message.body.size(); });
        benchmark::DoNotOptimize(bytes);
        return std::size_t(std::get<MboxParser::SplitResult>(split).handedCount);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    auto owned = std::make_unique<InProcessBoard>(std::chrono::milliseconds(mode == "late" ? 100 : 0));
    // Ownership moves into the session with the services; this plain pointer is kept to read the
    // count at the end, while the session is still alive.
    InProcessBoard* board = owned.get();
    MailSession::Services services;
    services.transport = std::move(owned);
    services.defaults = &defaults;
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = "bench";
    favorite.host = "127.0.0.1";
    favorite.port = 2323;
    MailSession session(favorite, "bench", "bench", std::move(services));
    const QString file = QString::fromStdString(path.string());
    // The signal also comes when a scan starts, hence the check for a finished scan with a result.
    // Each folder found is then chosen, so the import leaves none out.
    QObject::connect(&session, &MailSession::isScanningChanged, [&] {
        if (session.isScanning() || !session.scanResult())
            return;
        QSet<QString> folders;
        for (const auto& [folder, count] : session.scanResult()->folders)
            folders.insert(QString::fromStdString(folder));
        session.importMboxStreaming(file, folders);
    });
    QObject::connect(&session, &MailSession::isImportingChanged, [&] {
        if (!session.isImporting())
            app.quit();
    });
    // Must be set before connect(), as it starts the chain: connected, scan, import, and quit once
    // importing has ended.
    session.onConnected.append([&] { session.scanMbox(file); });
    session.connect();
    app.exec();
    return std::size_t(board->binaries);
}

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    std::size_t messages = 0;
};

// The time runs from before the fork until the child has been reaped, so it includes the start of
// the new process. If no pipe can be made the result is all zeros.
ChildRun runChild(const std::string& mode, const fs::path& path)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        // The strings are local and mutable because execv takes pointers to non-const char. With
        // the program name they make the four arguments main checks for.
        std::string self = "/proc/self/exe", flag = "--import-child", file = path.string();
        std::string modeText = mode;
        char* arguments[] = { self.data(), flag.data(), modeText.data(), file.data(), nullptr };
        execv(arguments[0], arguments);
        // Reached when execv fails; _Exit leaves without flushing the stdio buffers copied from
        // the parent.
        std::_Exit(127);
    }
    // The parent has to close its own write end, or the read loop below would never see the end of
    // the output.
    close(channel[1]);
    std::string output;
    char chunk[256];
    ssize_t got;
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, std::size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.messages = std::size_t(std::strtoull(output.c_str(), nullptr, 10));
    // The output "5000 204800" gives 5000 messages, and the number after the last space gives
    // 204800 / 1024 = 200 MiB.
    if (const std::size_t last = output.find_last_of(' '); last != std::string::npos)
        run.peakMiB = std::strtod(output.c_str() + last + 1, nullptr) / 1024.0;
    return run;
}

void importCase(benchmark::State& state, const char* mode)
{
    const fs::path path = archive(int(state.range(0)));
    if (!fs::exists(path)) {
        state.SkipWithError(
            "no archive: run tavren_mail_bench --benchmark_filter=MboxArchiveTavrenSplitOnly first");
        return;
    }
    ChildRun run;
    for (auto _ : state) {
        // Overwritten by each iteration, so the counters below describe the last run, while the
        // time covers them all.
        run = runChild(mode, path);
        state.SetIterationTime(run.seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
    state.counters["peak_rss_MiB"] = run.peakMiB;
    state.counters["messages"] = double(run.messages);
}

void MboxImportFloor(benchmark::State& state)
{
    importCase(state, "floor");
}
void MboxImportAtOnce(benchmark::State& state)
{
    // runImport does not look for "now": a mode other than "floor" and "late" gives a delay of
    // zero.
    importCase(state, "now");
}
void MboxImportLate(benchmark::State& state)
{
    importCase(state, "late");
}

// 20,000 addresses in 10,000 contacts, about one in forty holding "an" somewhere, none of them early.
QByteArray contactBook()
{
    static const char* given[] = { "Olga", "Pete", "Rudi", "Sven", "Tobi", "Uwe", "Vero", "Wim" };
    static const char* family[] = { "Berg", "Cole", "Dorf", "Eck", "Fox", "Gold", "Holt", "Ivo" };
    QByteArray book;
    for (int i = 0; i < 10000; ++i) {
        // The first match is i = 2040, named Berg;Wiman, so 2,040 contacts with 4,080 addresses
        // stand before it in the book.
        const bool match = i > 2000 && i % 40 == 0;
        book += "BEGIN:VCARD\nVERSION:3.0\nN:" + QByteArray(family[i % 8]) + ";"
            + QByteArray(given[(i / 8) % 8]) + (match ? "an" : "") + "\nEMAIL:p" + QByteArray::number(i)
            + "@mail.example\nEMAIL:q" + QByteArray::number(i) + "@work.example\nEND:VCARD\n";
    }
    return book;
}

void ContactsMatch(benchmark::State& state)
{
    QTemporaryDir dir;
    {
        // The inner block closes the file, which writes out its buffer before the book is read.
        QFile file(dir.filePath("book.vcf"));
        file.open(QIODevice::WriteOnly);
        file.write(contactBook());
    }
    Defaults defaults(dir.filePath("settings.conf"));
    // Set before the helper is constructed, so the source is in place when it starts loading.
    defaults.setValue("contactsSource", dir.filePath("book.vcf"));
    ContactsHelper helper(defaults);
    // Loading ends through events, so they are processed here; the timed loop starts with the book
    // complete.
    while (helper.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    state.counters["addresses"] = double(helper.contacts().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(helper.matches("an", 5));
}

void ContactsPlainLoop(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<std::pair<QString, QString>> lowered;
    {
        QFile file(dir.filePath("book.vcf"));
        file.open(QIODevice::WriteOnly);
        file.write(contactBook());
    }
    // Reading and lowercasing stay outside the timed loop, which leaves the search and the
    // building of results.
    for (const ContactsHelper::Entry& entry : ContactsHelper::readBook(dir.filePath("book.vcf")))
        lowered.append({ entry.name.toLower(), entry.email.toLower() });
    for (auto _ : state) {
        QStringList out;
        const QString needle = QStringLiteral("an");
        for (const auto& [name, email] : lowered) {
            if (name.contains(needle) || email.contains(needle))
                out.append(name + " <" + email + ">");
            // The same limit of five that ContactsMatch passes to the helper.
            if (out.size() == 5)
                break;
        }
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

// Arg is the archive size in MiB that importCase reads as range(0). Manual time makes the library
// use the seconds measured around the child.
BENCHMARK(MboxImportFloor)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(MboxImportAtOnce)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(MboxImportLate)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(ContactsMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContactsPlainLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Tested before anything else is set up: runImport creates its own QCoreApplication, and the
    // benchmark library must not parse these arguments.
    if (argc == 4 && std::string(argv[1]) == "--import-child") {
        const std::size_t messages = runImport(argv[2], argv[3], argc, argv);
        // The peak is read after the import has finished, so it covers the whole run. runChild
        // depends on this order and on the space between the numbers.
        std::printf("%zu %ld\n", messages, peakKiB());
        return 0;
    }
    QCoreApplication app(argc, argv); // the contacts' load reports back through the event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
