#include "TavrenANSI/Base64.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <gtest/gtest.h>

#include <cmath>

using tavren::Base64;
using tavren::SyncTermAPC;
using tavren::SyncTermMixer;
using tavren::SyncTermSound;

namespace {

constexpr float nodeVolume = SyncTermMixer::defaultVolume;

// Test "sound files": "Tone", then one byte per frame (left = b/256, right = b/512).  Anything else
// does not decode.  (The header also keeps the base64 from looking like an option such as "VA==".)
std::optional<SyncTermSound> decodeTestFile(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 4 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "Tone")
        return std::nullopt;
    SyncTermSound sound;
    for (size_t i = 4; i < bytes.size(); ++i) {
        sound.samples.push_back(bytes[i] / 256.0f);
        sound.samples.push_back(bytes[i] / 512.0f);
    }
    return sound;
}

std::string testFile(std::initializer_list<uint8_t> frames)
{
    std::string file = "Tone";
    for (uint8_t b : frames)
        file.push_back(static_cast<char>(b));
    return file;
}

std::string base64(const std::string& bytes)
{
    return Base64::encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One session with the mixer as its player, an output that starts when `engineUp` says so, and a
// record of what was decoded under which name.
struct Session {
    bool engineUp = true;
    int engineStarts = 0;
    std::vector<std::string> decodedNames;
    SyncTermMixer* mixer = nullptr;
    SyncTermAPC apc { [this] {
        auto made = std::make_unique<SyncTermMixer>(
            [this](std::span<const uint8_t> bytes, std::string_view name) {
                decodedNames.emplace_back(name);
                return decodeTestFile(bytes);
            },
            [this] {
                ++engineStarts;
                return engineUp;
            });
        mixer = made.get();
        return made;
    } };

    void send(const std::string& command) { EXPECT_FALSE(apc.handle("SyncTERM:A;" + command)); }
    void loadBlob(int slot, const std::string& file)
    {
        send("LoadBlob;S=" + std::to_string(slot) + ";" + base64(file));
    }
    std::vector<float> render(size_t frames)
    {
        std::vector<float> out(frames * 2, 99.0f); // render must overwrite, not add to, what is there
        if (mixer)
            mixer->render(out);
        return out;
    }
};

// Left samples of a rendered block.
std::vector<float> left(const std::vector<float>& mix)
{
    std::vector<float> out;
    for (size_t i = 0; i < mix.size(); i += 2)
        out.push_back(mix[i]);
    return out;
}

std::vector<float> scaled(std::initializer_list<uint8_t> frames, float factor, size_t length)
{
    std::vector<float> out;
    for (uint8_t b : frames)
        out.push_back(b / 256.0f * factor);
    out.resize(length, 0.0f);
    return out;
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << "sample " << i;
}

} // namespace

TEST(SyncTermSound, LoadBlobThenQueuePlaysOnceAtMinus12dB)
{
    Session s;
    s.loadBlob(3, testFile({ 128, 64, 32 }));
    ASSERT_TRUE(s.mixer);
    ASSERT_TRUE(s.mixer->slot(3));
    EXPECT_EQ(s.decodedNames, (std::vector<std::string> { "blob" }));

    s.send("Queue;C=2;S=3");
    EXPECT_FALSE(s.mixer->slot(3)); // taken out of the slot
    EXPECT_EQ(s.mixer->volume(2), nodeVolume);
    std::vector<float> mix = s.render(5);
    expectNear(left(mix), scaled({ 128, 64, 32 }, nodeVolume, 5));
    EXPECT_NEAR(mix[1], 128 / 512.0f * nodeVolume, 1e-6); // right channel has its own samples

    s.send("Queue;C=2;S=3"); // the slot is empty now
    EXPECT_EQ(s.mixer->queuedCount(2), 0u);
    expectNear(left(s.render(3)), { 0, 0, 0 });
}

