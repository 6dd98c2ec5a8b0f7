#pragma once

#include "TavrenANSI/audio/PcmOutput.h"

#include <QString>

#include <memory>

class QAudioSink;

namespace tavren {

class PcmPullDevice;

// A QAudioSink on the default output device, pulling a PcmSource through a device that always has data:
// silence while nothing plays, so that the output never falls idle and has to be woken.
class MultimediaPcmOutput final : public PcmOutput {
public:
    // Null with the reason in `error` when there is no device or it does not start.
    static std::unique_ptr<MultimediaPcmOutput> start(
        PcmSource& source, int sampleRate, int channelCount, QString* error);

    MultimediaPcmOutput(std::unique_ptr<PcmPullDevice> device, std::unique_ptr<QAudioSink> sink);
    ~MultimediaPcmOutput() override;

    bool isRunning() const override;

private:
    std::unique_ptr<PcmPullDevice> device_;
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace tavren
