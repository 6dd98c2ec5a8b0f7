// Decodes a stream of data subpackets in chunks, once carrying on after the bytes already decoded and
// once decoding afresh each time (the reference).  Both must give the same results; the read position
// only moves forward, and the bytes kept for an unfinished subpacket stay bounded.
#include "FuzzSupport.h"

#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"

#include <vector>

using namespace tavren;
using DataStatus = ZmodemFrameDecoder::DataResult::Status;

namespace {

struct Outcome {
    DataStatus status;
    std::vector<uint8_t> data;
    ZSubpacketEnd end;
    bool operator==(const Outcome&) const = default;
};

std::vector<Outcome> decodeAll(
    const fuzz::ChunkedInput& input, bool crc32, bool escapeControl, bool resume, size_t maxLength)
{
    ZmodemFrameDecoder decoder(escapeControl);
    decoder.resumesPartialSubpackets = resume;
    std::vector<Outcome> outcomes;
    std::vector<uint8_t> buffer;
    size_t offset = 0;
    const size_t bound = 2 * maxLength + 10 + ZmodemFrameDecoder::subpacketNoiseAllowance;
    for (size_t at = 0; at < input.stream.size(); at += input.chunk) {
        auto chunk = input.stream.subspan(at, std::min(input.chunk, input.stream.size() - at));
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        for (;;) {
            size_t before = offset;
            auto result = crc32 ? decoder.decodeDataSubpacket32(buffer, offset, maxLength)
                                : decoder.decodeDataSubpacket16(buffer, offset, maxLength);
            if (result.status == DataStatus::needMore) {
                FUZZ_CHECK(offset == before);
                break;
            }
            FUZZ_CHECK(offset > before);
            FUZZ_CHECK(offset <= buffer.size());
            FUZZ_CHECK(result.data.size() <= maxLength);
            outcomes.push_back({ result.status, std::move(result.data), result.end });
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(offset));
        offset = 0;
        FUZZ_CHECK(buffer.size() <= bound);
    }
    return outcomes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ChunkedInput input(data, size);
    bool crc32 = size > 0 && (data[0] & 0x80);
    bool escapeControl = size > 0 && (data[0] & 0x40);
    size_t maxLength = size > 0 && (data[0] & 0x20) ? 64 : 8192;
    auto resumed = decodeAll(input, crc32, escapeControl, true, maxLength);
    auto reference = decodeAll(input, crc32, escapeControl, false, maxLength);
    FUZZ_CHECK(resumed == reference);
    return 0;
}
