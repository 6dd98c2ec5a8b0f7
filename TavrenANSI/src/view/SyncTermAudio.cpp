#include "TavrenANSI/view/SyncTermAudio.h"

#include "SyncTermAudioDecoder.h"
#include "TavrenANSI/Log.h"
#include "TavrenANSI/syncterm/SyncTermAudioFormat.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace tavren {

// The sink pulls the mix through this device, on the thread the sink lives on.  It always has data:
// silence while nothing plays, so the output never falls idle and has to be woken.
class SyncTermMixerDevice final : public QIODevice {
public:
    SyncTermMixerDevice(SyncTermMixer& mixer, QAudioFormat::SampleFormat format)
        : mixer_(mixer)
        , format_(format)
    {
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + qint64(SyncTermMixer::sampleRate) * bytesPerFrame();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const size_t frames = size_t(maxSize / bytesPerFrame());
        const size_t samples = frames * SyncTermMixer::channelCount;
        if (mix_.size() < samples)
            mix_.resize(samples);
        std::span<float> mix(mix_.data(), samples);
        mixer_.render(mix);
        if (format_ == QAudioFormat::Float) {
            std::memcpy(data, mix.data(), samples * sizeof(float));
        } else {
            if (int16_.size() < samples)
                int16_.resize(samples);
            SyncTermMixer::toInt16(mix, std::span<int16_t>(int16_.data(), samples));
            std::memcpy(data, int16_.data(), samples * sizeof(int16_t));
        }
        return qint64(frames) * bytesPerFrame();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 bytesPerFrame() const
    {
        return SyncTermMixer::channelCount * (format_ == QAudioFormat::Float ? 4 : 2);
    }

    SyncTermMixer& mixer_;
    QAudioFormat::SampleFormat format_;
    std::vector<float> mix_; // grown once, reused for every pull
    std::vector<int16_t> int16_;
};

namespace {

std::string sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return "no error";
    case QAudio::OpenError:
        return "the output device could not be opened";
    case QAudio::IOError:
        return "the output device failed";
    case QAudio::UnderrunError:
        return "the output ran out of data";
    case QAudio::FatalError:
        return "the output device is not usable";
    }
    return "unknown error";
}

void logDecodeFailure(std::string_view name, const QString& error)
{
    Log::debug(
        [&] { return "[SyncTermAudio] could not decode " + std::string(name) + ": " + error.toStdString(); });
}

} // namespace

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

std::optional<SyncTermSound> SyncTermAudio::decode(std::span<const uint8_t> data, std::string_view name)
{
    if (detectSyncTermAudioFormat(data) == SyncTermAudioFormat::none) {
        logDecodeFailure(name, QStringLiteral("not a WAV, AIFF, Ogg, FLAC or MP3 file"));
        return std::nullopt;
    }
    const QString path = writeSoundFile(data, name);
    if (path.isEmpty())
        return std::nullopt;
    SyncTermAudioDecoder::Result result
        = SyncTermAudioDecoder::decodeFile(path, SyncTermMixer::maxSoundFrames, int(decodeTimeout_.count()));
    QFile::remove(path);
    if (const QString* error = std::get_if<QString>(&result)) {
        logDecodeFailure(name, *error);
        return std::nullopt;
    }
    SyncTermSound& sound = std::get<SyncTermSound>(result);
    if (sound.frames() == 0)
        return std::nullopt; // nothing to hold; not worth a log line
    return std::move(sound);
}

QString SyncTermAudio::writeSoundFile(std::span<const uint8_t> data, std::string_view name)
{
    if (!ensureTemporaryFolder()) {
        logDecodeFailure(name, QStringLiteral("no temporary folder: ") + tempDir_->errorString());
        return {};
    }
    // One file per load, so that a decode still running never shares its file with the next.
    static quint64 serial = 0;
    const QString path = tempDir_->path() + "/slot" + QString::number(++serial) + "."
        + QString::fromStdString(syncTermDecodingExtension(name));
    QFile file(path);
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
    if (started_ && sink_ && sink_->state() != QAudio::StoppedState)
        return true;
    started_ = false;
    sink_.reset();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        Log::debug([] { return std::string("[SyncTermAudio] engine start failed: no audio output device"); });
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(SyncTermMixer::sampleRate);
    format.setChannelCount(SyncTermMixer::channelCount);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        format.setSampleFormat(QAudioFormat::Int16);
    device_ = std::make_unique<SyncTermMixerDevice>(mixer_, format.sampleFormat());
    device_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->start(device_.get());
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
        const std::string reason = sinkErrorText(sink_->error());
        Log::debug([&] { return "[SyncTermAudio] engine start failed: " + reason; });
        sink_.reset();
        return false;
    }
    started_ = true;
    return true;
}

// A sound is decoded without holding up the session: decoding can take seconds (or its whole time-out)
// and the board's screen keeps coming meanwhile.
void SyncTermAudio::load(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (job_) {
        whenReady([this, slot, bytes = std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()),
                      name = std::string(name)] { startLoad(slot, bytes, name); });
        return;
    }
    startLoad(slot, fileBytes, name);
}

void SyncTermAudio::startLoad(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (slot < 0 || slot >= SyncTermMixer::slotCount)
        return;
    if (detectSyncTermAudioFormat(fileBytes) == SyncTermAudioFormat::none) {
        logDecodeFailure(name, QStringLiteral("not a WAV, AIFF, Ogg, FLAC or MP3 file"));
        return;
    }
    const QString path = writeSoundFile(fileBytes, name);
    if (path.isEmpty())
        return;
    QObject* receiver = receiver_.get();
    job_ = SyncTermAudioDecoder::start(
        path, receiver,
        [this, receiver, slot, path, name = std::string(name)](SyncTermAudioDecoder::Result result) {
            // Finished outside the job's own signal, since finishing destroys the job.
            auto held = std::make_shared<SyncTermAudioDecoder::Result>(std::move(result));
            QMetaObject::invokeMethod(
                receiver, [this, slot, path, name, held] { finishLoad(slot, path, name, std::move(*held)); },
                Qt::QueuedConnection);
        },
        SyncTermMixer::maxSoundFrames, int(decodeTimeout_.count()));
}

void SyncTermAudio::finishLoad(
    int slot, const QString& path, const std::string& name, std::variant<SyncTermSound, QString> result)
{
    job_.reset();
    QFile::remove(path);
    if (const QString* error = std::get_if<QString>(&result))
        logDecodeFailure(name, *error);
    else if (std::get<SyncTermSound>(result).frames() > 0)
        mixer_.setSlot(slot, std::move(std::get<SyncTermSound>(result)));
    runWaitingCommands();
}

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

void SyncTermAudio::shutdown()
{
    waiting_.clear();
    job_.reset();
    mixer_.shutdown();
    if (sink_)
        sink_->stop();
    sink_.reset();
    device_.reset();
    started_ = false;
    tempDir_.reset(); // removes the folder with anything left in it
}

} // namespace tavren
