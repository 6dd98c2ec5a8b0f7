#pragma once

#include <QUrl>

namespace tavren {

// Short sounds of our own (WAV files, in resources or on disk), each loaded on its first play and
// replayed from memory.  Made by the sound library (AudioBackend); main thread only.
class SoundEffects {
public:
    virtual ~SoundEffects() = default;

    virtual void play(const QUrl& wav) = 0;
    // Stops the sound if it plays; a sound never played is left alone.
    virtual void stop(const QUrl& wav) = 0;
};

} // namespace tavren
