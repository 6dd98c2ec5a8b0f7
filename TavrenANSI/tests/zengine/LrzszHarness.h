#pragma once

// Runs our engine against lrzsz's sz or rz.  The peer is a child process whose standard input and output
// are one end of a socketpair; the harness holds the other end, carries bytes between the socket and the
// engine, carries out the engine's actions, calls timeout() after a quiet spell of wall-clock time while
// the peer waits for input, and gives up after a generous bound, so no run can hang.

#include "TavrenANSI/zmodem/ZmodemEngine.h"
#include "TavrenANSI/zmodem/ZmodemFileReader.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tavren::test {

using Bytes = std::vector<uint8_t>;

// A child process on one end of a socketpair.  Killed and reaped when destroyed.
class PeerProcess {
public:
    PeerProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd);
    // Two children joined to each other by one socketpair, for lrzsz against itself.
    static std::pair<PeerProcess, PeerProcess> joined(const std::vector<std::string>& first,
        const std::vector<std::string>& second, const std::filesystem::path& firstCwd,
        const std::filesystem::path& secondCwd);
    PeerProcess(PeerProcess&& other) noexcept;
    PeerProcess& operator=(PeerProcess&&) = delete;
    ~PeerProcess();

    int fd() const { return fd_; } // our end, non-blocking; -1 for a joined pair
    pid_t pid() const { return pid_; }
    void closeSocket();
    // The exit status (128 + signal when killed), waiting at most `wait`.
    std::optional<int> waitForExit(std::chrono::milliseconds wait);
    int waitForExit(); // until it has exited
    // True when the child sleeps with every byte we wrote read, or is gone: nothing comes from it until
    // something arrives or its own time-out fires.  A child that is runnable but starved is not waiting.
    bool isWaitingForInput() const;
    void signal(int number);
    std::string stderrText() const;

private:
    PeerProcess() = default;
    void spawn(const std::vector<std::string>& argv, const std::filesystem::path& cwd, int childFd);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::optional<int> status_;
    std::filesystem::path stderrPath_;
};

// Flips and drops bytes with fixed probabilities, from a seed, so a failing run can be replayed.
class NoiseProxy {
public:
    NoiseProxy(uint32_t seed, double flipRate, double dropRate)
        : rng_(seed)
        , flip_(flipRate)
        , drop_(dropRate)
    {
    }
    void apply(Bytes& bytes);
    int flips = 0;
    int drops = 0;

private:
    std::mt19937 rng_;
    std::uniform_real_distribution<double> unit_ { 0.0, 1.0 };
    double flip_;
    double drop_;
};

struct HarnessOptions {
    // No bytes for this long while the peer waits for input: engine.timeout().
    std::chrono::milliseconds quietSpell { 400 };
    // The whole run: a hang's end, never a claim about speed.  A loaded machine may keep both sides from
    // running for many seconds, and a run the bound cut short would read as a hang.
    std::chrono::milliseconds bound { std::chrono::minutes(2) };
    // Both: empty waits until the peer has exited (the bound still ends a hang of the run itself).
    std::optional<std::chrono::milliseconds> peerExitWait { std::chrono::milliseconds(5000) };
    std::optional<std::chrono::milliseconds> linger { std::chrono::milliseconds(3000) }; // for its last bytes
    std::optional<NoiseProxy> noise; // both directions
    // Sender: the bytes of chunks handed over in one write once the last write has gone.  What is written
    // stays on its way when the receiver asks for a resend, so a larger value stands for a deeper line (a
    // connection's buffers on a fast network) and makes the receiver read more stale data after each error.
    size_t sendAhead = 32u << 10;
    // After this many bytes of file data (received or sent), the harness acts:
    int64_t cancelAfter = -1; // call engine.cancel()
    int64_t injectCanAfter = -1; // feed the engine five CAN bytes, as if from the peer
    int64_t signalPeerAfter = -1; // send the peer SIGTERM (lrzsz then cancels toward us)
    bool keepFileData = true; // false: count received bytes only
    std::optional<std::filesystem::path> saveInto; // receiver: write files into this folder instead
};

struct ReceivedFile {
    std::string name;
    Bytes data;
    int64_t size = 0;
    bool completed = false;
};

struct HarnessResult {
    ZmodemState state;
    std::optional<ZmodemError> error;
    bool completedAction = false;
    bool boundReached = false; // the harness gave up: a hang
    std::optional<int> peerExit;
    std::vector<ReceivedFile> files; // receiver: every file started, with its data
    std::vector<ZmodemFileInfo> offered; // sender: every fileStarted
    int timeouts = 0;
    int64_t fileBytes = 0; // file data received
    size_t largestFileData = 0; // the largest subpacket received
    int64_t wireBytesSent = 0; // everything written toward the peer
    std::vector<int64_t> blockSizes; // the sender's block size each time it changed, from 8192
    Bytes sent; // the first MiB written toward the peer, for frame checks
    Bytes received; // the first MiB that came from the peer
    std::string peerStderr;
};

// Drives `engine` against `peer` from `first` (the actions of start() or startReceive()).
HarnessResult runAgainstPeer(
    ZmodemEngine& engine, PeerProcess& peer, ZmodemActions first, HarnessOptions options);

// A reader that keeps the file open and reads ahead with pread.
class OpenFileReader final : public ZmodemFileReader {
public:
    static std::unique_ptr<ZmodemFileReader> open(const std::filesystem::path& path);
    ~OpenFileReader() override;
    std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) override;

private:
    explicit OpenFileReader(int fd)
        : fd_(fd)
    {
    }
    int fd_;
    Bytes cache_;
    int64_t cacheStart_ = 0;
};

ZmodemFileReaderFactory openFileReaders();

// A scratch folder removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const Bytes& data);
Bytes readFile(const std::filesystem::path& path);
Bytes randomBytes(size_t size, uint32_t seed);

} // namespace tavren::test
