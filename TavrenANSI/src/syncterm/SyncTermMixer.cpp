/*
 * Mixes queued sounds from several channels into one interleaved float buffer. Sounds are decoded
 * into numbered slots, may be copied between slots, and move out of their slot into a channel's
 * queue when played. Each render call clears the buffer, adds every playing channel to it and
 * clamps the sum. Players are created by the first queue or volume request for a channel, and such
 * requests also run the engine starter.
 */
#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <algorithm>
#include <cmath>

namespace tavren {

SyncTermMixer::SyncTermMixer(Decoder decoder, EngineStarter startEngine)
    : SyncTermMixer(std::move(decoder), std::move(startEngine), Limits{})
{
}

SyncTermMixer::SyncTermMixer(Decoder decoder, EngineStarter startEngine, Limits limits)
    : decoder_(std::move(decoder)), startEngine_(std::move(startEngine)), limits_(limits)
{
}

void SyncTermMixer::load(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (!isSlot(slot) || !decoder_)
        return;
    if (std::optional<SyncTermSound> sound = decoder_(fileBytes, name))
        setSlot(slot, std::move(*sound));
}

bool SyncTermMixer::setSlot(int slot, SyncTermSound sound)
{
    // Samples must form whole frames, since mixing steps through them by frame. Any refusal leaves
    // the slot's old sound in place.
    if (!isSlot(slot) || sound.samples.size() % channelCount != 0 || sound.frames() > limits_.soundFrames)
        return false;
    size_t replaced = slots_[slot] ? slots_[slot]->samples.size() * sizeof(float) : 0;
    // The sound being replaced is taken off first: with a limit of 100 bytes, 80 loaded and 32 of
    // them replaced, 40 new bytes make 88 and fit.
    if (loadedBytes() - replaced + sound.samples.size() * sizeof(float) > limits_.loadedBytes)
        return false;
    slots_[slot] = std::make_shared<const SyncTermSound>(std::move(sound));
    return true;
}

void SyncTermMixer::copy(int sourceSlot, int destinationSlot)
{
    if (!isSlot(sourceSlot) || !isSlot(destinationSlot) || !slots_[sourceSlot])
        return;
    // Both slots share one immutable sound, so queueing or replacing either leaves the other
    // intact.
    slots_[destinationSlot] = slots_[sourceSlot];
}

void SyncTermMixer::queue(int channel, int slot, float gain, bool loop)
{
    if (!isChannel(channel) || !isSlot(slot) || !slots_[slot])
        return;
    // The slot is emptied before the player is asked for, so a sound that cannot be played is gone.
    std::shared_ptr<const SyncTermSound> sound = std::move(slots_[slot]);
    Player* target = player(channel);
    if (!target)
        return;
    target->voices.push_back(Voice{std::move(sound), gain, loop, 0});
    // Stays set when the queue runs dry, as mixing does not clear it; flush does.
    target->playing = true;
}

void SyncTermMixer::flush(int channel)
{
    if (Player* target = existingPlayer(channel)) {
        target->voices.clear();
        // The player and its volume survive a flush.
        target->playing = false;
    }
}

void SyncTermMixer::setVolume(int channel, float volume)
{
    if (!isChannel(channel))
        return;
    // Creates the player if needed, so a volume may be set before anything is queued.
    if (Player* target = player(channel))
        target->volume = std::clamp(volume, 0.0f, 1.0f);
}

void SyncTermMixer::stopAllPlayers()
{
    for (int channel = firstChannel; channel <= lastChannel; ++channel)
        flush(channel);
}

void SyncTermMixer::shutdown()
{
    // Loaded slots are kept.
    stopAllPlayers();
}

SyncTermMixer::Player* SyncTermMixer::existingPlayer(int channel)
{
    return isChannel(channel) && players_[channel] ? &*players_[channel] : nullptr;
}

const SyncTermMixer::Player* SyncTermMixer::existingPlayer(int channel) const
{
    return isChannel(channel) && players_[channel] ? &*players_[channel] : nullptr;
}

SyncTermMixer::Player* SyncTermMixer::player(int channel)
{
    if (!isChannel(channel))
        return nullptr;
    if (!players_[channel])
        // Assigned, not emplaced: clang decides whether Player is default-constructible while the
        // mixer's class is still incomplete, before it has seen the members' initialisers.
        players_[channel] = Player{};
    // The starter runs on every request, so a failed start is tried again next time. The player
    // made above remains even then, and hasPlayer reports it.
    if (!startEngine_ || !startEngine_())
        return nullptr;
    return &*players_[channel];
}

void SyncTermMixer::mixPlayer(Player& player, std::span<float> out)
{
    size_t frames = out.size() / channelCount;
    size_t done = 0;
    // Voices play one after another, filling the buffer without gaps. A looping sound of 3 frames
    // fills 8 as 3 + 3 + 2 and resumes at frame 2 in the next call; voices queued behind it wait
    // until a flush, which drops them too.
    while (done < frames && !player.voices.empty()) {
        Voice& voice = player.voices.front();
        size_t length = voice.sound->frames();
        // A voice that ends exactly with the buffer is removed only in the next call.
        if (voice.position >= length) {
            // An empty sound ends at once, looping or not, so it can never stall the mix.
            if (voice.loop && length > 0) {
                voice.position = 0;
            } else {
                player.voices.pop_front();
            }
            continue;
        }
        size_t take = std::min(frames - done, length - voice.position);
        const float* source = voice.sound->samples.data() + voice.position * channelCount;
        float* target = out.data() + done * channelCount;
        // Gain first, then volume, as if the samples had been scaled before they were scheduled.
        for (size_t i = 0; i < take * channelCount; ++i)
            target[i] += (source[i] * voice.gain) * player.volume;
        voice.position += take;
        done += take;
    }
}

void SyncTermMixer::render(std::span<float> out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::optional<Player>& player : players_) {
        if (player && player->playing)
            mixPlayer(*player, out);
    }
    // Clamping waits until all channels are summed: 0.8 + 0.7 is cut to 1.0 here, while 0.8 + 0.7
    // - 0.6 stays at 0.9.
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

void SyncTermMixer::toInt16(std::span<const float> samples, std::span<int16_t> out)
{
    size_t count = std::min(samples.size(), out.size());
    for (size_t i = 0; i < count; ++i) {
        float clipped = std::clamp(samples[i], -1.0f, 1.0f);
        // Symmetric scaling: -1.0 gives -32767, never -32768, and 0.5 gives 16383.5, rounded to
        // 16384.
        out[i] = static_cast<int16_t>(std::lround(clipped * 32767.0f));
    }
}

std::shared_ptr<const SyncTermSound> SyncTermMixer::slot(int slot) const
{
    // The shared pointer keeps the sound alive even if its slot is replaced later.
    return isSlot(slot) ? slots_[slot] : nullptr;
}

bool SyncTermMixer::hasPlayer(int channel) const
{
    return existingPlayer(channel) != nullptr;
}

std::optional<float> SyncTermMixer::volume(int channel) const
{
    const Player* target = existingPlayer(channel);
    return target ? std::optional<float>(target->volume) : std::nullopt;
}

bool SyncTermMixer::isPlaying(int channel) const
{
    const Player* target = existingPlayer(channel);
    return target && target->playing;
}

size_t SyncTermMixer::queuedCount(int channel) const
{
    const Player* target = existingPlayer(channel);
    return target ? target->voices.size() : 0;
}

size_t SyncTermMixer::loadedBytes() const
{
    // A sound shared by two slots counts twice.
    size_t total = 0;
    for (const auto& sound : slots_) {
        if (sound)
            total += sound->samples.size() * sizeof(float);
    }
    return total;
}

} // namespace tavren