TEST(SyncTermSound, QueueOutsideChannels2To15LeavesTheSlot)
{
    for (const char* channel : { "0", "1", "16", "-1", "99999999999" }) {
        Session s;
        s.loadBlob(3, testFile({ 10 }));
        s.send(std::string("Queue;S=3;C=") + channel);
        ASSERT_TRUE(s.mixer->slot(3)) << channel;
        EXPECT_EQ(s.engineStarts, 0) << channel;
    }
    for (int channel : { 2, 15 }) {
        Session s;
        s.loadBlob(3, testFile({ 10 }));
        s.send("Queue;S=3;C=" + std::to_string(channel));
        EXPECT_EQ(s.mixer->queuedCount(channel), 1u) << channel;
    }
}

TEST(SyncTermSound, SlotsAre0To255)
{
    Session s;
    s.loadBlob(0, testFile({ 1 }));
    s.loadBlob(255, testFile({ 2 }));
    s.loadBlob(256, testFile({ 3 }));
    s.loadBlob(-1, testFile({ 4 }));
    EXPECT_TRUE(s.mixer->slot(0));
    EXPECT_TRUE(s.mixer->slot(255));
    EXPECT_EQ(s.decodedNames.size(), 2u); // nothing is decoded for a slot that cannot hold it
}

TEST(SyncTermSound, LoopingSoundRepeatsUntilFlush)
{
    Session s;
    s.loadBlob(1, testFile({ 100, 200 }));
    s.loadBlob(2, testFile({ 50 }));
    s.send("Queue;C=5;S=1;L");
    s.send("Queue;C=5;S=2"); // waits behind the loop for ever
    expectNear(left(s.render(5)), scaled({ 100, 200, 100, 200, 100 }, nodeVolume, 5));
    expectNear(left(s.render(3)), scaled({ 200, 100, 200 }, nodeVolume, 3));
    s.send("Flush;C=5");
    EXPECT_FALSE(s.mixer->isPlaying(5));
    EXPECT_EQ(s.mixer->queuedCount(5), 0u);
    expectNear(left(s.render(2)), { 0, 0 });
}

TEST(SyncTermSound, SoundsOnOneChannelFollowEachOtherWithoutAGap)
{
    Session s;
    s.loadBlob(1, testFile({ 10, 20, 30 }));
    s.loadBlob(2, testFile({ 40, 50 }));
    s.send("Queue;C=2;S=1");
    s.send("Queue;C=2;S=2");
    std::vector<float> first = left(s.render(2)); // the block ends inside the first sound
    std::vector<float> second = left(s.render(4));
    expectNear(first, scaled({ 10, 20 }, nodeVolume, 2));
    expectNear(second, scaled({ 30, 40, 50 }, nodeVolume, 4));
    EXPECT_EQ(s.mixer->queuedCount(2), 0u);
}

TEST(SyncTermSound, CopyKeepsASecondPlay)
{
    Session s;
    s.loadBlob(3, testFile({ 64 }));
    s.send("Copy;S=3;D=4");
    s.send("Queue;C=2;S=3");
    s.send("Queue;C=3;S=4");
    expectNear(left(s.render(1)), { 2 * 64 / 256.0f * nodeVolume }); // both channels, summed
    s.send("Copy;S=9;D=5"); // an empty source copies nothing
    s.send("Copy;S=3;D=256"); // nor to a slot that does not exist
    EXPECT_FALSE(s.mixer->slot(5));
}

