#pragma once

#include <cstdint>
#include <span>

namespace tavren {

// What an output pulls: interleaved frames at the rate and channel count the output was started with,
// in the sample format the device takes.  Called on the thread the output was started on, as often as
// the device needs; it must always fill the whole span (silence when nothing plays).
class PcmSource {
public:
    virtual ~PcmSource() = default;

    virtual void renderFloat(std::span<float> samples) = 0;
    virtual void renderInt16(std::span<int16_t> samples) = 0;
};

// A running output on the default device (AudioBackend::startOutput); destroying it stops it.
class PcmOutput {
public:
    virtual ~PcmOutput() = default;

    // False once the device has stopped it (unplugged, failed).
    virtual bool isRunning() const = 0;
};

} // namespace tavren
