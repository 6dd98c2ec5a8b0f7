#include "MultimediaDecoder.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <memory>
#include <mutex>

namespace tavren {
namespace {

// What the decoding thread hands back; read by the caller only after that thread has ended.
struct DecodeState {
    int sampleRate = 0;
    size_t maxFrames = 0;
    std::vector<float> samples;
    QString error;
    bool done = false;
    QAudioDecoder* decoder = nullptr; // lives on the decoding thread
};

QAudioFormat stereoFloat(int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

// The framework is asked for the wanted format and converts itself; a buffer that still comes in
// another sample format or channel layout is converted here, sample by sample.
bool appendBuffer(const QAudioBuffer& buffer, DecodeState& state)
{
    const QAudioFormat format = buffer.format();
    const int channels = format.channelCount();
    if (format.sampleRate() != state.sampleRate || channels < 1) {
        state.error = QStringLiteral("unexpected sample rate %1").arg(format.sampleRate());
        return false;
    }
    const size_t frames = static_cast<size_t>(buffer.frameCount());
    if (state.samples.size() / 2 + frames > state.maxFrames) {
        state.error = QStringLiteral("the sound is longer than %1 seconds")
                          .arg(state.maxFrames / size_t(state.sampleRate));
        return false;
    }
    const size_t start = state.samples.size();
    state.samples.resize(start + frames * 2);
    float* out = state.samples.data() + start;
    if (format.sampleFormat() == QAudioFormat::Float && channels == 2) {
        std::memcpy(out, buffer.constData<float>(), frames * 2 * sizeof(float));
        return true;
    }
    const char* in = buffer.constData<char>();
    const int sampleBytes = format.bytesPerSample();
    for (size_t frame = 0; frame < frames; ++frame) {
        const char* first = in + frame * size_t(format.bytesPerFrame());
        out[2 * frame] = format.normalizedSampleValue(first);
        out[2 * frame + 1]
            = channels > 1 ? format.normalizedSampleValue(first + sampleBytes) : out[2 * frame];
    }
    return true;
}

// Runs on the decoding thread; the first end (finished, error, too long, timeout) wins.
void finish(DecodeState& state)
{
    if (state.done)
        return;
    state.done = true;
    if (state.decoder) {
        state.decoder->stop();
        state.decoder->deleteLater(); // deleted on its own thread as that thread ends
    }
    QThread::currentThread()->quit();
}

void startDecoding(const QString& path, const std::shared_ptr<DecodeState>& state)
{
    auto* decoder = new QAudioDecoder;
    state->decoder = decoder;
    decoder->setAudioFormat(stereoFloat(state->sampleRate));
    QObject::connect(decoder, &QAudioDecoder::bufferReady, decoder, [decoder, state] {
        QAudioBuffer buffer = decoder->read();
        if (!state->done && buffer.isValid() && !appendBuffer(buffer, *state))
            finish(*state);
    });
    QObject::connect(decoder, &QAudioDecoder::finished, decoder, [state] { finish(*state); });
    QObject::connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), decoder,
        [decoder, state](QAudioDecoder::Error) {
            if (!state->done)
                state->error = decoder->errorString();
            finish(*state);
        });
    decoder->setSource(QUrl::fromLocalFile(path));
    decoder->start();
}

// The media framework keeps process-wide objects; make them on the caller's (main) thread rather than
// on a decoding thread that ends.
bool decoderAvailable()
{
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        QAudioDecoder probe;
        available = probe.isSupported();
    });
    return available;
}

std::shared_ptr<DecodeState> stateFor(const AudioDecodeRequest& request)
{
    auto state = std::make_shared<DecodeState>();
    state->sampleRate = request.sampleRate;
    state->maxFrames = request.maxFrames;
    return state;
}

} // namespace

