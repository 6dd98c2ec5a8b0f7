#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <variant>
#include <vector>

namespace tavren {

// One sound file to decode into interleaved stereo float samples at `sampleRate`.
struct AudioDecodeRequest {
    QString path;
    int sampleRate = 44100;
    // Longer sounds fail rather than fill the memory.
    size_t maxFrames = 0;
    // Past it the decoding is given up and fails.
    int timeoutMilliseconds = 20000;
};

// The samples, or why there are none (a sentence for the log).
using AudioDecodeResult = std::variant<std::vector<float>, QString>;
using AudioDecodeDone = std::function<void(AudioDecodeResult)>;

// A decoding under way (AudioBackend::startDecoding).  Destroying it before the end drops the result and
// never waits for the decoding thread.
class AudioDecodeJob {
public:
    virtual ~AudioDecodeJob() = default;
};

} // namespace tavren
