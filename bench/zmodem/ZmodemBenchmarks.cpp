// Run in a Release build:
//   build/release/bench/tavren_zmodem_bench
// The detector is compared with memcpy of the same 4 KiB chunks (the copy a terminal path makes anyway);
// subpacket decoding is fed like a receiving engine, so its bytes per second show whether the work per
// byte grows as chunks shrink.
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"
#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tavren;

namespace {

// Measures two decoders on generated input: a trigger detector set against plain memcpy over the
// same samples, and subpacket decoding at several chunk sizes. Generators with fixed seeds build
// the data before the timed loop starts, and small registered functions pair one generator with
// one runner. Each runner loops over the benchmark state and reports bytes processed, which is
// what makes the rates comparable. The subpacket runner keeps an append, decode and erase cycle on
// one buffer.
constexpr size_t detectorVolume = 256u << 20; // bytes per iteration
constexpr size_t detectorChunk = 4096;
// Must stay a multiple of detectorChunk: the runners wrap only the start of a chunk, so otherwise
// the last chunk of the sample would read past its end.
constexpr size_t sampleSize = 4u << 20; // cycled to make up the volume

// Colour changes, cursor moves and CP437 shading and box characters, as in BBS art.
std::vector<uint8_t> ansiArt()
{
    std::mt19937 rng(1);
    std::vector<uint8_t> out;
    out.reserve(sampleSize + 64);
    while (out.size() < sampleSize) {
        // Of 100 draws, 12 give a colour change, 2 a cursor move, 2 a line break, and the other 84
        // a run of one to six equal bytes from 0xB0 to 0xDB.
        int r = static_cast<int>(rng() % 100);
        std::string piece;
        if (r < 12)
            piece = "\x1b[" + std::to_string(rng() % 2) + ";" + std::to_string(30 + rng() % 8) + ";"
                + std::to_string(40 + rng() % 8) + "m";
        else if (r < 14)
            piece = "\x1b[" + std::to_string(rng() % 80) + "C";
        else if (r < 16)
            piece = "\r\n";
        else
            piece.assign(1 + rng() % 6, static_cast<char>(0xB0 + rng() % 44));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    // The last piece can overshoot, so the sample is cut to its exact size, even in the middle of
    // an escape sequence.
    out.resize(sampleSize);
    return out;
}

// Board text drawn with asterisks: banners, boxes and ratings, with "**" runs everywhere.
std::vector<uint8_t> starDenseText()
{
    static const char* const lines[] = {
        "******************************************************************************\r\n",
        "**  Welcome to the ** STAR ** board   ***  Rating: *****   ** Files: 12,034 **\r\n",
        "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *\r\n",
        "**  [M]ail  **  [F]iles  **  [D]oors  **  [G]oodbye  ** *** ** * ** *** **  **\r\n",
    };
    // With the seed fixed, the detector and memcpy runs build identical samples, although each
    // calls the generator itself.
    std::mt19937 rng(2);
    std::vector<uint8_t> out;
    out.reserve(sampleSize + 128);
    while (out.size() < sampleSize) {
        const char* line = lines[rng() % 4];
        out.insert(out.end(), line, line + std::strlen(line));
    }
    out.resize(sampleSize);
    return out;
}

void runDetector(benchmark::State& state, const std::vector<uint8_t>& sample)
{
    // One detector lives through all iterations, so any state it keeps carries over from chunk to
    // chunk, also where the sample wraps to its start.
    ZmodemTriggerDetector detector;
    size_t shown = 0;
    for (auto _ : state) {
        for (size_t done = 0; done < detectorVolume; done += detectorChunk) {
            // An iteration makes 65536 feeds and passes over the 4 MiB sample 64 times; at done =
            // 4 MiB + 4096, for example, the chunk starts at 4096.
            size_t at = done % sample.size();
            auto result = detector.feed(std::span<const uint8_t>(sample.data() + at, detectorChunk));
            shown += result.terminal.size();
            benchmark::DoNotOptimize(result);
        }
    }
    benchmark::DoNotOptimize(shown);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * detectorVolume));
}

