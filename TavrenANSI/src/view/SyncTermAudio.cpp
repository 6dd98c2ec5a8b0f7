/*
 * Plays the sounds a board sends: files are decoded into mixer slots, and an audio output pulls
 * the mix. load() writes the bytes to a temporary file and starts one decoding job; finishLoad()
 * stores the result in its slot. While job_ is set, later commands wait in waiting_ and then run
 * in the order they came, so a queue or copy sees the sounds loaded before it. The mixer also gets
 * two callbacks, one that decodes while its caller waits and one that starts the output.
 */
#include "TavrenANSI/view/SyncTermAudio.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/audio/AudioBackend.h"
#include "TavrenANSI/audio/AudioPlugin.h"
#include "TavrenANSI/syncterm/SyncTermAudioFormat.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace tavren {

// The output pulls the mix through this, on the thread the output was started on.
class SyncTermMixerSource final : public PcmSource {
public:
    explicit SyncTermMixerSource(SyncTermMixer& mixer)
        : mixer_(mixer)
    {
    }

    void renderFloat(std::span<float> samples) override { mixer_.render(samples); }
    // The mixer renders only floats, so the samples go through mix_ first. After a larger pull
    // mix_ is longer than this one needs, hence the span cut to the requested size.
    void renderInt16(std::span<int16_t> samples) override
    {
        if (mix_.size() < samples.size())
            mix_.resize(samples.size());
        std::span<float> mix(mix_.data(), samples.size());
        mixer_.render(mix);
        SyncTermMixer::toInt16(mix, samples);
    }

private:
    SyncTermMixer& mixer_;
    std::vector<float> mix_; // grown once, reused for every pull
};

namespace {

void logDecodeFailure(std::string_view name, const QString& error)
{
    Log::debug(
        [&] { return "[SyncTermAudio] could not decode " + std::string(name) + ": " + error.toStdString(); });
}

AudioDecodeRequest decodeRequest(const QString& path, std::chrono::milliseconds timeout)
{
    return { path, SyncTermMixer::sampleRate, SyncTermMixer::maxSoundFrames, int(timeout.count()) };
}

} // namespace

// Both mixer callbacks capture this, so the object must stay at one address for as long as the
// mixer may call them.
SyncTermAudio::SyncTermAudio(std::chrono::milliseconds decodeTimeout)
    : decodeTimeout_(decodeTimeout)
    , mixer_([this](std::span<const uint8_t> data, std::string_view name) { return decode(data, name); },
          [this] { return startEngine(); })
    , receiver_(std::make_unique<QObject>())
{
}

SyncTermAudio::~SyncTermAudio()
{
    shutdown();
}

SyncTermAPC::PlayerFactory SyncTermAudio::factory(std::chrono::milliseconds decodeTimeout)
{
    return [decodeTimeout] { return std::make_unique<SyncTermAudio>(decodeTimeout); };
}

// An invalid QTemporaryDir is kept, not cleared, because writeSoundFile reads its errorString for
// the log.
bool SyncTermAudio::ensureTemporaryFolder()
{
    if (!tempDir_) // QTemporaryDir makes the folder readable by its owner only
        tempDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/TavrenSyncTermAudio-XXXXXX");
    return tempDir_->isValid();
}

QString SyncTermAudio::temporaryFolder() const
{
    return tempDir_ && tempDir_->isValid() ? tempDir_->path() : QString();
}

// The waiting counterpart of startLoad, used by the mixer's callback. The format is checked before
// anything touches the disk, and the file is removed as soon as decodeFile returns, whether or not
// it succeeded.
std::optional<SyncTermSound> SyncTermAudio::decode(std::span<const uint8_t> data, std::string_view name)
{
    if (detectSyncTermAudioFormat(data) == SyncTermAudioFormat::none) {
        logDecodeFailure(name, QStringLiteral("not a WAV, AIFF, Ogg, FLAC or MP3 file"));
        return std::nullopt;
    }
    AudioBackend* backend = AudioPlugin::backend();
    if (!backend)
        return std::nullopt; // said once, as the library was looked for
    const QString path = writeSoundFile(data, name);
    if (path.isEmpty())
        return std::nullopt;
    AudioDecodeResult result = backend->decodeFile(decodeRequest(path, decodeTimeout_));
    QFile::remove(path);
    if (const QString* error = std::get_if<QString>(&result)) {
        logDecodeFailure(name, *error);
        return std::nullopt;
    }
    SyncTermSound sound { std::move(std::get<std::vector<float>>(result)) };
    if (sound.frames() == 0)
        return std::nullopt; // nothing to hold; not worth a log line
    return sound;
}

QString SyncTermAudio::writeSoundFile(std::span<const uint8_t> data, std::string_view name)
{
    if (!ensureTemporaryFolder()) {
        logDecodeFailure(name, QStringLiteral("no temporary folder: ") + tempDir_->errorString());
        return {};
    }
    // One file per load, so that a decode still running never shares its file with the next.
    static quint64 serial = 0;
    // The serial is shared by all players in the process and rises before use, so the first file
    // is named slot1 plus its extension.
    const QString path = tempDir_->path() + "/slot" + QString::number(++serial) + "."
        + QString::fromStdString(syncTermDecodingExtension(name));
    QFile file(path);
    // A short write counts as a failure too, and the partial file is removed so that no decoder is
    // given a cut-off sound.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()))
            != qint64(data.size())) {
        logDecodeFailure(name, file.errorString());
        file.close();
        file.remove();
        return {};
    }
    file.close();
    return path;
}

