// Throughput of ANSIParser::feed over the six shared workloads, fed in 4096-byte chunks as a
// connection delivers them; the actions go into one reused buffer, as in the terminal window.
//
// The workloads come from $TAVREN_WORKLOADS when set, else from <build>/workloads, which is written
// by ../shared/bench/gen_workloads.py (16 MiB each) the first time it is missing.
// Run:  build-rel/bench/tavren_parser_bench [--benchmark_filter=feed/]

#include "TavrenANSI/parser/ANSIParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* workloadNames[]
    = { "dense_cells", "scrolling", "scroll_region", "cursor_motion", "unicode", "ansi_art" };
constexpr std::size_t chunkSize = 4096;

bool haveAll(const fs::path& dir)
{
    for (const char* name : workloadNames) {
        if (!fs::exists(dir / (std::string(name) + ".bin")))
            return false;
    }
    return true;
}

// The script sits in shared/bench beside the repository; a worktree may be nested deeper, so the
// parents of the source folder are tried in turn.
fs::path generatorScript()
{
    for (fs::path dir = fs::path(TAVREN_SOURCE_DIR).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        fs::path script = dir / "shared" / "bench" / "gen_workloads.py";
        if (fs::exists(script))
            return script;
        if (dir == dir.root_path())
            break;
    }
    return fs::path(TAVREN_SOURCE_DIR) / ".." / "shared" / "bench" / "gen_workloads.py";
}

bool generate(const fs::path& dir)
{
    const std::string script = generatorScript().string();
    const std::string target = dir.string();
    std::fprintf(stderr, "Generating workloads into %s\n", target.c_str());
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp(
            "python3", "python3", script.c_str(), target.c_str(), "16777216", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path workloadDirectory()
{
    if (const char* dir = std::getenv("TAVREN_WORKLOADS"))
        return dir;
    fs::path dir = fs::path(TAVREN_BINARY_DIR) / "workloads";
    if (!haveAll(dir) && !generate(dir))
        std::fprintf(stderr, "Could not generate the workloads into %s\n", dir.c_str());
    return dir;
}

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error)
        return {};
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return in ? bytes : std::vector<std::uint8_t> {};
}

void feedWorkload(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool fastPath)
{
    tavren::ANSIParser parser;
    parser.setFastPathEnabled(fastPath);
    std::vector<tavren::ANSIAction> actions;
    std::size_t actionCount = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
            std::size_t size = std::min(chunkSize, bytes.size() - at);
            parser.feed(std::span(bytes.data() + at, size), actions);
            actionCount += actions.size();
            benchmark::DoNotOptimize(actions.data());
            actions.clear();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["actions/byte"]
        = static_cast<double>(actionCount) / static_cast<double>(state.iterations() * bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const fs::path dir = workloadDirectory();
    static std::vector<std::vector<std::uint8_t>> workloads;
    workloads.reserve(std::size(workloadNames));
    for (const char* name : workloadNames) {
        workloads.push_back(readFile(dir / (std::string(name) + ".bin")));
        if (workloads.back().empty()) {
            std::fprintf(stderr, "Missing workload %s in %s\n", name, dir.c_str());
            return 1;
        }
    }
    for (std::size_t i = 0; i < workloads.size(); ++i) {
        const auto& bytes = workloads[i];
        benchmark::RegisterBenchmark((std::string("feed/") + workloadNames[i]).c_str(),
            [&bytes](benchmark::State& s) { feedWorkload(s, bytes, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("feed_reference_path/") + workloadNames[i]).c_str(),
            [&bytes](benchmark::State& s) { feedWorkload(s, bytes, false); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
