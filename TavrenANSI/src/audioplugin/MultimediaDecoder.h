#pragma once

#include "TavrenANSI/audio/AudioDecoding.h"

#include <memory>

class QObject;

namespace tavren {

// Decodes one sound file with QAudioDecoder into interleaved stereo float, on a thread of its own (the
// decoder runs its pipeline there, and a stuck one is left to end on its own).
class MultimediaDecoder {
public:
    static AudioDecodeResult decodeFile(const AudioDecodeRequest& request);
    static std::unique_ptr<AudioDecodeJob> start(
        const AudioDecodeRequest& request, QObject* context, AudioDecodeDone done);
};

} // namespace tavren
