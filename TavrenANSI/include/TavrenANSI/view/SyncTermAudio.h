#pragma once

#include "TavrenANSI/audio/AudioDecoding.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class QObject;
class QTemporaryDir;

namespace tavren {

class AudioDecodeJob;
class PcmOutput;
class SyncTermMixerSource;

// The sound player of one terminal session: board sounds are decoded by the sound library (AudioPlugin)
// into the mixer's format (44.1 kHz stereo float), mixed by SyncTermMixer and played through one output
// on the default device.  Made by SyncTermAPC on the first sound command that needs it:
//
//     SyncTermAPC apc(SyncTermAudio::factory());
//
// Main thread only.  A board's sound is decoded on a thread of its own while the session goes on; the
// board's later sound commands wait, in order, until it is ready.  Without an output device nothing
// plays and a queued sound is lost, as with any output that cannot be started; decoding works all the
// same.  Without the sound library nothing decodes or plays either.
class SyncTermAudio final : public SyncTermSoundPlayer {
public:
    // How long one sound may take to decode before it is given up (and logged).
    static constexpr std::chrono::milliseconds defaultDecodeTimeout { 20000 };

    explicit SyncTermAudio(std::chrono::milliseconds decodeTimeout = defaultDecodeTimeout);
    ~SyncTermAudio() override;
    SyncTermAudio(const SyncTermAudio&) = delete;
    SyncTermAudio& operator=(const SyncTermAudio&) = delete;

    static SyncTermAPC::PlayerFactory factory(std::chrono::milliseconds decodeTimeout = defaultDecodeTimeout);

    // A sound file's bytes as a sound in the mixer's format, or nothing (logged) when the bytes are not
    // one of the accepted formats or do not decode.  The file is decoded from "slot.<extension>" in
    // the session's private temporary folder and removed afterwards.
    std::optional<SyncTermSound> decode(std::span<const uint8_t> data, std::string_view name);
    // True while the output runs; starts it when needed (a failure is logged).
    bool startEngine();

    const SyncTermMixer& mixer() const { return mixer_; }
    // The decoding folder, or an empty string before the first decode.
    QString temporaryFolder() const;
    // True while a board's sound is being decoded (later commands wait for it).
    bool isLoading() const { return job_ != nullptr; }

    // SyncTermSoundPlayer
    void load(int slot, std::span<const uint8_t> fileBytes, std::string_view name) override;
    void copy(int sourceSlot, int destinationSlot) override;
    void queue(int channel, int slot, float gain, bool loop) override;
    void flush(int channel) override;
    void setVolume(int channel, float volume) override;
    void stopAllPlayers() override;
    void shutdown() override;

private:
    bool ensureTemporaryFolder();
    // The sound file's bytes in the decoding folder; an empty path when they could not be written.
    QString writeSoundFile(std::span<const uint8_t> data, std::string_view name);
    void startLoad(int slot, std::span<const uint8_t> fileBytes, std::string_view name);
    void finishLoad(int slot, const QString& path, const std::string& name, AudioDecodeResult result);
    // Runs `command` now, or after the sound being decoded when there is one.
    void whenReady(std::function<void()> command);
    void runWaitingCommands();

    std::chrono::milliseconds decodeTimeout_;
    SyncTermMixer mixer_;
    std::unique_ptr<QTemporaryDir> tempDir_;
    std::unique_ptr<SyncTermMixerSource> source_;
    std::unique_ptr<PcmOutput> output_; // after the source it pulls, so destroyed first
    std::unique_ptr<QObject> receiver_; // the context of the decoding results, on this thread
    std::unique_ptr<AudioDecodeJob> job_;
    std::deque<std::function<void()>> waiting_;
};

} // namespace tavren
