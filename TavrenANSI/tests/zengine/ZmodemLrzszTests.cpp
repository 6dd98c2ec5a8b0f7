// Our engine against lrzsz, both directions, over a socketpair.
#include "LrzszHarness.h"
#include "ZmodemEngineTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tavren;
using namespace tavren::test;
namespace fs = std::filesystem;

namespace {

bool lrzszInstalled()
{
    return std::system("command -v sz >/dev/null && command -v rz >/dev/null") == 0;
}

#define REQUIRE_LRZSZ()                                                                                      \
    do {                                                                                                     \
        if (!lrzszInstalled()) {                                                                             \
            GTEST_SKIP() << "lrzsz (sz, rz) is not installed";                                               \
        }                                                                                                    \
    } while (false)

struct SourceFile {
    std::string name;
    Bytes data;
};

Bytes allByteValues(int repeats)
{
    Bytes out;
    for (int r = 0; r < repeats; ++r)
        for (int b = 0; b < 256; ++b)
            out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::vector<SourceFile> batch()
{
    return { { "Random.BIN", randomBytes(300000, 11) }, { "empty.dat", {} },
        { "bytes256.bin", allByteValues(64) } };
}

std::vector<std::string> command(
    std::initializer_list<std::string> head, const std::vector<std::string>& tail)
{
    std::vector<std::string> argv(head);
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
}

// The headers in a captured stream, for failure messages; whatever lies between them is skipped.
std::string headersIn(const Bytes& wire)
{
    ZmodemFrameDecoder decoder;
    std::string out;
    size_t offset = 0;
    for (;;) {
        auto r = decoder.scanHeader(wire, offset);
        if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::needMore)
            break;
        if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::cancelled) {
            out += "CAN*5 ";
            offset += 5;
        } else if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::header) {
            out.append(name(r.header.type))
                .append("(")
                .append(std::to_string(r.header.position()))
                .append(") ");
        }
    }
    return out;
}

