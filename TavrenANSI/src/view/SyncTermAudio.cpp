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
        : m_mixer(mixer), m_format(format)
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
        if (m_mix.size() < samples)
            m_mix.resize(samples);
        std::span<float> mix(m_mix.data(), samples);
        m_mixer.render(mix);
        if (m_format == QAudioFormat::Float) {
            std::memcpy(data, mix.data(), samples * sizeof(float));
        } else {
            if (m_int16.size() < samples)
                m_int16.resize(samples);
            SyncTermMixer::toInt16(mix, std::span<int16_t>(m_int16.data(), samples));
            std::memcpy(data, m_int16.data(), samples * sizeof(int16_t));
        }
        return qint64(frames) * bytesPerFrame();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 bytesPerFrame() const
    {
        return SyncTermMixer::channelCount * (m_format == QAudioFormat::Float ? 4 : 2);
    }

    SyncTermMixer& m_mixer;
    QAudioFormat::SampleFormat m_format;
    std::vector<float> m_mix;      // grown once, reused for every pull
    std::vector<int16_t> m_int16;
};

namespace {

std::string sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError: return "no error";
    case QAudio::OpenError: return "the output device could not be opened";
    case QAudio::IOError: return "the output device failed";
    case QAudio::UnderrunError: return "the output ran out of data";
    case QAudio::FatalError: return "the output device is not usable";
    }
    return "unknown error";
}

void logDecodeFailure(std::string_view name, const QString& error)
{
    Log::debug([&] {
        return "[SyncTermAudio] could not decode " + std::string(name) + ": " + error.toStdString();
    });
}

} // namespace

SyncTermAudio::SyncTermAudio()
    : m_mixer([this](std::span<const uint8_t> data, std::string_view name) { return decode(data, name); },
              [this] { return startEngine(); })
{
}

SyncTermAudio::~SyncTermAudio()
{
    shutdown();
}

SyncTermAPC::PlayerFactory SyncTermAudio::factory()
{
    return [] { return std::make_unique<SyncTermAudio>(); };
}

bool SyncTermAudio::ensureTemporaryFolder()
{
    if (!m_tempDir) // QTemporaryDir makes the folder readable by its owner only
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/TavrenSyncTermAudio-XXXXXX");
    return m_tempDir->isValid();
}

QString SyncTermAudio::temporaryFolder() const
{
    return m_tempDir && m_tempDir->isValid() ? m_tempDir->path() : QString();
}

std::optional<SyncTermSound> SyncTermAudio::decode(std::span<const uint8_t> data, std::string_view name)
{
    if (detectSyncTermAudioFormat(data) == SyncTermAudioFormat::none) {
        logDecodeFailure(name, QStringLiteral("not a WAV, AIFF, Ogg, FLAC or MP3 file"));
        return std::nullopt;
    }
    if (!ensureTemporaryFolder()) {
        logDecodeFailure(name, QStringLiteral("no temporary folder: ") + m_tempDir->errorString());
        return std::nullopt;
    }
    const QString path = m_tempDir->path() + "/slot." + QString::fromStdString(syncTermDecodingExtension(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) != qint64(data.size())) {
        logDecodeFailure(name, file.errorString());
        file.close();
        file.remove();
        return std::nullopt;
    }
    file.close();
    SyncTermAudioDecoder::Result result = SyncTermAudioDecoder::decodeFile(path);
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

bool SyncTermAudio::startEngine()
{
    if (m_started && m_sink && m_sink->state() != QAudio::StoppedState)
        return true;
    m_started = false;
    m_sink.reset();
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
    m_device = std::make_unique<SyncTermMixerDevice>(m_mixer, format.sampleFormat());
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->start(m_device.get());
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        const std::string reason = sinkErrorText(m_sink->error());
        Log::debug([&] { return "[SyncTermAudio] engine start failed: " + reason; });
        m_sink.reset();
        return false;
    }
    m_started = true;
    return true;
}

void SyncTermAudio::load(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    m_mixer.load(slot, fileBytes, name);
}

void SyncTermAudio::copy(int sourceSlot, int destinationSlot)
{
    m_mixer.copy(sourceSlot, destinationSlot);
}

void SyncTermAudio::queue(int channel, int slot, float gain, bool loop)
{
    m_mixer.queue(channel, slot, gain, loop);
}

void SyncTermAudio::flush(int channel)
{
    m_mixer.flush(channel);
}

void SyncTermAudio::setVolume(int channel, float volume)
{
    m_mixer.setVolume(channel, volume);
}

void SyncTermAudio::stopAllPlayers()
{
    m_mixer.stopAllPlayers();
}

void SyncTermAudio::shutdown()
{
    m_mixer.shutdown();
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_device.reset();
    m_started = false;
    m_tempDir.reset(); // removes the folder with anything left in it
}

} // namespace tavren