TEST(SyncTermSound, VolumeAndQueueLevels)
{
    struct Case {
        std::string volume; // the Volume command's options, empty for none
        std::string queueLevel;
        std::optional<float> channelVolume;
        float gain;
    };
    const Case cases[] = {
        { "VL=100;VR=50", "", 1.0f, 1.0f }, // the louder side
        { "VL=25;VR=50", "", 0.5f, 1.0f },
        { "V=50", "", 0.5f, 1.0f },
        { "VL=50", "", 0.5f, 1.0f }, // one side serves for both
        { "VR=-6dB;V=100", "", 1.0f, 1.0f }, // V stands in for the missing left side
        { "V=0", "", 0.001f, 1.0f }, // -60 dB
        { "V=+20dB", "", 1.0f, 1.0f }, // a channel is never louder than full
        { "C=9", "", std::nullopt, 1.0f }, // no level at all: no player is made
        { "", "V=50", nodeVolume, 0.5f },
        { "", "V=-6dB", nodeVolume, 0.50118723f },
        { "", "V=junk", nodeVolume, 1.0f },
    };
    for (const Case& c : cases) {
        Session s;
        s.loadBlob(7, testFile({ 128 }));
        if (!c.volume.empty()) {
            s.send("Volume;C=2;" + c.volume);
            if (c.channelVolume)
                EXPECT_NEAR(s.mixer->volume(2).value_or(-1.0f), *c.channelVolume, 1e-6) << c.volume;
            else
                EXPECT_FALSE(s.mixer->hasPlayer(2)) << c.volume;
        }
        s.send("Queue;C=2;S=7;" + c.queueLevel);
        float volume = c.channelVolume.value_or(nodeVolume);
        EXPECT_NEAR(left(s.render(1))[0], 0.5f * c.gain * volume, 1e-6) << c.volume << c.queueLevel;
    }
}

TEST(SyncTermSound, LoadTakesNamedBlobsFromTheCacheOnly)
{
    Session s;
    std::string file = testFile({ 1, 2 });
    s.apc.handle("SyncTERM:C;S;ding.mp3;" + base64(file));
    s.send("Load;S=0;ding.mp3");
    s.send("Load;S=1;missing.wav");
    s.send("Load;S=2;../ding.mp3");
    s.send("Load;S=3;dir/ding.mp3");
    s.send("Load;ding.mp3"); // no slot
    ASSERT_TRUE(s.mixer);
    EXPECT_EQ(s.decodedNames, (std::vector<std::string> { "ding.mp3" }));
    EXPECT_TRUE(s.mixer->slot(0));
    EXPECT_FALSE(s.mixer->slot(1));

    s.send("LoadBlob;S=4;" + base64("not a sound"));
    s.send("LoadBlob;S=5;QUI"); // not base64: nothing reaches the decoder
    EXPECT_FALSE(s.mixer->slot(4));
    EXPECT_EQ(s.decodedNames.size(), 2u);
}

TEST(SyncTermSound, CommandsWithoutTheirNumbersDoNothing)
{
    Session s;
    for (const char* command : { "Queue;C=2", "Queue;S=1", "Copy;S=1", "Flush", "Volume;V=50",
             "LoadBlob;VQ==", "Queue;C=two;S=1", "Play;C=2;S=1", "queue;C=2;S=1" })
        s.send(command);
    EXPECT_FALSE(s.mixer); // none of them got as far as needing the player
}

TEST(SyncTermSound, NothingHappensWithSoundOff)
{
    Session s;
    s.loadBlob(1, testFile({ 9 }));
    s.send("Queue;C=2;S=1");
    s.apc.setSoundEnabled(false); // stops what plays, keeps what is loaded
    EXPECT_FALSE(s.mixer->isPlaying(2));
    s.loadBlob(2, testFile({ 9 }));
    s.send("Queue;C=2;S=2");
    s.send("Volume;C=3;V=100");
    EXPECT_FALSE(s.mixer->slot(2));
    EXPECT_FALSE(s.mixer->hasPlayer(3));
    EXPECT_EQ(s.decodedNames.size(), 1u);
    s.apc.setSoundEnabled(true);
    s.loadBlob(2, testFile({ 9 }));
    EXPECT_TRUE(s.mixer->slot(2));
}

