#pragma once

#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <QString>

#include <variant>

namespace tavren {

// Decodes one sound file with QAudioDecoder into interleaved stereo float at 44.1 kHz.  The decoder
// runs on a thread of its own while the caller waits, so no event of the caller's thread (a
// connection's data arriving, say) runs in the middle of the caller's work; the wait is bounded.
class SyncTermAudioDecoder {
public:
    using Result = std::variant<SyncTermSound, QString>; // the sound, or why there is none

    static Result decodeFile(const QString& path, size_t maxFrames = SyncTermMixer::maxSoundFrames,
        int timeoutMilliseconds = 20000);
};

} // namespace tavren