AudioDecodeResult MultimediaDecoder::decodeFile(const AudioDecodeRequest& request)
{
    if (!decoderAvailable())
        return QStringLiteral("no audio decoder is available");
    std::shared_ptr<DecodeState> state = stateFor(request);
    const QString path = request.path;
    const int timeoutMilliseconds = request.timeoutMilliseconds;
    auto* thread = new QThread;
    auto* context = new QObject;
    context->moveToThread(thread);
    thread->start();
    QMetaObject::invokeMethod(
        context, [path, state] { startDecoding(path, state); }, Qt::QueuedConnection);

    if (!thread->wait(QDeadlineTimer(timeoutMilliseconds))) {
        QMetaObject::invokeMethod(
            context,
            [state] {
                if (!state->done)
                    state->error = QStringLiteral("decoding took too long");
                finish(*state);
            },
            Qt::QueuedConnection);
        if (!thread->wait(QDeadlineTimer(5000))) {
            // A framework stuck for good: leave its thread to end on its own rather than wait for it.
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            return QStringLiteral("decoding took too long");
        }
    }
    delete context;
    delete thread;
    if (!state->error.isEmpty())
        return state->error;
    return std::move(state->samples);
}

namespace {

// The thread, the object that lives on it, and the state they fill.  Owned by the job; the thread is
// stopped and waited for only when it has already finished, otherwise it is handed to Qt to delete once
// it ends, so that destroying a job never blocks the caller.
struct DecodeJob final : AudioDecodeJob {
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QObject> onThread;
    std::shared_ptr<DecodeState> state;
    std::unique_ptr<QObject> watcher; // on the caller's thread; its connections die with it

    ~DecodeJob() override
    {
        watcher.reset();
        if (!thread)
            return;
        if (thread->isFinished()) {
            onThread.reset();
            thread.reset();
            return;
        }
        QObject* context = onThread.release();
        QThread* running = thread.release();
        QMetaObject::invokeMethod(
            context, [state = state] { finish(*state); }, Qt::QueuedConnection);
        QObject::connect(running, &QThread::finished, context, &QObject::deleteLater);
        QObject::connect(running, &QThread::finished, running, &QObject::deleteLater);
    }
};

} // namespace

std::unique_ptr<AudioDecodeJob> MultimediaDecoder::start(
    const AudioDecodeRequest& request, QObject* context, AudioDecodeDone done)
{
    auto job = std::make_unique<DecodeJob>();
    if (!decoderAvailable()) {
        QMetaObject::invokeMethod(
            context, [done] { done(QStringLiteral("no audio decoder is available")); }, Qt::QueuedConnection);
        return job;
    }
    const QString path = request.path;
    const int timeoutMilliseconds = request.timeoutMilliseconds;
    job->state = stateFor(request);
    job->thread = std::make_unique<QThread>();
    job->onThread = std::make_unique<QObject>();
    job->onThread->moveToThread(job->thread.get());
    job->watcher = std::make_unique<QObject>();
    job->watcher->moveToThread(context->thread());

    std::shared_ptr<DecodeState> state = job->state;
    QPointer<QObject> receiver(context);
    QObject* watcher = job->watcher.get();
    QObject::connect(job->thread.get(), &QThread::finished, watcher, [state, receiver, done] {
        if (!receiver)
            return;
        if (!state->error.isEmpty())
            done(state->error);
        else
            done(std::move(state->samples));
    });
    // Past the time-out the decoding is ended from its own thread; the result is then the error.
    QObject* onThread = job->onThread.get();
    QTimer::singleShot(timeoutMilliseconds, watcher, [onThread, state] {
        QMetaObject::invokeMethod(
            onThread,
            [state] {
                if (!state->done)
                    state->error = QStringLiteral("decoding took too long");
                finish(*state);
            },
            Qt::QueuedConnection);
    });
    job->thread->start();
    QMetaObject::invokeMethod(
        onThread, [path, state] { startDecoding(path, state); }, Qt::QueuedConnection);
    return job;
}

} // namespace tavren