TEST(SyncTermSound, WithoutOutputAQueuedSoundIsLost)
{
    Session s;
    s.engineUp = false;
    s.loadBlob(1, testFile({ 9 }));
    s.send("Queue;C=2;S=1");
    EXPECT_FALSE(s.mixer->slot(1));
    EXPECT_EQ(s.mixer->queuedCount(2), 0u);
    s.send("Volume;C=2;V=100");
    EXPECT_EQ(s.mixer->volume(2), nodeVolume); // the player was made but never handed out
    EXPECT_EQ(s.engineStarts, 2);

    s.engineUp = true; // the output comes back: the next attempt plays
    s.loadBlob(1, testFile({ 9 }));
    s.send("Queue;C=2;S=1");
    EXPECT_EQ(s.mixer->queuedCount(2), 1u);
}

TEST(SyncTermSound, FlushNeverMakesAPlayer)
{
    Session s;
    s.send("Flush;C=2");
    EXPECT_FALSE(s.mixer);
}

TEST(SyncTermSound, StopDropsThePlayerAndItsSlots)
{
    Session s;
    s.loadBlob(1, testFile({ 9 }));
    s.apc.stop();
    EXPECT_FALSE(s.apc.audio());
    s.send("Queue;C=2;S=1"); // a new player with empty slots
    ASSERT_TRUE(s.mixer);
    EXPECT_EQ(s.mixer->queuedCount(2), 0u);
}

// A looping sound of no frames must not stall the mix.
TEST(SyncTermMixer, EmptyLoopingSoundEndsAtOnce)
{
    Session s;
    s.loadBlob(1, testFile({}));
    s.loadBlob(2, testFile({ 128 }));
    s.send("Queue;C=2;S=1;L");
    s.send("Queue;C=2;S=2");
    expectNear(left(s.render(2)), scaled({ 128 }, nodeVolume, 2));
}

TEST(SyncTermMixer, MixIsClippedAndConvertedToInt16)
{
    SyncTermMixer mixer([](auto, auto) { return std::nullopt; }, [] { return true; });
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_TRUE(mixer.setSlot(slot, SyncTermSound { { 0.9f, -0.9f } }));
    for (int channel = 2; channel < 6; ++channel) {
        mixer.setVolume(channel, 1.0f);
        mixer.queue(channel, channel - 2, 1.0f, false);
    }
    std::vector<float> out(2);
    mixer.render(out);
    EXPECT_EQ(out, (std::vector<float> { 1.0f, -1.0f }));

    const float samples[] = { 0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f, 1.0f / 32767 };
    int16_t pcm[7];
    SyncTermMixer::toInt16(samples, pcm);
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 7),
        (std::vector<int16_t> { 0, 32767, -32767, 16384, 32767, -32767, 1 }));
}

TEST(SyncTermMixer, SoundsAreBoundedInLengthAndInAll)
{
    // Ten frames a sound, three sounds' worth in all.
    SyncTermMixer mixer([](auto, auto) { return std::nullopt; }, [] { return true; },
        SyncTermMixer::Limits { 10, 3 * 10 * 2 * sizeof(float) });
    SyncTermSound longest { std::vector<float>(20, 0.5f) };
    EXPECT_FALSE(mixer.setSlot(0, SyncTermSound { std::vector<float>(22, 0.5f) })); // eleven frames
    EXPECT_FALSE(mixer.setSlot(0, SyncTermSound { { 0.1f } })); // half a frame
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_TRUE(mixer.setSlot(slot, longest)) << slot;
    EXPECT_FALSE(mixer.setSlot(3, longest));
    EXPECT_TRUE(mixer.setSlot(0, longest)); // replacing a slot frees its share first
    EXPECT_TRUE(mixer.setSlot(3, SyncTermSound {})); // an empty sound costs nothing
    EXPECT_EQ(mixer.loadedBytes(), 3 * 10 * 2 * sizeof(float));

    // The real limits: five minutes a sound.
    SyncTermMixer real([](auto, auto) { return std::nullopt; }, [] { return true; });
    SyncTermSound tooLong;
    tooLong.samples.resize((size_t(5) * 60 * 44100 + 1) * 2);
    EXPECT_FALSE(real.setSlot(0, std::move(tooLong)));
}