bool SyncTermAudio::startEngine()
{
    if (output_ && output_->isRunning())
        return true;
    // An output that has stopped is released before a new one is started.
    output_.reset();
    AudioBackend* backend = AudioPlugin::backend();
    if (!backend)
        return false;
    // Made once and kept across restarts, since the output is handed a reference to it, not a
    // copy.
    if (!source_)
        source_ = std::make_unique<SyncTermMixerSource>(mixer_);
    QString reason;
    output_ = backend->startOutput(*source_, SyncTermMixer::sampleRate, SyncTermMixer::channelCount, &reason);
    if (!output_) {
        Log::debug([&] { return "[SyncTermAudio] engine start failed: " + reason.toStdString(); });
        return false;
    }
    return true;
}

// A sound is decoded without holding up the session: decoding can take seconds (or its whole time-out)
// and the board's screen keeps coming meanwhile.
void SyncTermAudio::load(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (job_) {
        // The bytes and the name are only borrowed from the caller, so a load that has to wait
        // takes its own copies.
        whenReady([this, slot, bytes = std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()),
                      name = std::string(name)] { startLoad(slot, bytes, name); });
        return;
    }
    startLoad(slot, fileBytes, name);
}

// Call this only when job_ is empty. Each early return leaves it empty, so a rejected load doesn't
// hold up the commands waiting behind it.
void SyncTermAudio::startLoad(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (slot < 0 || slot >= SyncTermMixer::slotCount)
        return;
    if (detectSyncTermAudioFormat(fileBytes) == SyncTermAudioFormat::none) {
        logDecodeFailure(name, QStringLiteral("not a WAV, AIFF, Ogg, FLAC or MP3 file"));
        return;
    }
    AudioBackend* backend = AudioPlugin::backend();
    if (!backend)
        return; // said once, as the library was looked for
    const QString path = writeSoundFile(fileBytes, name);
    if (path.isEmpty())
        return;
    QObject* receiver = receiver_.get();
    job_ = backend->startDecoding(decodeRequest(path, decodeTimeout_), receiver,
        [this, receiver, slot, path, name = std::string(name)](AudioDecodeResult result) {
            // Finished outside the job's own signal, since finishing destroys the job.
            auto held = std::make_shared<AudioDecodeResult>(std::move(result));
            // Queueing on the receiver also means that Qt discards the call if receiver_ is
            // destroyed before it is delivered.
            QMetaObject::invokeMethod(
                receiver, [this, slot, path, name, held] { finishLoad(slot, path, name, std::move(*held)); },
                Qt::QueuedConnection);
        });
}

void SyncTermAudio::finishLoad(
    int slot, const QString& path, const std::string& name, AudioDecodeResult result)
{
    // The job has to go first: runWaitingCommands below does nothing while job_ is set. A failed
    // or empty decode still gets that far, but doesn't touch the slot.
    job_.reset();
    QFile::remove(path);
    if (const QString* error = std::get_if<QString>(&result))
        logDecodeFailure(name, *error);
    else if (SyncTermSound sound { std::move(std::get<std::vector<float>>(result)) }; sound.frames() > 0)
        mixer_.setSlot(slot, std::move(sound));
    runWaitingCommands();
}

// The mixer commands below go through here to keep their order. If slot 3 is being loaded and a
// queue for slot 3 arrives, running it at once would use the slot's old content.
void SyncTermAudio::whenReady(std::function<void()> command)
{
    if (job_)
        waiting_.push_back(std::move(command));
    else
        command();
}

void SyncTermAudio::runWaitingCommands()
{
    // In the board's order; a load among them starts a new decode, and the rest waits for that.
    while (!job_ && !waiting_.empty()) {
        // The command is taken off the queue before it runs. With a load, a queue and a flush
        // waiting, the load sets job_ and the loop stops with the other two still in place until
        // finishLoad calls again.
        std::function<void()> command = std::move(waiting_.front());
        waiting_.pop_front();
        command();
    }
}

void SyncTermAudio::copy(int sourceSlot, int destinationSlot)
{
    whenReady([this, sourceSlot, destinationSlot] { mixer_.copy(sourceSlot, destinationSlot); });
}

void SyncTermAudio::queue(int channel, int slot, float gain, bool loop)
{
    whenReady([this, channel, slot, gain, loop] { mixer_.queue(channel, slot, gain, loop); });
}

void SyncTermAudio::flush(int channel)
{
    whenReady([this, channel] { mixer_.flush(channel); });
}

void SyncTermAudio::setVolume(int channel, float volume)
{
    whenReady([this, channel, volume] { mixer_.setVolume(channel, volume); });
}

void SyncTermAudio::stopAllPlayers()
{
    whenReady([this] { mixer_.stopAllPlayers(); });
}

// Waiting commands are dropped without running. As tempDir_ ends up null, a later load would make
// a fresh folder.
void SyncTermAudio::shutdown()
{
    waiting_.clear();
    job_.reset();
    mixer_.shutdown();
    output_.reset();
    tempDir_.reset(); // removes the folder with anything left in it
}

} // namespace tavren
