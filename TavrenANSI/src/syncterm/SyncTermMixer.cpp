#include "TavrenANSI/syncterm/SyncTermMixer.h"

#include <algorithm>
#include <cmath>

namespace tavren {

SyncTermMixer::SyncTermMixer(Decoder decoder, EngineStarter startEngine)
    : SyncTermMixer(std::move(decoder), std::move(startEngine), Limits{})
{
}

SyncTermMixer::SyncTermMixer(Decoder decoder, EngineStarter startEngine, Limits limits)
    : m_decoder(std::move(decoder)), m_startEngine(std::move(startEngine)), m_limits(limits)
{
}

void SyncTermMixer::load(int slot, std::span<const uint8_t> fileBytes, std::string_view name)
{
    if (!isSlot(slot) || !m_decoder)
        return;
    if (std::optional<SyncTermSound> sound = m_decoder(fileBytes, name))
        setSlot(slot, std::move(*sound));
}

bool SyncTermMixer::setSlot(int slot, SyncTermSound sound)
{
    if (!isSlot(slot) || sound.samples.size() % channelCount != 0 || sound.frames() > m_limits.soundFrames)
        return false;
    size_t replaced = m_slots[slot] ? m_slots[slot]->samples.size() * sizeof(float) : 0;
    if (loadedBytes() - replaced + sound.samples.size() * sizeof(float) > m_limits.loadedBytes)
        return false;
    m_slots[slot] = std::make_shared<const SyncTermSound>(std::move(sound));
    return true;
}

void SyncTermMixer::copy(int sourceSlot, int destinationSlot)
{
    if (!isSlot(sourceSlot) || !isSlot(destinationSlot) || !m_slots[sourceSlot])
        return;
    m_slots[destinationSlot] = m_slots[sourceSlot];
}

void SyncTermMixer::queue(int channel, int slot, float gain, bool loop)
{
    if (!isChannel(channel) || !isSlot(slot) || !m_slots[slot])
        return;
    // The slot is emptied before the player is asked for, so a sound that cannot be played is gone.
    std::shared_ptr<const SyncTermSound> sound = std::move(m_slots[slot]);
    Player* target = player(channel);
    if (!target)
        return;
    target->voices.push_back(Voice{std::move(sound), gain, loop, 0});
    target->playing = true;
}

void SyncTermMixer::flush(int channel)
{
    if (Player* target = existingPlayer(channel)) {
        target->voices.clear();
        target->playing = false;
    }
}

void SyncTermMixer::setVolume(int channel, float volume)
{
    if (!isChannel(channel))
        return;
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
    stopAllPlayers();
}

SyncTermMixer::Player* SyncTermMixer::existingPlayer(int channel)
{
    return isChannel(channel) && m_players[channel] ? &*m_players[channel] : nullptr;
}

const SyncTermMixer::Player* SyncTermMixer::existingPlayer(int channel) const
{
    return isChannel(channel) && m_players[channel] ? &*m_players[channel] : nullptr;
}

SyncTermMixer::Player* SyncTermMixer::player(int channel)
{
    if (!isChannel(channel))
        return nullptr;
    if (!m_players[channel])
        m_players[channel].emplace();
    if (!m_startEngine || !m_startEngine())
        return nullptr;
    return &*m_players[channel];
}

void SyncTermMixer::mixPlayer(Player& player, std::span<float> out)
{
    size_t frames = out.size() / channelCount;
    size_t done = 0;
    while (done < frames && !player.voices.empty()) {
        Voice& voice = player.voices.front();
        size_t length = voice.sound->frames();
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
    for (std::optional<Player>& player : m_players) {
        if (player && player->playing)
            mixPlayer(*player, out);
    }
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

void SyncTermMixer::toInt16(std::span<const float> samples, std::span<int16_t> out)
{
    size_t count = std::min(samples.size(), out.size());
    for (size_t i = 0; i < count; ++i) {
        float clipped = std::clamp(samples[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lround(clipped * 32767.0f));
    }
}

std::shared_ptr<const SyncTermSound> SyncTermMixer::slot(int slot) const
{
    return isSlot(slot) ? m_slots[slot] : nullptr;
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
    size_t total = 0;
    for (const auto& sound : m_slots) {
        if (sound)
            total += sound->samples.size() * sizeof(float);
    }
    return total;
}

} // namespace tavren
