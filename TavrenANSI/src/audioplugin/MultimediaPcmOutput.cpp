/*
 * Plays a PCM source on the default output device by letting a QAudioSink pull from it. Starting
 * picks a sample format, opens a read-only device over the source and starts the sink on it; both
 * then belong to the output object. Each read by the sink renders fresh samples into a buffer and
 * copies them out. The source is held by reference, so it must outlive the output.
 */
#include "MultimediaPcmOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>
#include <vector>

namespace tavren {

// The sink pulls the source through this device, on the thread the sink lives on.
class PcmPullDevice final : public QIODevice {
public:
    PcmPullDevice(PcmSource& source, const QAudioFormat& format)
        : source_(source)
        , format_(format)
    {
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Claims a further second of sound at each call, so the sink never sees an empty device.
        // At 48000 Hz in stereo float that is 48000 * 8 = 384000 bytes.
        return QIODevice::bytesAvailable() + qint64(format_.sampleRate()) * format_.bytesPerFrame();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Rounds down to whole frames: a request for 1003 bytes at 8 bytes a frame renders 125
        // frames and returns 1000.
        const size_t frames = size_t(maxSize / format_.bytesPerFrame());
        const size_t samples = frames * size_t(format_.channelCount());
        // The sink's buffer need not be aligned for samples: rendered into our own, grown once and reused.
        if (format_.sampleFormat() == QAudioFormat::Float) {
            // The buffer may be longer than this request after a larger one, so the span and the
            // copy go by the sample count, not by its size.
            if (float_.size() < samples)
                float_.resize(samples);
            source_.renderFloat(std::span<float>(float_.data(), samples));
            std::memcpy(data, float_.data(), samples * sizeof(float));
        } else {
            if (int16_.size() < samples)
                int16_.resize(samples);
            source_.renderInt16(std::span<int16_t>(int16_.data(), samples));
            std::memcpy(data, int16_.data(), samples * sizeof(int16_t));
        }
        return qint64(frames) * format_.bytesPerFrame();
    }
    // The device only supplies sound, so a write reports failure.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PcmSource& source_;
    QAudioFormat format_;
    std::vector<float> float_;
    std::vector<int16_t> int16_;
};

namespace {

QString sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("the output device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the output device failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the output ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the output device is not usable");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("unknown error");
}

} // namespace

std::unique_ptr<MultimediaPcmOutput> MultimediaPcmOutput::start(
    PcmSource& source, int sampleRate, int channelCount, QString* error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        *error = QStringLiteral("no audio output device");
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setSampleFormat(QAudioFormat::Float);
    // Float is preferred, with 16-bit integers as the fallback. The rate and channel count stay as
    // asked, and readData follows the format chosen here.
    if (!device.isFormatSupported(format))
        format.setSampleFormat(QAudioFormat::Int16);
    auto pull = std::make_unique<PcmPullDevice>(source, format);
    // Open before the sink starts, as the sink reads from it. Unbuffered keeps QIODevice from
    // reading ahead, which would render samples earlier than they are needed.
    pull->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    auto sink = std::make_unique<QAudioSink>(device, format);
    sink->start(pull.get());
    // The start itself returns nothing, so the error and the state are looked at afterwards. On
    // failure the sink goes before the device, as locals are destroyed in reverse order.
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        *error = sinkErrorText(sink->error());
        return nullptr;
    }
    // Moving the pointers leaves the device at the same address, so the sink's own pointer to it
    // stays valid.
    return std::make_unique<MultimediaPcmOutput>(std::move(pull), std::move(sink));
}

MultimediaPcmOutput::MultimediaPcmOutput(
    std::unique_ptr<PcmPullDevice> device, std::unique_ptr<QAudioSink> sink)
    : device_(std::move(device))
    , sink_(std::move(sink))
{
}

MultimediaPcmOutput::~MultimediaPcmOutput()
{
    // Ends the pulling, so that the source is not read after the output is gone.
    sink_->stop();
    sink_.reset(); // before the device it reads
}

bool MultimediaPcmOutput::isRunning() const
{
    // An idle or suspended sink still counts as running.
    return sink_->state() != QAudio::StoppedState;
}

} // namespace tavren
