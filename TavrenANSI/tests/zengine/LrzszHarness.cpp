/*
 * Runs a ZmodemEngine against a real external program over a Unix socket pair and records what
 * happened. PeerProcess starts the program with the socket as its stdin and stdout; runAgainstPeer
 * then loops, feeding what the peer writes to the engine and handing the engine's actions to
 * ActionSink, which queues outgoing bytes, stores file data and fills the HarnessResult. A
 * NoiseProxy can damage the bytes in both directions. A run closes the peer's socket at its end,
 * so each PeerProcess serves one run. The remaining helpers supply file readers, temporary
 * directories and test data.
 */
#include "LrzszHarness.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavren::test {
namespace {

using Clock = std::chrono::steady_clock;

// A socket pair carries both directions, so one descriptor can serve as the child's stdin and
// stdout. Close-on-exec keeps the original descriptors out of the child; a stray copy of our end
// there would hide the end of file from the peer.
std::pair<int, int> makeSocketPair()
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    return { fds[0], fds[1] };
}

// Adds the flag to those already set. Only our end becomes non-blocking; the child's end is a
// separate socket and still blocks, as an ordinary program expects of its stdin.
void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd)
{
    auto [ours, theirs] = makeSocketPair();
    fd_ = ours;
    setNonBlocking(fd_);
    spawn(argv, cwd, theirs);
    // The child has its own copies by now. If this one stayed open, reading fd_ would never report
    // end of file after the peer exits.
    close(theirs);
}

// Connects two programs directly to each other, with no engine between them. Neither object is
// given a socket, so the results can be waited for and signalled but not passed to runAgainstPeer.
std::pair<PeerProcess, PeerProcess> PeerProcess::joined(const std::vector<std::string>& first,
    const std::vector<std::string>& second, const std::filesystem::path& firstCwd,
    const std::filesystem::path& secondCwd)
{
    auto [a, b] = makeSocketPair();
    PeerProcess one;
    PeerProcess two;
    one.spawn(first, firstCwd, a);
    two.spawn(second, secondCwd, b);
    // With the parent's copies closed, each program sees end of file once the other is gone.
    close(a);
    close(b);
    return { std::move(one), std::move(two) };
}

// Starts argv[0], looked up on the PATH, in cwd with childFd as stdin and stdout. Its stderr goes
// to a hidden log there, such as ".rz.stderr" for "/usr/bin/rz". An empty argv throws from at(0),
// and a failed start throws too.
void PeerProcess::spawn(const std::vector<std::string>& argv, const std::filesystem::path& cwd, int childFd)
{
    std::string logName = std::filesystem::path(argv.at(0)).filename().string();
    logName.insert(0, 1, '.');
    logName.append(".stderr");
    stderrPath_ = cwd / logName;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the new descriptors, so 0 and 1 survive the exec although
    // childFd itself does not.
    posix_spawn_file_actions_adddup2(&actions, childFd, 0);
    posix_spawn_file_actions_adddup2(&actions, childFd, 1);
    // File actions run in the order they are added. The log must be opened before the change of
    // directory, or a relative cwd would be applied twice; stderrText() later opens the same path
    // from the parent's directory.
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("posix_spawnp " + argv[0] + ": " + std::strerror(rc));
}

PeerProcess::PeerProcess(PeerProcess&& other) noexcept
    : pid_(other.pid_)
    , fd_(other.fd_)
    , status_(other.status_)
    , stderrPath_(std::move(other.stderrPath_))
{
    // The moved-from object must forget both, or its destructor would close the socket and kill
    // the process that now belong to this one.
    other.pid_ = -1;
    other.fd_ = -1;
}

// Closes the socket, then kills a child that has not been reaped and waits up to two seconds for
// it, so that no zombie is left behind.
PeerProcess::~PeerProcess()
{
    closeSocket();
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        waitForExit(std::chrono::milliseconds(2000));
    }
}

void PeerProcess::closeSocket()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

// Blocks until the child ends and returns its exit code, or 128 plus the signal number: SIGKILL,
// which is 9, gives 137. A child can be reaped only once, so the status is kept and later calls
// return it. Without a process the result is -1.
int PeerProcess::waitForExit()
{
    if (status_ || pid_ <= 0)
        return status_.value_or(-1);
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) { }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return *status_;
}

