// Feeds terminal output to the start detector in chunks.  What reaches the terminal is always the
// stream's own beginning, in order and once; at most five bytes are held; a trigger begins with the
// complete start pattern and carries the rest of its chunk, and only a "*" or "**" of it may also have
// been shown.  The plain '*' search, run alongside, gives the same results as the ZDLE-anchored one.
#include "FuzzSupport.h"

#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ChunkedInput input(data, size);
    ZmodemTriggerDetector detector;
    ZmodemTriggerDetector padSearch;
    padSearch.anchorsOnZDLE = false;
    std::vector<uint8_t> shown;
    size_t fed = 0;
    for (size_t at = 0; at < input.stream.size(); at += input.chunk) {
        auto chunk = input.stream.subspan(at, std::min(input.chunk, input.stream.size() - at));
        auto result = detector.feed(chunk);
        auto reference = padSearch.feed(chunk);
        FUZZ_CHECK(result == reference);
        fed += chunk.size();
        FUZZ_CHECK(detector.tail().size() <= ZmodemTriggerDetector::maxHeld);
        FUZZ_CHECK(detector.tailShown() <= detector.tail().size());
        FUZZ_CHECK(result.terminal.held.size() <= ZmodemTriggerDetector::maxHeld);
        auto terminal = result.terminal.toVector();
        FUZZ_CHECK(shown.size() + terminal.size() <= fed);
        FUZZ_CHECK(std::equal(
            terminal.begin(), terminal.end(), input.stream.begin() + static_cast<long>(shown.size())));
        shown.insert(shown.end(), terminal.begin(), terminal.end());
        if (result.trigger) {
            auto bytes = result.trigger->bytes.toVector();
            FUZZ_CHECK(bytes.size() >= 6 && bytes.size() <= fed);
            size_t start = fed - bytes.size();
            FUZZ_CHECK(
                std::equal(bytes.begin(), bytes.end(), input.stream.begin() + static_cast<long>(start)));
            FUZZ_CHECK(std::memcmp(bytes.data(),
                           "**\x18"
                           "B0",
                           5)
                    == 0
                && (bytes[5] == '0' || bytes[5] == '1'));
            FUZZ_CHECK(shown.size() >= start && shown.size() <= start + 2);
            FUZZ_CHECK(detector.tail().empty());
            return 0;
        }
        // Everything fed is shown or held.
        FUZZ_CHECK(shown.size() + detector.tail().size() - detector.tailShown() == fed);
    }
    auto rest = detector.flush();
    FUZZ_CHECK(std::equal(rest.begin(), rest.end(), input.stream.begin() + static_cast<long>(shown.size())));
    FUZZ_CHECK(shown.size() + rest.size() == input.stream.size());
    return 0;
}
