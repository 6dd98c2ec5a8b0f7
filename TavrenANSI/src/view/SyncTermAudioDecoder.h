#pragma once

#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>

class QObject;

namespace tavren {
class SyncTermAudioDecodeJob;
}

namespace tavren {

// Decodes one sound file with QAudioDecoder into interleaved stereo float at 44.1 kHz.  The decoder
// runs on a thread of its own while the caller waits, so no event of the caller's thread (a
// connection's data arriving, say) runs in the middle of the caller's work; the wait is bounded.
class SyncTermAudioDecoder {
public:
    using Result = std::variant<SyncTermSound, QString>; // the sound, or why there is none

    static Result decodeFile(const QString& path, size_t maxFrames = SyncTermMixer::maxSoundFrames,
        int timeoutMilliseconds = 20000);

    // The same without waiting: decoding runs on its own thread and `done` is called on `context`'s
    // (the main) thread with the result.  The returned job owns the thread; destroying it before the
    // end drops the result and lets the thread end on its own.
    static std::unique_ptr<SyncTermAudioDecodeJob> start(const QString& path, QObject* context,
        std::function<void(Result)> done, size_t maxFrames = SyncTermMixer::maxSoundFrames,
        int timeoutMilliseconds = 20000);
};

class SyncTermAudioDecodeJob {
public:
    ~SyncTermAudioDecodeJob();
    SyncTermAudioDecodeJob(const SyncTermAudioDecodeJob&) = delete;
    SyncTermAudioDecodeJob& operator=(const SyncTermAudioDecodeJob&) = delete;

    struct Parts;
    explicit SyncTermAudioDecodeJob(std::unique_ptr<Parts> parts);

private:
    std::unique_ptr<Parts> parts_;
};

} // namespace tavren