void runMemcpy(benchmark::State& state, const std::vector<uint8_t>& sample)
{
    std::vector<uint8_t> destination(detectorChunk);
    for (auto _ : state) {
        for (size_t done = 0; done < detectorVolume; done += detectorChunk) {
            size_t at = done % sample.size();
            std::memcpy(destination.data(), sample.data() + at, detectorChunk);
            // Makes the compiler assume the copied bytes are read; without it the copy, whose
            // destination is never used, could be removed.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * detectorVolume));
}

void BM_DetectorAnsiArt(benchmark::State& state)
{
    runDetector(state, ansiArt());
}
void BM_MemcpyAnsiArt(benchmark::State& state)
{
    runMemcpy(state, ansiArt());
}
void BM_DetectorStarDense(benchmark::State& state)
{
    runDetector(state, starDenseText());
}
void BM_MemcpyStarDense(benchmark::State& state)
{
    runMemcpy(state, starDenseText());
}

BENCHMARK(BM_DetectorAnsiArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyAnsiArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorStarDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStarDense)->Unit(benchmark::kMillisecond);

constexpr size_t subpacketBlock = 8192;
constexpr size_t streamVolume = 16u << 20;

// An 8 KiB-block data stream as a sender writes it, CRC-32, ZCRCG between blocks.
std::vector<uint8_t> subpacketStream(bool controlHeavy)
{
    // A different seed for each kind, and the same one on each call, so the resuming and
    // non-resuming runs decode the same random stream.
    std::mt19937 rng(controlHeavy ? 4 : 3);
    static const uint8_t controls[]
        = { 0x18, 0x11, 0x13, 0x10, 0x90, 0x91, 0x93, 0x98, 0x0D, 0x40, 0x00, 0x1B };
    ZmodemFrameEncoder encoder(true);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> block(subpacketBlock);
    for (size_t done = 0; done < streamVolume; done += subpacketBlock) {
        // In a control-heavy block about half the bytes come from the table. Otherwise && stops
        // before the extra draw and each byte takes a single one.
        for (uint8_t& b : block)
            b = controlHeavy && rng() % 2 ? controls[rng() % 12] : static_cast<uint8_t>(rng());
        encoder.appendDataSubpacket(block, ZSubpacketEnd::ZCRCG, stream);
    }
    return stream;
}

// Fed like a receiving engine: append each chunk, decode what is complete, drop what was used.
void runSubpackets(benchmark::State& state, const std::vector<uint8_t>& stream, bool resume)
{
    const auto chunk = static_cast<size_t>(state.range(0));
    size_t decoded = 0;
    for (auto _ : state) {
        ZmodemFrameDecoder decoder;
        decoder.resumesPartialSubpackets = resume;
        std::vector<uint8_t> buffer;
        // Room for an unfinished subpacket left from earlier chunks plus the new chunk, to keep
        // reallocation out of the timing.
        buffer.reserve(4 * subpacketBlock + chunk);
        size_t offset = 0;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            size_t length = std::min(chunk, stream.size() - at);
            buffer.insert(buffer.end(), stream.begin() + static_cast<long>(at),
                stream.begin() + static_cast<long>(at + length));
            // One chunk may complete several subpackets, as 32768 bytes can with 8 KiB blocks, or
            // none. Any status but data ends the loop and leaves the remaining bytes for the next
            // append.
            for (;;) {
                auto result = decoder.decodeDataSubpacket32(buffer, offset, ZConst::ZMAXSPLEN);
                if (result.status != ZmodemFrameDecoder::DataResult::Status::data)
                    break;
                decoded += result.data.size();
            }
            // The decoder has moved offset past the subpackets it returned. Erasing that prefix
            // shifts the unread bytes to the front, so offset must go back to 0 with it.
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(offset));
            offset = 0;
        }
    }
    benchmark::DoNotOptimize(decoded);
    // Counts encoded bytes, escapes and CRCs included, not the payload summed in decoded.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_SubpacketsRandom(benchmark::State& state)
{
    // Static, so the stream is encoded once and shared by all chunk sizes and repeated calls.
    static const auto stream = subpacketStream(false);
    runSubpackets(state, stream, true);
}
void BM_SubpacketsControlHeavy(benchmark::State& state)
{
    static const auto stream = subpacketStream(true);
    runSubpackets(state, stream, true);
}
// The decode-afresh reference, for comparison: its work per byte grows as chunks shrink.
void BM_SubpacketsRandomNoResume(benchmark::State& state)
{
    static const auto stream = subpacketStream(false);
    runSubpackets(state, stream, false);
}

BENCHMARK(BM_SubpacketsRandom)->Arg(512)->Arg(1448)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubpacketsControlHeavy)
    ->Arg(512)
    ->Arg(1448)
    ->Arg(4096)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond);
// At 512 bytes a block of 8192 takes at least 16 chunks; starting over each time reads 1 + 2 + ...
// + 16 = 136 chunks' worth, 8.5 times the block.
BENCHMARK(BM_SubpacketsRandomNoResume)
    ->Arg(512)
    ->Arg(1448)
    ->Arg(4096)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
