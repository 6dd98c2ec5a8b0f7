// Mail decoding against GMime 3 and Python on the same files:
//   MimeParse/*      every message of a corpus that Python's email package writes (make_bench_corpus.py)
//   MboxArchive*/*   the import's pre-scan and split (and the split alone) of an archive of 256 MiB and of 1
//   GiB that this program
//                    writes itself; each run is a child process of its own, whose peak resident memory
//                    (VmHWM) is reported as peak_rss_MiB (flat in the archive size for a streaming reader)
// Files are made on the first run under $TMPDIR/tavren-mail-bench (or /tmp) and reused afterwards.
// Python's figures come from python_mail_bench.py, which times its own work; they are slow, so
// --benchmark_filter=-Python leaves them out.

#include "GMimeDriver.h"

#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tavren;

// Part of the folder name and an argument of the script, so a new value makes a new corpus beside
// the old one.
constexpr int corpusSize = 1000;

fs::path workFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be relative to the current one.
    fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "tavren-mail-bench";
    fs::create_directories(folder);
    return folder;
}

std::string benchScript(const char* name)
{
    return std::string(TAVREN_SOURCE_DIR) + "/bench/mail/" + name;
}

fs::path corpusFolder()
{
    fs::path folder = workFolder() / ("corpus-" + std::to_string(corpusSize));
    // The marker is written after the script has ended with 0. A run cut short leaves no marker,
    // and the next one makes the corpus again.
    if (!fs::exists(folder / "done")) {
        std::string command = "python3 " + benchScript("make_bench_corpus.py") + " " + folder.string() + " "
            + std::to_string(corpusSize);
        if (std::system(command.c_str()) != 0)
            return {};
        std::ofstream(folder / "done") << "ok\n";
    }
    return folder;
}

// Loaded once and kept in memory, so that reading the disk stays out of the parse times and both
// in-process parsers get the same bytes. A failure of the script is kept too: the list then stays
// empty until the program ends.
const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> loaded;
        fs::path folder = corpusFolder();
        if (folder.empty())
            return loaded;
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".eml")
                paths.push_back(entry.path());
        // Directory order is unspecified; sorting gives the runs one order of messages.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            loaded.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return loaded;
    }();
    return messages;
}

std::size_t corpusBytes()
{
    std::size_t total = 0;
    for (const auto& message : corpus())
        total += message.size();
    return total;
}

// The archive: four kinds of message in turn (plain, quoted-printable HTML, alternative, mixed with a
// base64 file), with labels, Message-IDs and quoted "From " lines, until it holds `mebibytes`.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const fs::path& path)
        : out_(path, std::ios::binary)
    {
    }

    // Writes whole messages, testing the size before each, so the archive may pass the wanted size
    // by part of the last message.
    void write(std::size_t bytes)
    {
        std::size_t written = 0;
        for (int n = 0; written < bytes; ++n) {
            std::string message = make(n);
            out_.write(message.data(), static_cast<std::streamsize>(message.size()));
            written += message.size();
        }
    }

private:
    std::string words(int count)
    {
        // The word "über" is split because \xBC followed directly by "be" would be read as one
        // longer hex escape.
        static const char* vocabulary[] = { "board", "mail", "terminal", "reply", "forward", "message", "the",
            "of", "and", "to", "caf\xC3\xA9",
            "\xC3\xBC"
            "ber",
            "na\xC3\xAF"
            "ve",
            "sysop", "door", "game" };
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += vocabulary[random_() % std::size(vocabulary)];
            // A line holds 12 words. The newline added at the end makes whatever follows start on
            // a new line: words(300) gives 25 lines and then an empty one.
            text += (i % 12 == 11) ? "\n" : " ";
        }
        return text + "\n";
    }

    std::string base64Lines(std::size_t bytes)
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        // Rounded up to whole groups of four: 48 * 1024 = 49152 bytes give 16384 * 4 = 65536
        // characters. Random characters of the alphabet already decode as base64, so nothing is
        // encoded and no padding is needed.
        std::size_t characters = (bytes + 2) / 3 * 4;
        for (std::size_t i = 0; i < characters; ++i) {
            text += alphabet[random_() % 64];
            if (i % 76 == 75)
                text += '\n';
        }
        return text + "\n";
    }

    // The number n chooses the kind by n % 4 and the labels by n % 7, so 28 messages in a row
    // cover each pairing of the two: message 9 is the HTML kind labelled "Work,Inbox".
    std::string make(int n)
    {
        static const char* labels[] = { "Inbox", "Sent,Inbox", "Work,Inbox", "Archived,Opened",
            "Trips,Starred", "Inbox,Category Promotions", "Spam" };
        static const char* weekdays[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
        std::string id = std::to_string(n);
        std::string m = std::string("From sender") + id + "@example.org " + weekdays[n % 7]
            + " Jan  1 10:00:00 2024\n" + "From: \"Sender " + id + "\" <sender" + id
            + "@example.org>\nTo: reader@example.org\n" + "Subject: =?utf-8?q?Archive_message_" + id
            + "_=C3=BCber?=\n" + "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMessage-ID: <archive-" + id
            + "@example.org>\n" + "X-Gmail-Labels: " + labels[n % std::size(labels)] + "\n";
        switch (n % 4) {
        case 0:
            // A body line that began with a bare "From " could be taken for the start of a
            // message, hence the leading ">".
            m += "Content-Type: text/plain; charset=utf-8\n\n" + words(300) + ">From the archive\n";
            break;
        case 1:
            // The "=" at the line end is a quoted-printable soft break, which makes the decoder
            // join the two lines; =C3=A9 is é in UTF-8.
            m += "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n<p>"
                + words(800) + "</p>=\n<p>caf=C3=A9</p>\n";
            break;
        case 2:
            m += "Content-Type: multipart/alternative; boundary=\"alt-" + id + "\"\n\n--alt-" + id
                + "\nContent-Type: text/plain; charset=utf-8\n\n" + words(600) + "--alt-" + id
                + "\nContent-Type: text/html; charset=utf-8\n\n<p>" + words(600) + "</p>\n--alt-" + id
                + "--\n";
            break;
        default:
            m += "Content-Type: multipart/mixed; boundary=\"mix-" + id + "\"\n\n--mix-" + id
                + "\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
                  "quoted-printable\n\n"
                + words(200) + "--mix-" + id
                + "\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"f.pdf\"\n"
                  "Content-Transfer-Encoding: base64\n\n"
                + base64Lines(48 * 1024) + "--mix-" + id + "--\n";
        }
        return m + "\n";
    }

    std::ofstream out_;
    std::mt19937 random_ { 27 };
};

