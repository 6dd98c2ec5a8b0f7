#include "EventLoopWait.h"
#include "SyncTermTestSupport.h"

#include "TavrenANSI/Base64.h"
#include "TavrenANSI/Log.h"
#include "TavrenANSI/audio/AudioPlugin.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/view/SyncTermAudio.h"

#include <QAudioDecoder>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <sys/stat.h>

using tavren::Base64;
using tavren::Log;
using tavren::SyncTermAPC;
using tavren::SyncTermAudio;
using tavren::SyncTermMixer;
using tavren::SyncTermSound;
using namespace tavren::test;

namespace {

// A mono 16-bit PCM WAV file of a sine tone, as any sound editor writes it.
std::vector<uint8_t> sineWav(int sampleRate, double seconds, double frequency, double amplitude)
{
    const uint32_t frames = uint32_t(sampleRate * seconds);
    std::vector<uint8_t> file;
    file.reserve(44 + size_t(frames) * 2);
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        file.push_back(uint8_t(v));
        file.push_back(uint8_t(v >> 8));
    };
    text("RIFF");
    u32(36 + frames * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(sampleRate));
    u32(uint32_t(sampleRate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * i / sampleRate)))));
    return file;
}

struct Shape {
    float peak = 0;
    int crossings = 0; // upward crossings of the left channel, with some hysteresis against coding noise
    bool channelsEqual = true;
};

Shape shapeOf(const SyncTermSound& sound)
{
    Shape shape;
    bool below = false;
    for (size_t frame = 0; frame < sound.frames(); ++frame) {
        float l = sound.samples[2 * frame], r = sound.samples[2 * frame + 1];
        shape.peak = std::max(shape.peak, std::abs(l));
        shape.channelsEqual = shape.channelsEqual && std::abs(l - r) < 1e-4f;
        if (l < -0.1f) {
            below = true;
        } else if (l > 0.1f && below) {
            below = false;
            ++shape.crossings;
        }
    }
    return shape;
}

class SyncTermAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        tavren::AudioPlugin::useCandidates({ QStringLiteral(TAVREN_AUDIO_PLUGIN) });
        if (!QAudioDecoder().isSupported())
            GTEST_SKIP() << "Qt Multimedia has no audio decoder backend here (GStreamer plug-ins missing?)";
    }
    void TearDown() override { Log::setDebugLogging(false); }

    // What the player logs while `work` runs.
    template <typename Work> std::string logOf(Work&& work)
    {
        Log::setDebugLogging(true);
        testing::internal::CaptureStdout();
        work();
        std::string out = testing::internal::GetCapturedStdout();
        Log::setDebugLogging(false);
        return out;
    }
};

// A busy machine can take longer than the player's own time-out over the media framework's first start;
// the tests are about what comes out, so they give decoding all the time it needs.
constexpr std::chrono::milliseconds patient = std::chrono::hours(1);

// Runs the event loop until the player has decoded what it was given: every decode ends, with a sound
// or an error, so this waits on that end and not on a clock.
bool waitForLoads(const SyncTermAudio& audio)
{
    while (audio.isLoading())
        tavren::testing_wait::processEventsOrSleep(20);
    return true;
}

} // namespace

// 22.05 kHz mono in, 44.1 kHz stereo out: twice the frames, the same tone on both sides.
TEST_F(SyncTermAudioTest, DecodesAWavFileToTheMixerFormat)
{
    SyncTermAudio audio(patient);
    std::optional<SyncTermSound> sound = audio.decode(sineWav(22050, 0.5, 441, 0.5), "tone.wav");
    ASSERT_TRUE(sound);
    EXPECT_NEAR(double(sound->frames()), 22050, 50);
    Shape shape = shapeOf(*sound);
    EXPECT_TRUE(shape.channelsEqual);
    EXPECT_NEAR(shape.peak, 0.5, 0.02);
    EXPECT_NEAR(shape.crossings, 220, 2); // 441 Hz for half a second
}

// The other four accepted formats, made by sox from the same tone.
TEST_F(SyncTermAudioTest, DecodesAiffFlacOggAndMp3)
{
    if (!hasProgram("sox"))
        GTEST_SKIP() << "sox is not installed; it makes the AIFF, FLAC, Ogg and MP3 files";
    ScratchFolder folder;
    folder.write("tone.wav", sineWav(48000, 0.5, 441, 0.5));
    for (const char* extension : { "aiff", "flac", "ogg", "mp3" }) {
        std::string name = std::string("tone.") + extension;
        ASSERT_TRUE(runProgram(
            "sox '" + folder.file("tone.wav").string() + "' '" + folder.file(name).string() + "' 2>&1"))
            << "sox could not write " << name;
        SyncTermAudio audio(patient);
        std::optional<SyncTermSound> sound = audio.decode(folder.read(name), name);
        ASSERT_TRUE(sound) << name;
        EXPECT_NEAR(double(sound->frames()), 22050, 2500) << name; // lossy coders pad a little
        Shape shape = shapeOf(*sound);
        EXPECT_NEAR(shape.peak, 0.5, 0.08) << name;
        EXPECT_NEAR(shape.crossings, 220, 6) << name;
    }
}

