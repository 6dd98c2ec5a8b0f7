/*
 * Declares the library's root object, which Qt's plugin loader creates; the interface declaration
 * is what lets a qobject_cast on that object reach AudioBackend.
 */
#pragma once

#include "TavrenANSI/audio/AudioBackend.h"

#include <QObject>

namespace tavren {

// The sound library's entry (loaded by AudioPlugin): sound through Qt Multimedia.
class MultimediaBackend final : public QObject, public AudioBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TavrenAudioBackend_iid)
    Q_INTERFACES(tavren::AudioBackend)

public:
    using QObject::QObject;

    std::unique_ptr<SoundEffects> makeSoundEffects() override;
    // The output keeps a reference to the source and reads it while running, so the source must
    // outlive the output.
    std::unique_ptr<PcmOutput> startOutput(
        PcmSource& source, int sampleRate, int channelCount, QString* error) override;
    AudioDecodeResult decodeFile(const AudioDecodeRequest& request) override;
    std::unique_ptr<AudioDecodeJob> startDecoding(
        const AudioDecodeRequest& request, QObject* context, AudioDecodeDone done) override;
};

} // namespace tavren
