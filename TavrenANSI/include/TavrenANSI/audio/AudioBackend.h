#pragma once

#include "TavrenANSI/audio/AudioDecoding.h"
#include "TavrenANSI/audio/PcmOutput.h"
#include "TavrenANSI/audio/SoundEffects.h"

#include <QString>
#include <QtPlugin>

#include <memory>

class QObject;

namespace tavren {

// What the sound library offers (AudioPlugin loads it): everything of ours that plays or decodes sound,
// so that only the library links the media framework.  Called on the main thread only; decoding runs on
// threads the library makes itself.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual std::unique_ptr<SoundEffects> makeSoundEffects() = 0;

    // Starts pulling `source` (which must outlive the output) on the default output device; null with the
    // reason in `error` when there is no device or it does not start.
    virtual std::unique_ptr<PcmOutput> startOutput(
        PcmSource& source, int sampleRate, int channelCount, QString* error)
        = 0;

    // Decodes on a thread of its own while the caller waits (bounded by the request's time-out), so that
    // no event of the caller's thread runs in the middle of its work.
    virtual AudioDecodeResult decodeFile(const AudioDecodeRequest& request) = 0;
    // The same without waiting: `done` is called on `context`'s thread with the result, unless the job
    // or `context` is gone by then.
    virtual std::unique_ptr<AudioDecodeJob> startDecoding(
        const AudioDecodeRequest& request, QObject* context, AudioDecodeDone done)
        = 0;
};

} // namespace tavren

#define TavrenAudioBackend_iid "org.tavren.Terminal.AudioBackend/1"
Q_DECLARE_INTERFACE(tavren::AudioBackend, TavrenAudioBackend_iid)
