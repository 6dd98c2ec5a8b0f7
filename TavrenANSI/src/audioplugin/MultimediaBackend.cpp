/*
 * Forwards each call of the backend interface to the Qt Multimedia class that does the work, and
 * keeps no state of its own between calls.
 */
#include "MultimediaBackend.h"

#include "MultimediaDecoder.h"
#include "MultimediaPcmOutput.h"
#include "MultimediaSoundEffects.h"

namespace tavren {

std::unique_ptr<SoundEffects> MultimediaBackend::makeSoundEffects()
{
    return std::make_unique<MultimediaSoundEffects>();
}

std::unique_ptr<PcmOutput> MultimediaBackend::startOutput(
    PcmSource& source, int sampleRate, int channelCount, QString* error)
{
    // A null result passes through with its reason in `error`; otherwise the caller owns the
    // running output.
    return MultimediaPcmOutput::start(source, sampleRate, channelCount, error);
}

AudioDecodeResult MultimediaBackend::decodeFile(const AudioDecodeRequest& request)
{
    return MultimediaDecoder::decodeFile(request);
}

std::unique_ptr<AudioDecodeJob> MultimediaBackend::startDecoding(
    const AudioDecodeRequest& request, QObject* context, AudioDecodeDone done)
{
    // The callback was taken by value and is not used here again, so it is moved on.
    return MultimediaDecoder::start(request, context, std::move(done));
}

} // namespace tavren