fs::path archive(int mebibytes)
{
    fs::path path = workFolder() / ("archive-" + std::to_string(mebibytes) + "MiB.mbox");
    if (!fs::exists(path)) {
        fs::path partial = path;
        partial += ".partial";
        // The writer is a temporary, destroyed at the end of this statement, so the file is closed
        // before it is renamed. An interrupted run leaves just the partial file, which the next
        // one overwrites.
        ArchiveWriter(partial).write(static_cast<std::size_t>(mebibytes) * 1024 * 1024);
        fs::rename(partial, path);
    }
    return path;
}

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    std::size_t messages = 0;
};

// Runs a program in a child process; the child prints the number of messages it read first and its peak
// resident memory in KiB (VmHWM, which starts afresh at exec, unlike the rusage figure) last.  Its wall
// time, peak memory and message count come back.
ChildRun runChild(const std::vector<std::string>& command)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        std::vector<char*> arguments;
        // The pointers refer to the strings in command, which live until exec replaces the
        // process; execvp() needs the null pointer as the end mark.
        for (const auto& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        // Reached when execvp() fails. _Exit() skips the exit handlers and stdio buffers copied
        // from the parent, which could otherwise take effect twice.
        std::_Exit(127);
    }
    // The parent's own write end has to go, or read() below would not see the end of the output
    // and would wait forever.
    close(channel[1]);
    std::string output;
    char chunk[256];
    ssize_t got;
    // The output is drained before waitpid(), so a child that fills the pipe is not stuck while
    // the parent waits for it.
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For "12345 20480" this stops at the space and gives 12345, and the number after the last
    // space gives 20480 / 1024 = 20 MiB. Fields in between are passed over. No output leaves both
    // at zero.
    run.messages = static_cast<std::size_t>(std::strtoull(output.c_str(), nullptr, 10));
    std::size_t last = output.find_last_of(' ');
    if (last != std::string::npos)
        run.peakMiB = std::strtod(output.c_str() + last + 1, nullptr) / 1024.0;
    return run;
}

long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "VmHWM: 20480 kB" gives 20480, as strtol() skips the blanks and stops at the
    // unit. 0 means that no such line was found.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::vector<std::string> selfCommand(const char* engine, const fs::path& path)
{
    // After the fork /proc/self is the child, still running this program, so the benchmark starts
    // itself again. These four arguments are what main() tests for.
    return { "/proc/self/exe", "--mbox-child", engine, path.string() };
}

