#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavren {

// What SyncTermAPC asks of a sound player once it has parsed a board's "A;" command.  The real one
// (SyncTermAudio in the view library) decodes with the system's media framework and plays through the
// sound card; SyncTermMixer holds all the bookkeeping and can stand alone where no device exists.
// Slots are 0-255 and channels 2-15; a player ignores numbers outside those ranges.
class SyncTermSoundPlayer {
public:
    virtual ~SyncTermSoundPlayer() = default;

    // Decodes a sound file's bytes and, on success, replaces the slot's sound.  `name` is the blob's
    // name (its extension names the file that is decoded) or "blob" for inline data.
    virtual void load(int slot, std::span<const uint8_t> fileBytes, std::string_view name) = 0;
    virtual void copy(int sourceSlot, int destinationSlot) = 0;
    // Takes the sound out of the slot and schedules it on the channel with the given gain.
    virtual void queue(int channel, int slot, float gain, bool loop) = 0;
    virtual void flush(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    // Stops every channel (scheduled sounds are dropped); loaded slots and volumes stay.
    virtual void stopAllPlayers() = 0;
    // Stops everything and releases the output device and any files.
    virtual void shutdown() = 0;
};

} // namespace tavren
