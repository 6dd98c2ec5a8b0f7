// Scans a byte stream for headers the way a receiving engine does: chunk by chunk, dropping what a
// needMore result says can go.  Checks that the read position only moves forward, that every result
// leaves the position inside the buffer, and that the kept bytes stay bounded whatever the stream.
#include "FuzzSupport.h"

#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"

#include <vector>

using namespace tavren;
using Status = ZmodemFrameDecoder::HeaderScanResult::Status;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ChunkedInput input(data, size);
    ZmodemFrameDecoder decoder(size > 0 && (data[0] & 0x80));
    std::vector<uint8_t> buffer;
    size_t offset = 0;
    for (size_t at = 0; at < input.stream.size(); at += input.chunk) {
        auto chunk = input.stream.subspan(at, std::min(input.chunk, input.stream.size() - at));
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        for (;;) {
            size_t before = offset;
            auto result = decoder.scanHeader(buffer, offset);
            FUZZ_CHECK(offset >= before);
            FUZZ_CHECK(offset <= buffer.size());
            if (result.status == Status::needMore) {
                FUZZ_CHECK(result.discardPoint == offset);
                break;
            }
            if (result.status == Status::error)
                FUZZ_CHECK(!result.message().empty());
            if (result.status == Status::cancelled)
                offset = std::max(offset, before + 1); // an engine would stop here; go on looking
            FUZZ_CHECK(offset > before);
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(offset));
        offset = 0;
        // A pad, ZDLE, the encoding byte and a body that is refused past its limit.
        FUZZ_CHECK(buffer.size() <= ZmodemFrameDecoder::maxHeaderBodyBytes + 3);
    }
    return 0;
}