// The child's side: one engine over the archive.
std::size_t readArchive(const std::string& engine, const fs::path& path)
{
    if (engine == "gmime") {
        gmime_driver::initialise();
        std::size_t decoded = 0;
        std::size_t messages = gmime_driver::splitArchive(path, decoded);
        benchmark::DoNotOptimize(decoded);
        return messages;
    }
    // The split alone takes the folders that the archive's labels lead to; the whole import scans first.
    std::set<std::string> folders = { "Inbox", "Sent", "Work", "Imported", "Trips", "Spam" };
    // The folders found by the scan replace the fixed set before the split. Another name, such as
    // "tavren-split", goes straight to the split.
    if (engine == "tavren") {
        auto scanned = MboxParser::scan(path);
        folders.clear();
        for (const auto& [folder, count] : std::get<MboxScanResult>(scanned).folders)
            folders.insert(folder);
    }
    std::size_t bodyBytes = 0;
    // The bodies are measured and dropped as they arrive, so the child's peak memory is not raised
    // by collecting them.
    auto split = MboxParser::parseStreaming(
        path, folders, {}, [&](MboxParser::RawMessage&& message) { bodyBytes += message.body.size(); });
    benchmark::DoNotOptimize(bodyBytes);
    return static_cast<std::size_t>(std::get<MboxParser::SplitResult>(split).handedCount);
}

double pythonSeconds(const std::string& kind, const fs::path& path)
{
    std::string command = "python3 " + benchScript("python_mail_bench.py") + " " + kind + " " + path.string();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    unsigned long messages = 0;
    long peak = 0;
    // fscanf() may have set seconds before a later field failed, so it is put back to -1. A line
    // such as "1000 8.5 20480" gives 8.5.
    if (std::fscanf(pipe, "%lu %lf %ld", &messages, &seconds, &peak) != 3)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

void MimeParseTavren(benchmark::State& state)
{
    const auto& messages = corpus();
    for (auto _ : state)
        for (const auto& raw : messages)
            benchmark::DoNotOptimize(MimeParser::parse(std::string_view(raw)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpusBytes()));
    state.counters["messages"] = static_cast<double>(messages.size());
}

void MimeParseGMime(benchmark::State& state)
{
    gmime_driver::initialise();
    const auto& messages = corpus();
    for (auto _ : state)
        for (const auto& raw : messages)
            benchmark::DoNotOptimize(gmime_driver::parseMessage(raw));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpusBytes()));
    state.counters["messages"] = static_cast<double>(messages.size());
}

void MimeParsePython(benchmark::State& state)
{
    fs::path folder = corpusFolder();
    for (auto _ : state)
        state.SetIterationTime(pythonSeconds("mime", folder));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpusBytes()));
}

void report(benchmark::State& state, const fs::path& path, const ChildRun& run)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["peak_rss_MiB"] = run.peakMiB;
    state.counters["messages"] = static_cast<double>(run.messages);
}

// The archive is made before the loop and is not timed. command turns its path into the child's
// argument list; it is a plain function pointer, so the lambdas passed in cannot capture. Over
// several iterations the times are averaged, while peak memory and message count are those of the
// last child.
void MboxArchive(benchmark::State& state, std::vector<std::string> (*command)(const fs::path&))
{
    fs::path path = archive(static_cast<int>(state.range(0)));
    ChildRun run;
    for (auto _ : state) {
        run = runChild(command(path));
        state.SetIterationTime(run.seconds);
    }
    report(state, path, run);
}

void MboxArchiveTavren(benchmark::State& state)
{
    MboxArchive(state, [](const fs::path& path) { return selfCommand("tavren", path); });
}

// Without the pre-scan, whose set of Message-IDs is the one thing that grows with the archive.
void MboxArchiveTavrenSplitOnly(benchmark::State& state)
{
    MboxArchive(state, [](const fs::path& path) { return selfCommand("tavren-split", path); });
}

void MboxArchiveGMime(benchmark::State& state)
{
    MboxArchive(state, [](const fs::path& path) { return selfCommand("gmime", path); });
}

// Python's peak memory is Python's own: the child is the interpreter.
void MboxArchivePython(benchmark::State& state)
{
    MboxArchive(state, [](const fs::path& path) {
        // runChild() times this child from the outside, so the interpreter's start is part of the
        // figure.
        return std::vector<std::string> { "python3", benchScript("python_mail_bench.py"), "mbox",
            path.string() };
    });
}

} // namespace

BENCHMARK(MimeParseTavren)->Unit(benchmark::kMillisecond);
BENCHMARK(MimeParseGMime)->Unit(benchmark::kMillisecond);
BENCHMARK(MimeParsePython)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
// UseManualTime() makes the library take the times given to SetIterationTime(), as the parent
// spends the run waiting. The arguments are sizes in MiB, and a fixed count keeps the library from
// choosing how often to repeat such long runs.
BENCHMARK(MboxArchiveTavren)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(MboxArchiveTavrenSplitOnly)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(MboxArchiveGMime)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(MboxArchivePython)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    // The child's mode is settled before the benchmark library sees the arguments, so the child
    // reads one archive and runs no benchmarks.
    if (argc == 4 && std::string(argv[1]) == "--mbox-child") {
        std::size_t messages = readArchive(argv[2], argv[3]);
        // The archive has been read by now, so the peak covers that work. runChild() expects the
        // count first and the peak last.
        std::printf("%zu %ld\n", messages, peakKiB());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