// Polls every 5 ms and gives nullopt if the child is still running when the time is up. The
// deadline is tested after waitpid, so a wait of zero still makes one check.
std::optional<int> PeerProcess::waitForExit(std::chrono::milliseconds wait)
{
    if (status_ || pid_ <= 0)
        return status_;
    auto deadline = Clock::now() + wait;
    for (;;) {
        int raw = 0;
        pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Tells whether the peer is idle because it waits for us, so that a slow machine is not mistaken
// for a quiet line. It must be in interruptible sleep and have read everything we sent. A peer
// that has ended counts as waiting, so that timeouts still reach the engine.
bool PeerProcess::isWaitingForInput() const
{
    if (pid_ <= 0 || status_)
        return true;
    std::ifstream statFile("/proc/" + std::to_string(pid_) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t nameEnd = stat.rfind(')'); // the command name may hold spaces and parentheses
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size())
        return true; // reaped by now
    // The state letter follows the name and a space: in "1234 (rz) S 1" the ')' is at index 8 and
    // the 'S' at 10.
    const char state = stat[nameEnd + 2];
    if (state == 'Z' || state == 'X')
        return true;
    if (state != 'S')
        return false;
    // SIOCOUTQ gives what is still queued on our socket, unread by the peer. A sleeping peer with
    // unread bytes is about to wake and needs no timeout.
    int unread = 0;
    return fd_ < 0 || (::ioctl(fd_, SIOCOUTQ, &unread) == 0 && unread == 0);
}

// Once the child is reaped its pid may be reused, so nothing is sent after a status is known.
void PeerProcess::signal(int number)
{
    if (pid_ > 0 && !status_)
        ::kill(pid_, number);
}

std::string PeerProcess::stderrText() const
{
    std::ifstream in(stderrPath_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops or damages bytes in place. Survivors move down to index kept, which never passes the byte
// being read, and the tail is cut off at the end. A dropped byte makes no draw for a flip, so
// changing the order of the draws changes which later bytes are hit.
void NoiseProxy::apply(Bytes& bytes)
{
    size_t kept = 0;
    for (uint8_t b : bytes) {
        if (unit_(rng_) < drop_) {
            ++drops;
            continue;
        }
        if (unit_(rng_) < flip_) {
            // Flips exactly one bit: 0x18 with bit 3 chosen becomes 0x10.
            b ^= static_cast<uint8_t>(1u << (rng_() % 8));
            ++flips;
        }
        bytes[kept++] = b;
    }
    bytes.resize(kept);
}

namespace {

// Carries out actions the way the transfer session does, into a result.
class ActionSink {
public:
    // The references belong to the caller and must outlive the sink. File data saved to disk is
    // not kept in memory as well.
    ActionSink(HarnessResult& result, Bytes& outgoing, std::optional<NoiseProxy>& noise, bool keepData,
        std::optional<std::filesystem::path> saveInto)
        : result_(result)
        , outgoing_(outgoing)
        , noise_(noise)
        , keepData_(keepData && !saveInto)
        , saveInto_(std::move(saveInto))
    {
    }
    ~ActionSink() { closeFile(); }

    // Files are written through a buffer, as any file writer would, not one system call per subpacket.
    void closeFile()
    {
        // The buffer goes out while the descriptor is still open. flush() may itself close the
        // file after a failed write, so fd_ is tested again.
        flush();
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    void flush()
    {
        if (fd_ >= 0 && !fileBuffer_.empty() && ::write(fd_, fileBuffer_.data(), fileBuffer_.size()) < 0) {
            close(fd_);
            fd_ = -1;
        }
        fileBuffer_.clear();
    }

    // Carries out the actions in the order the engine gave them, since file data and completion
    // always apply to the file started last.
    void carry(ZmodemActions actions)
    {
        for (ZmodemAction& action : actions) {
            if (auto* send = std::get_if<ZmodemAction::SendBytes>(&action.value)) {
                // Counted and recorded before the noise, so result_.sent and the progress
                // thresholds reflect what the engine produced, not what reached the peer.
                sentSoFar_ += static_cast<int64_t>(send->bytes.size());
                // The size is tested before appending, so the record can pass 1 MiB by part of one
                // block.
                if (result_.sent.size() < (1u << 20))
                    result_.sent.insert(result_.sent.end(), send->bytes.begin(), send->bytes.end());
                if (noise_)
                    noise_->apply(send->bytes);
                outgoing_.insert(outgoing_.end(), send->bytes.begin(), send->bytes.end());
            } else if (auto* started = action.get<ZmodemAction::FileStarted>()) {
                result_.offered.push_back(started->info);
                result_.files.push_back({ started->info.name, {}, started->info.size, false });
                if (saveInto_) {
                    closeFile();
                    // Only the last part of the offered name is used: "a/b.txt" is saved as
                    // "b.txt" directly in the chosen directory.
                    const auto path = *saveInto_ / std::filesystem::path(started->info.name).filename();
                    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                }
            } else if (auto* data = action.get<ZmodemAction::FileData>()) {
                // Data that arrives before any file was started gets a placeholder entry, so
                // back() below is valid and the test can see the mistake.
                if (result_.files.empty())
                    result_.files.push_back({ "(no fileStarted)", {}, 0, false });
                if (keepData_)
                    result_.files.back().data.insert(
                        result_.files.back().data.end(), data->bytes.begin(), data->bytes.end());
                result_.fileBytes += static_cast<int64_t>(data->bytes.size());
                if (fd_ >= 0) {
                    fileBuffer_.insert(fileBuffer_.end(), data->bytes.begin(), data->bytes.end());
                    if (fileBuffer_.size() >= (256u << 10))
                        flush();
                }
                result_.largestFileData = std::max(result_.largestFileData, data->bytes.size());
            } else if (action.is<ZmodemAction::FileCompleted>()) {
                // Flushes the buffered tail before the file is marked complete.
                closeFile();
                if (!result_.files.empty())
                    result_.files.back().completed = true;
            } else if (auto* failed = action.get<ZmodemAction::Failed>()) {
                result_.error = failed->error;
            } else if (action.is<ZmodemAction::Completed>()) {
                result_.completedAction = true;
            }
        }
    }
    // Bytes written toward the peer: the sender's measure of how far a transfer has gone.
    int64_t sentSoFar() const { return sentSoFar_; }

private:
    HarnessResult& result_;
    Bytes& outgoing_;
    std::optional<NoiseProxy>& noise_;
    bool keepData_;
    std::optional<std::filesystem::path> saveInto_;
    int fd_ = -1;
    Bytes fileBuffer_;
    int64_t sentSoFar_ = 0;
};

} // namespace

namespace {

// The engine is done; the peer may still write its last bytes ("OO") and must not meet a closed socket.
void lingerUntilPeerCloses(
    PeerProcess& peer, Clock::time_point deadline, std::optional<std::chrono::milliseconds> linger)
{
    // Without a linger time the peer may take until the run's deadline. Its output is read and
    // thrown away so that it cannot block on a full socket, and the short poll lets its exit be
    // noticed.
    const auto until = linger ? std::min(deadline, Clock::now() + *linger) : deadline;
    Bytes sink(4096);
    while (Clock::now() < until && !peer.waitForExit(std::chrono::milliseconds(0))) {
        pollfd p { peer.fd(), POLLIN, 0 };
        if (poll(&p, 1, 20) > 0) {
            ssize_t n = read(peer.fd(), sink.data(), sink.size());
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return;
        }
    }
}

} // namespace

// Drives the engine until it reaches a final state with nothing left to send, or until
// options.bound runs out. Actions from starting the engine come in as first. Each pass fires due
// interventions, polls, reads, writes, and then either asks the engine for more data or reports a
// timeout.
HarnessResult runAgainstPeer(
    ZmodemEngine& engine, PeerProcess& peer, ZmodemActions first, HarnessOptions options)
{
    HarnessResult result;
    Bytes outgoing;
    size_t outOffset = 0;
    // Only a receiving engine produces files to save.
    if (engine.role() != ZmodemRole::receive)
        options.saveInto.reset();
    ActionSink sink(result, outgoing, options.noise, options.keepFileData, options.saveInto);
    sink.carry(std::move(first));

    const auto start = Clock::now();
    const auto deadline = start + options.bound;
    auto lastReceived = start;
    bool cancelled = false, injected = false, signalled = false, peerClosed = false;
    Bytes chunk(65536);
    // Progress is bytes sent when the engine sends, and file bytes received otherwise. A negative
    // threshold turns an intervention off, while 0 fires it on the first pass.
    auto progressed = [&](int64_t threshold) {
        int64_t done = engine.role() == ZmodemRole::send ? sink.sentSoFar() : result.fileBytes;
        return threshold >= 0 && done >= threshold;
    };

    result.blockSizes.push_back(engine.blockSize());
    // Records changes only: sizes 1024, 1024, 256 are noted as 1024, 256.
    auto noteBlockSize = [&] {
        if (engine.blockSize() != result.blockSizes.back())
            result.blockSizes.push_back(engine.blockSize());
    };
    for (;;) {
        noteBlockSize();
        const auto now = Clock::now();
        if (now >= deadline) {
            result.boundReached = true;
            break;
        }
        const bool pendingOut = outOffset < outgoing.size();
        // A final state alone is not enough: the engine's last bytes must still be handed to the
        // socket.
        if (engine.state().isFinal() && !pendingOut)
            break;
        if (peerClosed && !pendingOut && engine.state().isFinal())
            break;

        if (!cancelled && progressed(options.cancelAfter)) {
            cancelled = true;
            sink.carry(engine.cancel());
        }
        if (!injected && progressed(options.injectCanAfter)) {
            injected = true;
            // Five CAN bytes are ZMODEM's abort sequence. They go straight to the engine, as if
            // the peer had sent them.
            const Bytes cans(5, 0x18);
            sink.carry(engine.receive(cans));
        }
        if (!signalled && progressed(options.signalPeerAfter)) {
            signalled = true;
            peer.signal(SIGTERM);
        }

        // Like a careful transfer session, ask for the next chunk only once the last one is with the kernel:
        // everything queued here is sent in vain when the receiver asks for a resend.
        const bool wantMore = engine.hasPendingSend() && outgoing.size() == outOffset;
        pollfd p { peer.fd(), static_cast<short>(POLLIN | (pendingOut ? POLLOUT : 0)), 0 };
        auto untilQuiet
            = std::chrono::duration_cast<std::chrono::milliseconds>(lastReceived + options.quietSpell - now);
        // With data to send, poll only looks. Otherwise it sleeps until the quiet spell ends, but
        // at most 50 ms so that the deadline is still checked, and at least 1 ms so that a busy
        // peer does not make the loop spin. With 20 ms left it waits 20, with 290 left it waits
        // 50.
        int wait = wantMore ? 0 : static_cast<int>(std::clamp<int64_t>(untilQuiet.count(), 1, 50));
        if (peerClosed)
            p.events = 0;
        poll(&p, 1, wait);

        bool received = false;
        // A hang-up can arrive while the peer's last bytes are still unread, so reading goes on
        // until it returns 0.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(peer.fd(), chunk.data(), chunk.size());
            if (n > 0) {
                std::span<const uint8_t> bytes(chunk.data(), static_cast<size_t>(n));
                if (result.received.size() < (1u << 20))
                    result.received.insert(result.received.end(), bytes.begin(), bytes.end());
                // Declared outside the branch because bytes may point into it until the engine has
                // consumed them.
                Bytes noisy;
                if (options.noise) {
                    noisy.assign(bytes.begin(), bytes.end());
                    options.noise->apply(noisy);
                    bytes = noisy;
                }
                sink.carry(engine.receive(bytes));
                lastReceived = Clock::now();
                received = true;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                peerClosed = true;
            }
        }
        if (outOffset < outgoing.size() && !peerClosed) {
            // A peer that has just exited must show up as a closed line, not as SIGPIPE killing the test.
            ssize_t n
                = ::send(peer.fd(), outgoing.data() + outOffset, outgoing.size() - outOffset, MSG_NOSIGNAL);
            if (n > 0)
                outOffset += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                peerClosed = true;
            if (outOffset == outgoing.size()) {
                outgoing.clear();
                outOffset = 0;
            }
        }
        // Undeliverable bytes would keep pendingOut true and hold the loop until the deadline. The
        // engine itself learns of the closed line only through later timeouts.
        if (peerClosed) {
            outgoing.clear();
            outOffset = 0;
        }
        // Received bytes go first, so that a ZRPOS or an abort is seen between chunks.  A few chunks go
        // to the kernel in one write.
        if (!received && wantMore && outgoing.empty()) {
            // Fills the queue to at least sendAhead bytes or until the engine has no more; the
            // next pass writes it.
            while (engine.hasPendingSend() && outgoing.size() < options.sendAhead)
                sink.carry(engine.sendMore());
            lastReceived = Clock::now(); // a streaming sender is not idle
        } else if (!received && Clock::now() - lastReceived >= options.quietSpell
            && peer.isWaitingForInput()) {
            // Restarts the quiet spell, so the next timeout needs another full one.
            lastReceived = Clock::now();
            ++result.timeouts;
            sink.carry(engine.timeout());
        }
    }
    result.state = engine.state();
    // The order matters: first let the peer finish writing, then close the socket so that a peer
    // still reading sees end of file, then wait for its exit. The log is read last, when it is
    // complete.
    lingerUntilPeerCloses(peer, deadline, options.linger);
    result.wireBytesSent = sink.sentSoFar();
    peer.closeSocket();
    result.peerExit = options.peerExitWait ? peer.waitForExit(*options.peerExitWait) : peer.waitForExit();
    result.peerStderr = peer.stderrText();
    return result;
}

std::unique_ptr<ZmodemFileReader> OpenFileReader::open(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<ZmodemFileReader>(new OpenFileReader(fd));
}

OpenFileReader::~OpenFileReader()
{
    close(fd_);
}

// Reads ahead in blocks of 64 KiB, as a buffered file would.
std::optional<size_t> OpenFileReader::read(int64_t offset, std::span<uint8_t> into)
{
    // Fills into from a cached window of the file, refilling it wherever the next byte falls
    // outside. With the first 65536 bytes cached, reading 1000 at offset 65000 copies 536, reloads
    // at 65536 and copies 464. The result is short at end of file, and nullopt on a read error
    // even if some bytes were copied.
    size_t done = 0;
    while (done < into.size()) {
        const int64_t at = offset + static_cast<int64_t>(done);
        if (at < cacheStart_ || at >= cacheStart_ + static_cast<int64_t>(cache_.size())) {
            cache_.resize(64 << 10);
            ssize_t n;
            do
                n = pread(fd_, cache_.data(), cache_.size(), at);
            while (n < 0 && errno == EINTR);
            cache_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            cacheStart_ = at;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
        }
        const size_t from = static_cast<size_t>(at - cacheStart_);
        const size_t count = std::min(into.size() - done, cache_.size() - from);
        std::memcpy(into.data() + done, cache_.data() + from, count);
        done += count;
    }
    return done;
}

// Offers without a file path are read through ZmodemOfferReader. For the others the reader is null
// when the file cannot be opened.
ZmodemFileReaderFactory openFileReaders()
{
    return [](const ZmodemFileOffer& offer) -> std::unique_ptr<ZmodemFileReader> {
        if (!offer.fileURL())
            return std::make_unique<ZmodemOfferReader>(offer);
        return OpenFileReader::open(*offer.fileURL());
    };
}

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so it needs a writable string, and path_ is taken from it
    // only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavren-zengine-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same seed gives the same bytes on the same machine, so a failing transfer can be repeated.
Bytes randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t v = rng();
        std::memcpy(out.data() + i, &v, 4);
    }
    // Fills the last 0 to 3 bytes: for size 10 the loop above writes 0 to 7, and size & ~3 = 8
    // starts this one.
    for (size_t i = size & ~size_t { 3 }; i < size; ++i)
        out[i] = static_cast<uint8_t>(rng());
    return out;
}

} // namespace tavren::test
