#pragma once

#include "TavrenANSI/syncterm/SyncTermSoundPlayer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// A decoded sound: interleaved stereo float samples at 44.1 kHz, never changed once made, so that a
// copied slot and a playing voice can share it.
struct SyncTermSound {
    std::vector<float> samples;
    size_t frames() const { return samples.size() / 2; }
};

// The sound bank and the channels of one session, and the mix of what they play.  It knows nothing of
// files or devices: decoding and starting the output are hooks, so everything here can be checked
// without a sound card.  Main thread only; the output device pulls `render` on that thread too.
class SyncTermMixer final : public SyncTermSoundPlayer {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;
    static constexpr int slotCount = 256;
    static constexpr int firstChannel = 2;
    static constexpr int lastChannel = 15;
    // -12 dB, the volume of a channel the board has not set.
    static constexpr float defaultVolume = 0.25118864f;
    // A hostile board could send a few kilobytes of FLAC that decode to hours of audio; sounds are
    // bounded one by one and all together.
    static constexpr size_t maxSoundFrames = size_t(5) * 60 * sampleRate;
    static constexpr size_t maxLoadedBytes = size_t(256) << 20;
    struct Limits {
        size_t soundFrames = maxSoundFrames;
        size_t loadedBytes = maxLoadedBytes; // of samples in all slots together
    };

    using Decoder
        = std::function<std::optional<SyncTermSound>(std::span<const uint8_t>, std::string_view name)>;
    using EngineStarter = std::function<bool()>;

    SyncTermMixer(Decoder decoder, EngineStarter startEngine);
    SyncTermMixer(Decoder decoder, EngineStarter startEngine, Limits limits);

    // SyncTermSoundPlayer
    void load(int slot, std::span<const uint8_t> fileBytes, std::string_view name) override;
    void copy(int sourceSlot, int destinationSlot) override;
    void queue(int channel, int slot, float gain, bool loop) override;
    void flush(int channel) override;
    void setVolume(int channel, float volume) override;
    void stopAllPlayers() override;
    void shutdown() override;

    // Puts a decoded sound into a slot; refused (false) when it is too long or the bank is full.
    bool setSlot(int slot, SyncTermSound sound);

    // Overwrites `out` (interleaved stereo) with the next frames of the mix, clipped to [-1, 1].
    void render(std::span<float> out);
    static void toInt16(std::span<const float> samples, std::span<int16_t> out);

    // What tests and the view look at.
    std::shared_ptr<const SyncTermSound> slot(int slot) const;
    bool hasPlayer(int channel) const;
    std::optional<float> volume(int channel) const;
    bool isPlaying(int channel) const;
    size_t queuedCount(int channel) const;
    size_t loadedBytes() const;

private:
    struct Voice {
        std::shared_ptr<const SyncTermSound> sound;
        float gain = 1.0f;
        bool loop = false;
        size_t position = 0; // frames played
    };
    struct Player {
        float volume = defaultVolume;
        bool playing = false;
        std::deque<Voice> voices;
    };

    static bool isSlot(int slot) { return slot >= 0 && slot < slotCount; }
    static bool isChannel(int channel) { return channel >= firstChannel && channel <= lastChannel; }
    Player* existingPlayer(int channel);
    const Player* existingPlayer(int channel) const;
    // The channel's player, made when needed; nothing while the output cannot be started.
    Player* player(int channel);
    static void mixPlayer(Player& player, std::span<float> out);

    Decoder decoder_;
    EngineStarter startEngine_;
    Limits limits_;
    std::array<std::shared_ptr<const SyncTermSound>, slotCount> slots_;
    std::array<std::optional<Player>, lastChannel + 1> players_;
};

} // namespace tavren