TEST_F(SyncTermAudioTest, RefusesWhatIsNotOneOfTheFormats)
{
    SyncTermAudio audio;
    const std::pair<std::string, std::string> refused[] = {
        { "x.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) },
        { "x.mp4",
            std::string("\0\0\0\x18"
                        "ftypmp42\0\0\0\0",
                16) },
        { "x.wav", "just some text" },
    };
    for (const auto& [fileName, bytes] : refused) {
        const std::string& name = fileName; // a structured binding cannot be captured before clang 16
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        std::string log = logOf([&] { EXPECT_FALSE(audio.decode(data, name)) << name; });
        EXPECT_NE(
            log.find("[SyncTermAudio] could not decode " + name + ": not a WAV, AIFF, Ogg, FLAC or MP3 file"),
            std::string::npos)
            << log;
    }
    EXPECT_TRUE(audio.temporaryFolder().isEmpty()); // nothing was even written
}

TEST_F(SyncTermAudioTest, BrokenFileOfAnAcceptedFormatFailsAndIsLogged)
{
    SyncTermAudio audio;
    std::vector<uint8_t> wav = sineWav(8000, 0.1, 400, 0.5);
    std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 20);
    std::vector<uint8_t> garbage = patternBytes(4000);
    std::copy(wav.begin(), wav.begin() + 12, garbage.begin()); // "RIFF....WAVE", then noise
    for (const auto& data : { truncated, garbage }) {
        std::string log = logOf([&] { EXPECT_FALSE(audio.decode(data, "broken.wav")); });
        EXPECT_NE(log.find("[SyncTermAudio] could not decode broken.wav: "), std::string::npos) << log;
    }
}

TEST_F(SyncTermAudioTest, DecodingFolderIsPrivateEmptiedAndRemoved)
{
    SyncTermAudio audio(patient);
    ASSERT_TRUE(audio.decode(sineWav(8000, 0.1, 400, 0.5), "ding"));
    QString folder = audio.temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("TavrenSyncTermAudio-"));
    struct stat info { };
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(
        QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)); // slot.wav is gone

    audio.shutdown();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The whole road: the board's APC commands, the cache, the decoder, the mixer and the output.
TEST_F(SyncTermAudioTest, BoardCommandsLoadAndQueueSounds)
{
    SyncTermAPC apc(SyncTermAudio::factory(patient));
    std::vector<uint8_t> wav = sineWav(11025, 0.2, 500, 0.5);
    std::string encoded = Base64::encode(wav.data(), wav.size());
    apc.handle("SyncTERM:A;LoadBlob;S=3;" + encoded);
    apc.handle("SyncTERM:C;S;ding;" + encoded);
    apc.handle("SyncTERM:A;Load;S=4;ding");
    auto* audio = dynamic_cast<SyncTermAudio*>(apc.audio());
    ASSERT_TRUE(audio);
    ASSERT_TRUE(waitForLoads(*audio));
    ASSERT_TRUE(audio->mixer().slot(3));
    ASSERT_TRUE(audio->mixer().slot(4));
    EXPECT_NEAR(double(audio->mixer().slot(3)->frames()), 8820, 30);
    QString folder = audio->temporaryFolder();

    bool device = !QMediaDevices::defaultAudioOutput().isNull();
    std::string log = logOf([&] { apc.handle("SyncTERM:A;Queue;C=2;S=3"); });
    EXPECT_FALSE(audio->mixer().slot(3));
    if (device) {
        EXPECT_TRUE(audio->mixer().isPlaying(2));
    } else {
        // No sound card (as in CI): the output cannot start and the sound is dropped and the failure logged.
        EXPECT_EQ(audio->mixer().queuedCount(2), 0u);
        EXPECT_NE(log.find("[SyncTermAudio] engine start failed: no audio output device"), std::string::npos)
            << log;
    }

    apc.stop();
    EXPECT_FALSE(apc.audio());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(apc.cachedBlob("ding"));
}

// A board's sound is decoded while the session goes on: the command returns before the sound is ready,
// and the board's later commands for it (a copy, a volume, another load into the same slot) are applied
// in the board's order once it is.
TEST_F(SyncTermAudioTest, SoundsDecodeWithoutHoldingUpTheSessionAndLaterCommandsWaitInOrder)
{
    SyncTermAPC apc(SyncTermAudio::factory(patient));
    const std::vector<uint8_t> longer = sineWav(11025, 0.4, 500, 0.5);
    const std::vector<uint8_t> shorter = sineWav(11025, 0.1, 500, 0.5);
    apc.handle("SyncTERM:A;LoadBlob;S=7;" + Base64::encode(longer.data(), longer.size()));
    auto* audio = dynamic_cast<SyncTermAudio*>(apc.audio());
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->isLoading());
    EXPECT_FALSE(audio->mixer().slot(7)); // not decoded inside the command
    apc.handle("SyncTERM:A;Copy;S=7;D=8");
    apc.handle("SyncTERM:A;LoadBlob;S=7;" + Base64::encode(shorter.data(), shorter.size()));
    EXPECT_FALSE(audio->mixer().slot(8));

    ASSERT_TRUE(waitForLoads(*audio));
    ASSERT_TRUE(audio->mixer().slot(7));
    ASSERT_TRUE(audio->mixer().slot(8));
    // The copy saw the first sound; the second load replaced only slot 7.
    EXPECT_NEAR(double(audio->mixer().slot(8)->frames()), 0.4 * 44100, 60);
    EXPECT_NEAR(double(audio->mixer().slot(7)->frames()), 0.1 * 44100, 60);
    const QString folder = audio->temporaryFolder();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()); // each file removed once decoded

    // Ending the session while a sound decodes drops it and waits for nothing.
    apc.handle("SyncTERM:A;LoadBlob;S=9;" + Base64::encode(longer.data(), longer.size()));
    apc.stop();
    EXPECT_FALSE(apc.audio());
}