std::string describeRun(const HarnessResult& r)
{
    std::string out = "from the peer: ";
    out += headersIn(r.received);
    out += "\nstate ";
    out.append(name(r.state.kind));
    if (r.error)
        out.append(" ").append(r.error->text());
    out.append(", peer exit ").append(r.peerExit ? std::to_string(*r.peerExit) : std::string("none"));
    out.append(", timeouts ").append(std::to_string(r.timeouts));
    if (r.boundReached)
        out.append(", BOUND REACHED");
    out.append("\npeer stderr: ").append(r.peerStderr);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Our receiver, lrzsz's sz.

struct ReceiveRun {
    const char* name;
    std::vector<std::string> szOptions;
    size_t maxSubpacket; // the largest data subpacket sz may send
    bool escapes = false;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ReceiveRun& c, std::ostream* out)
{
    *out << c.name;
}

class ReceiveFromSz : public ::testing::TestWithParam<ReceiveRun> { };

TEST_P(ReceiveFromSz, BatchArrivesByteForByte)
{
    REQUIRE_LRZSZ();
    const ReceiveRun& run = GetParam();
    TempDir dir;
    std::vector<std::string> args { "sz", "-q" };
    args.insert(args.end(), run.szOptions.begin(), run.szOptions.end());
    for (const SourceFile& file : batch()) {
        writeFile(dir / file.name, file.data);
        args.push_back(file.name);
    }
    PeerProcess sz(args, dir.path());
    ZmodemEngine engine(ZmodemRole::receive);
    // sz writes its last "OO" and ends on its own, however long a loaded machine keeps it from running.
    HarnessOptions options;
    options.linger.reset();
    options.peerExitWait.reset();
    HarnessResult result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
    ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
    EXPECT_EQ(result.peerExit, 0) << describeRun(result);
    // Every answer comes when the sender waits for it: no side sits out a time-out.
    EXPECT_EQ(result.timeouts, 0) << describeRun(result);
    auto expected = batch();
    ASSERT_EQ(result.files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.files[i].name, expected[i].name);
        EXPECT_EQ(result.files[i].size, static_cast<int64_t>(expected[i].data.size()));
        EXPECT_TRUE(result.files[i].completed);
        EXPECT_TRUE(result.files[i].data == expected[i].data) << expected[i].name << " differs";
    }
    EXPECT_EQ(engine.escapeControlChars(), run.escapes);
    EXPECT_LE(result.largestFileData, run.maxSubpacket);
    if (run.maxSubpacket > 1024) {
        EXPECT_GT(result.largestFileData, 1024u);
    }
    // What we sent: every header hex; with escaping asked for, the ZRINIT after the ZSINIT says so.
    auto frames = parseWire(result.sent, true).frames;
    int acks = 0;
    for (const Frame& f : frames) {
        EXPECT_EQ(f.header.encoding, ZHeaderEncoding::ZHEX);
        acks += f.header.type == ZFrameType::ZACK;
    }
    EXPECT_EQ(frames.back().header.type, ZFrameType::ZFIN);
    const ZmodemHeader& lastZrinit = [&]() -> const ZmodemHeader& {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->header.type == ZFrameType::ZRINIT)
                return it->header;
        return frames.front().header;
    }();
    EXPECT_EQ(lastZrinit[ZHeaderIndex::ZF0], run.escapes ? 0x63 : 0x23);
    if (std::string(run.name).starts_with("window")) {
        EXPECT_GT(acks, 5); // ZCRCQ/ZCRCW subpackets were acknowledged
    }
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, ReceiveFromSz,
    ::testing::Values(ReceiveRun { "crc32", {}, 1024 }, ReceiveRun { "crc16", { "-o" }, 1024 },
        ReceiveRun { "escape", { "-e" }, 1024, true }, ReceiveRun { "block8k", { "-8" }, 8192 },
        ReceiveRun { "packet1024", { "-L", "1024" }, 1024 }, ReceiveRun { "window", { "-w", "4096" }, 1024 },
        ReceiveRun { "window2048", { "-w", "2048" }, 1024 },
        ReceiveRun { "window1024block8k", { "-8", "-w", "1024" }, 8192 },
        ReceiveRun { "window16kblock8k", { "-8", "-w", "16384" }, 8192 }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ZmodemLrzsz, SzOfAFullPathSendsItsNameOrWithDashFTheWholePath)
{
    REQUIRE_LRZSZ();
    TempDir dir;
    fs::create_directory(dir / "sub");
    const fs::path file = dir / "sub" / "deep.txt";
    writeFile(file, bytes("hello from a folder\n"));
    for (bool full : { false, true }) {
        std::vector<std::string> args { "sz", "-q" };
        if (full)
            args.push_back("-f");
        args.push_back(file.string());
        PeerProcess sz(args, dir.path());
        ZmodemEngine engine(ZmodemRole::receive);
        HarnessResult result = runAgainstPeer(engine, sz, engine.startReceive(), {});
        ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
        ASSERT_EQ(result.files.size(), 1u);
        // The engine passes the name on as announced; keeping only its last part is the caller's duty.
        EXPECT_EQ(result.files[0].name, full ? file.string() : "deep.txt");
        EXPECT_EQ(result.files[0].data, bytes("hello from a folder\n"));
        EXPECT_EQ(result.peerExit, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Our sender, lrzsz's rz.

struct timespec modificationTimeOf(const fs::path& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

void setModificationTime(const fs::path& path, struct timespec time)
{
    const struct timespec times[2] = { time, time };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each file is offered with its modification time, as the application offers it.
HarnessResult sendTo(const std::vector<std::string>& rzOptions, const fs::path& receiveDir,
    const std::vector<fs::path>& files, HarnessOptions options = {})
{
    PeerProcess rz(command({ "rz", "-q" }, rzOptions), receiveDir);
    ZmodemEngine engine(ZmodemRole::send);
    std::vector<ZmodemFileOffer> offers;
    for (const fs::path& path : files) {
        const struct timespec time = modificationTimeOf(path);
        const ZmodemFileOffer::Date date(std::chrono::duration_cast<ZmodemFileOffer::Date::duration>(
            std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
        offers.emplace_back(path.filename().string(), static_cast<int64_t>(fs::file_size(path)), date, path);
    }
    auto first = engine.start(std::move(offers), openFileReaders());
    return runAgainstPeer(engine, rz, std::move(first), std::move(options));
}

struct Folders {
    TempDir send;
    TempDir receive;
    std::vector<fs::path> write(const std::vector<SourceFile>& files)
    {
        std::vector<fs::path> paths;
        for (const SourceFile& f : files) {
            writeFile(send / f.name, f.data);
            paths.push_back(send / f.name);
        }
        return paths;
    }
};

TEST(ZmodemLrzszSend, RzAndRzWithEscapingGetTheBatch)
{
    REQUIRE_LRZSZ();
    for (const std::vector<std::string>& options :
        { std::vector<std::string> {}, std::vector<std::string> { "-e" } }) {
        SCOPED_TRACE(options.empty() ? "rz" : "rz -e");
        Folders folders;
        auto files = batch();
        HarnessResult result = sendTo(options, folders.receive.path(), folders.write(files));
        ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
        EXPECT_EQ(result.peerExit, 0) << describeRun(result);
        for (const SourceFile& f : files) {
            // rz lower-cases what it receives, and we offer names in lower case anyway.
            std::string stored = ZmodemEngine::parseFileInfo(bytes(f.name)).name;
            std::transform(
                stored.begin(), stored.end(), stored.begin(), [](char c) { return std::tolower(c); });
            EXPECT_TRUE(readFile(folders.receive / stored) == f.data) << f.name << " differs";
        }
        ASSERT_EQ(result.offered.size(), files.size());
        EXPECT_EQ(result.offered[0].name, "Random.BIN"); // as given, not lower-cased
    }
}

// rz stamps what it stores with the offered time, to the second, for a file of 1970 as for a recent one.
TEST(ZmodemLrzszSend, RzStampsEachFileWithItsModificationTime)
{
    REQUIRE_LRZSZ();
    Folders folders;
    const std::vector<std::pair<SourceFile, struct timespec>> files {
        { { "early.txt", bytes("early") }, { 86400, 0 } },
        { { "recent.bin", randomBytes(70000, 4) }, { 1700000000, 750000000 } },
    };
    std::vector<fs::path> paths;
    for (const auto& [file, time] : files) {
        paths.push_back(folders.write({ file }).front());
        setModificationTime(paths.back(), time);
    }
    HarnessResult result = sendTo({}, folders.receive.path(), paths);
    ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
    EXPECT_EQ(result.peerExit, 0) << describeRun(result);
    for (const auto& [file, time] : files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(readFile(folders.receive / file.name) == file.data);
        EXPECT_EQ(modificationTimeOf(folders.receive / file.name).tv_sec, time.tv_sec);
    }
}

// rz makes a CRC error every N bytes: the sender resynchronises each time, halves its block size and
// doubles it again after 32 good chunks, and keeps going because every request follows progress.
TEST(ZmodemLrzszSend, InjectedCrcErrorsAreRecoveredFrom)
{
    REQUIRE_LRZSZ();
    Folders folders;
    SourceFile big { "errors.bin", randomBytes(3 << 20, 5) };
    HarnessResult result = sendTo({ "--errors", "150000" }, folders.receive.path(), folders.write({ big }));
    ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
    EXPECT_EQ(result.peerExit, 0) << describeRun(result);
    EXPECT_TRUE(readFile(folders.receive / "errors.bin") == big.data);
    // More resend requests than the old limit of eleven, and the block size went down and back up.
    int halvings = 0;
    for (size_t i = 1; i < result.blockSizes.size(); ++i)
        halvings += result.blockSizes[i] < result.blockSizes[i - 1];
    int doublings = 0;
    for (size_t i = 1; i < result.blockSizes.size(); ++i)
        doublings += result.blockSizes[i] > result.blockSizes[i - 1];
    EXPECT_GT(halvings, 11);
    EXPECT_GT(doublings, 0);
    const int64_t smallest = *std::min_element(result.blockSizes.begin(), result.blockSizes.end());
    EXPECT_GE(smallest, 256);
    EXPECT_LT(smallest, 8192);
}

// The positions of the headers of one type in a captured stream, in order.
std::vector<int64_t> headerPositionsIn(ZFrameType type, const Bytes& wire)
{
    ZmodemFrameDecoder decoder;
    std::vector<int64_t> positions;
    size_t offset = 0;
    for (;;) {
        auto r = decoder.scanHeader(wire, offset);
        if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::needMore)
            break;
        if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::cancelled)
            offset += 5;
        else if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::header && r.header.type == type)
            positions.push_back(r.header.position());
    }
    return positions;
}

// After a CRC error rz asks for the same position again for what it reads before the resend: once per
// 40 KiB or so, and once for every data header at another position.  On a deep line (here a deep write
// queue; on a busy machine or a fast network, the kernel's and the network's buffers) those requests
// outnumber the error limit.  The resend already on its way answers them all.
TEST(ZmodemLrzszSend, ADeepLineTurnsNoErrorIntoARunOfResends)
{
    REQUIRE_LRZSZ();
    for (size_t depth : { size_t { 64u << 10 }, size_t { 256u << 10 } }) {
        SCOPED_TRACE("in flight " + std::to_string(depth));
        Folders folders;
        SourceFile big { "deep.bin", randomBytes(4 << 20, 6) };
        HarnessOptions options;
        options.sendAhead = depth;
        HarnessResult result = sendTo(
            { "--errors", "150000" }, folders.receive.path(), folders.write({ big }), std::move(options));
        ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
        EXPECT_EQ(result.peerExit, 0) << describeRun(result);
        EXPECT_TRUE(readFile(folders.receive / "deep.bin") == big.data);
        // Within the first MiB sent: rz asked for positions more often than it acknowledged resend
        // headers, and each acknowledged header took one data header behind it; only a header sent again
        // after a time-out adds one.
        const std::vector<int64_t> dataHeaders = headerPositionsIn(ZFrameType::ZDATA, result.sent);
        ASSERT_FALSE(dataHeaders.empty());
        auto withinSent = [&](ZFrameType type) {
            std::vector<int64_t> positions = headerPositionsIn(type, result.received);
            std::erase_if(
                positions, [&](int64_t position) { return position == 0 || position > dataHeaders.back(); });
            return positions;
        };
        const std::vector<int64_t> asked = withinSent(ZFrameType::ZRPOS);
        const std::vector<int64_t> acknowledged = withinSent(ZFrameType::ZACK);
        EXPECT_GT(asked.size(), acknowledged.size()) << describeRun(result);
        EXPECT_LE(dataHeaders.size(), 1 + 2 * acknowledged.size() + static_cast<size_t>(result.timeouts))
            << describeRun(result);
    }
}

TEST(ZmodemLrzszSend, ProtectedFilesAreSkippedAndTheBatchGoesOn)
{
    REQUIRE_LRZSZ();
    Folders folders;
    std::vector<SourceFile> files { { "kept.txt", bytes("new content") },
        { "fresh.bin", randomBytes(50000, 2) } };
    writeFile(folders.receive / "kept.txt", bytes("old content, must stay"));
    HarnessResult result = sendTo({ "-p" }, folders.receive.path(), folders.write(files));
    ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
    EXPECT_EQ(readFile(folders.receive / "kept.txt"), bytes("old content, must stay"));
    EXPECT_TRUE(readFile(folders.receive / "fresh.bin") == files[1].data);
    EXPECT_EQ(result.offered.size(), 2u);
}

TEST(ZmodemLrzszSend, RzResumesAPartialFile)
{
    REQUIRE_LRZSZ();
    Folders folders;
    SourceFile file { "resume.bin", randomBytes(400000, 9) };
    writeFile(folders.receive / "resume.bin", Bytes(file.data.begin(), file.data.begin() + 250000));
    HarnessResult result = sendTo({ "-r" }, folders.receive.path(), folders.write({ file }));
    ASSERT_EQ(result.state.kind, ZmodemState::Kind::completed) << describeRun(result);
    EXPECT_EQ(result.peerExit, 0) << describeRun(result);
    EXPECT_TRUE(readFile(folders.receive / "resume.bin") == file.data);
    EXPECT_LT(result.wireBytesSent, 200000)
        << describeRun(result); // only the missing part went over the wire
}

// ---------------------------------------------------------------------------------------------------------
// Ending early: our cancel, the peer's cancel, five CAN.

TEST(ZmodemLrzszCancel, OurCancelMakesThePeerFail)
{
    REQUIRE_LRZSZ();
    {
        TempDir dir;
        writeFile(dir / "big.bin", randomBytes(16 << 20, 3));
        HarnessOptions options;
        options.cancelAfter = 1 << 20;
        PeerProcess sz({ "sz", "-q", "big.bin" }, dir.path());
        ZmodemEngine engine(ZmodemRole::receive);
        HarnessResult result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
        EXPECT_EQ(result.state, ZmodemState::failed(ZmodemError::cancelled()));
        ASSERT_TRUE(result.peerExit.has_value()) << describeRun(result);
        EXPECT_NE(*result.peerExit, 0);
        EXPECT_FALSE(result.files.at(0).completed);
    }
    {
        Folders folders;
        HarnessOptions options;
        options.cancelAfter = 1 << 20;
        HarnessResult result = sendTo({}, folders.receive.path(),
            folders.write({ { "big.bin", randomBytes(16 << 20, 4) } }), std::move(options));
        EXPECT_EQ(result.state, ZmodemState::failed(ZmodemError::cancelled()));
        ASSERT_TRUE(result.peerExit.has_value()) << describeRun(result);
        EXPECT_NE(*result.peerExit, 0);
    }
}

TEST(ZmodemLrzszCancel, APeerThatCancelsAbortsUs)
{
    REQUIRE_LRZSZ();
    {
        TempDir dir;
        writeFile(dir / "big.bin", randomBytes(16 << 20, 6));
        HarnessOptions options;
        options.signalPeerAfter = 1 << 20; // sz cancels toward us when it is told to stop
        PeerProcess sz({ "sz", "-q", "big.bin" }, dir.path());
        ZmodemEngine engine(ZmodemRole::receive);
        HarnessResult result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
        EXPECT_EQ(result.state, ZmodemState::failed(ZmodemError::remoteAborted())) << describeRun(result);
    }
    for (ZmodemRole role : { ZmodemRole::receive, ZmodemRole::send }) {
        SCOPED_TRACE(role == ZmodemRole::receive ? "receiving" : "sending");
        HarnessOptions options;
        options.injectCanAfter = 1 << 20;
        options.linger = std::chrono::milliseconds(100);
        HarnessResult result;
        Folders folders;
        if (role == ZmodemRole::receive) {
            writeFile(folders.send / "big.bin", randomBytes(16 << 20, 7));
            PeerProcess sz({ "sz", "-q", "big.bin" }, folders.send.path());
            ZmodemEngine engine(ZmodemRole::receive);
            result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
        } else {
            result = sendTo({}, folders.receive.path(),
                folders.write({ { "big.bin", randomBytes(16 << 20, 8) } }), std::move(options));
        }
        EXPECT_EQ(result.state, ZmodemState::failed(ZmodemError::remoteAborted())) << describeRun(result);
    }
}

// ---------------------------------------------------------------------------------------------------------
// A line that flips and drops bytes.  Every run must end within its bound, and a file reported complete
// must be the file that was sent.

struct NoiseLevel {
    const char* name;
    double flipRate;
    double dropRate;
    uint32_t firstSeed;
    uint32_t runs;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const NoiseLevel& c, std::ostream* out)
{
    *out << c.name;
}

class NoisyLine : public ::testing::TestWithParam<NoiseLevel> { };

TEST_P(NoisyLine, EveryRunEndsAndNoCorruptFileIsReportedComplete)
{
    REQUIRE_LRZSZ();
    const NoiseLevel& level = GetParam();
    int completed = 0;
    for (uint32_t seed = level.firstSeed; seed < level.firstSeed + level.runs; ++seed) {
        const bool receiving = seed % 2 == 1;
        SCOPED_TRACE("seed " + std::to_string(seed) + (receiving ? " receiving" : " sending"));
        HarnessOptions options;
        options.noise = NoiseProxy(seed, level.flipRate, level.dropRate);
        options.quietSpell = std::chrono::milliseconds(300);
        options.peerExitWait = std::chrono::milliseconds(1000);
        options.linger = std::chrono::milliseconds(300);
        Folders folders;
        SourceFile file { "noisy.bin", randomBytes(600000, seed) };
        HarnessResult result;
        if (receiving) {
            writeFile(folders.send / file.name, file.data);
            PeerProcess sz({ "sz", "-q", file.name }, folders.send.path());
            ZmodemEngine engine(ZmodemRole::receive);
            result = runAgainstPeer(engine, sz, engine.startReceive(), std::move(options));
            for (const ReceivedFile& got : result.files) {
                if (got.completed) {
                    EXPECT_TRUE(got.data == file.data) << "a corrupt file was reported complete";
                }
            }
        } else {
            // With its time-out at a second, rz asks again for data whose ZRPOS was lost instead of waiting.
            result
                = sendTo({ "-t", "10" }, folders.receive.path(), folders.write({ file }), std::move(options));
            if (result.state.kind == ZmodemState::Kind::completed && result.peerExit == 0) {
                EXPECT_TRUE(readFile(folders.receive / file.name) == file.data);
            }
        }
        EXPECT_FALSE(result.boundReached) << describeRun(result);
        EXPECT_TRUE(result.state.isFinal()) << describeRun(result);
        completed += result.state.kind == ZmodemState::Kind::completed;
    }
    EXPECT_GT(completed, 0); // the noise is light enough for some runs to get through
}

// Light noise: a bad block now and then.  Heavy: hundreds of damaged bytes per file, lost requests too.
INSTANTIATE_TEST_SUITE_P(Lrzsz, NoisyLine,
    ::testing::Values(NoiseLevel { "light", 1e-4, 5e-5, 1, 6 }, NoiseLevel { "heavy", 4e-4, 2e-4, 101, 4 }),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
