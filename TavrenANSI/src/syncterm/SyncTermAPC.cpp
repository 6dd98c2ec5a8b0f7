/*
 * Handles SyncTERM commands arriving as APC payloads: it stores named blobs in a bounded cache,
 * lists them, answers a sound query and drives a sound player. Payloads are first brought to
 * UTF-8, then handleText picks the branch by prefix, and only the list and the query return a
 * reply. Audio commands are parsed and passed on to a player that is made on first need. A sound
 * stored in the cache is loaded into a slot by name, then queued from that slot on a channel.
 */
#include "TavrenANSI/syncterm/SyncTermAPC.h"

#include "TavrenANSI/Base64.h"
#include "TavrenANSI/MD5.h"
#include "TavrenANSI/syncterm/SyncTermSoundCommand.h"

#include <algorithm>
#include <cmath>

#include <fnmatch.h>

namespace tavren {
namespace {

constexpr std::string_view prefix = "SyncTERM:";

bool isAscii(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 0x80; });
}

// A payload that is not ASCII is read as Latin-1, one character a byte; the rest of the handler works
// on UTF-8, which is what names are stored, matched and listed in.
std::string latin1ToUtf8(std::span<const uint8_t> bytes)
{
    // Bytes from 0x80 up become two: 0xE9 turns into C3 A9. A payload that was UTF-8 already is
    // converted as well, each of its high bytes becoming a character of its own.
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (uint8_t b : bytes) {
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

// Counts the bytes that are not continuation bytes, so C3 A9 counts as one character.
size_t characterCount(std::string_view utf8)
{
    return static_cast<size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

bool startsWith(std::string_view text, std::string_view head)
{
    // substr clips the length, so a text shorter than the head compares unequal and nothing is
    // read past its end.
    return text.substr(0, head.size()) == head;
}

std::span<const uint8_t> asBytes(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

std::optional<int> slotOrChannel(const SyncTermSoundCommand& command, std::string_view key)
{
    // Without the clamp a number such as 4294967296 would narrow to 0 and address a different
    // slot; clamped, it becomes 65536.
    std::optional<int64_t> value = command.number(key);
    if (!value)
        return std::nullopt;
    // Out-of-range numbers are read but refused later by the player; keep them out of int's way.
    return static_cast<int>(std::clamp<int64_t>(*value, -1, 1 << 16));
}

// An absent option stays distinct from a level of 0 dB, which lets volume fall back from one
// option to another.
std::optional<double> level(const SyncTermSoundCommand& command, std::string_view key)
{
    const std::string* value = command.option(key);
    if (!value)
        return std::nullopt;
    return SyncTermSoundCommand::levelDecibels(*value);
}

} // namespace

SyncTermAPC::SyncTermAPC() = default;

SyncTermAPC::SyncTermAPC(PlayerFactory makePlayer)
    : makePlayer_(std::move(makePlayer))
{
}

SyncTermAPC::~SyncTermAPC()
{
    // Gives the player its shutdown call before it is destroyed.
    stop();
}

std::optional<std::string> SyncTermAPC::handle(std::string_view payload)
{
    // Goes through the byte overload so that text gets the same Latin-1 treatment.
    return handle(asBytes(payload));
}

std::optional<std::string> SyncTermAPC::handle(std::span<const uint8_t> payload)
{
    if (isAscii(payload))
        return handleText(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    // The converted string is a temporary that lives until handleText returns, so nothing below
    // may keep a view into it.
    return handleText(latin1ToUtf8(payload));
}

std::optional<std::string> SyncTermAPC::handleText(std::string_view text)
{
    if (!startsWith(text, prefix))
        return std::nullopt;
    std::string_view rest = text.substr(prefix.size());
    if (startsWith(rest, "C;S;")) {
        storeCache(rest.substr(4));
        return std::nullopt;
    }
    // Both "C;L" and "C;L;" are shorter than five characters and list everything; "C;L;a*" passes
    // on "a*".
    if (rest == "C;L" || startsWith(rest, "C;L;"))
        return listCache(rest.size() < 5 ? std::string("*") : std::string(rest.substr(4)));
    if (!startsWith(rest, "A;")) {
        if (rest == "Q;libsndfile")
            return std::string("\x1b[=7;100;") + (soundEnabled_ ? "1" : "0") + "n";
        return std::nullopt;
    }
    // While sound is off, audio commands are dropped unparsed, but the cache commands above still
    // work.
    if (soundEnabled_)
        handleAudio(rest.substr(2));
    return std::nullopt;
}

void SyncTermAPC::setSoundEnabled(bool enabled)
{
    // Switching off silences the player but keeps it, so it is there again when sound is switched
    // back on.
    soundEnabled_ = enabled;
    if (!enabled && audio_)
        audio_->stopAllPlayers();
}

// May be called repeatedly. A later audio command makes a new player through the factory.
void SyncTermAPC::stop()
{
    if (!audio_)
        return;
    audio_->shutdown();
    audio_.reset();
}

bool SyncTermAPC::isAcceptedName(std::string_view name)
{
    // The limit counts characters, not bytes, so accented names may be as long as plain ones.
    return !name.empty() && characterCount(name) <= maxNameLength
        && name.find_first_of("/\\") == std::string_view::npos && name.front() != '.';
    // "." and ".." begin with a dot, so the last test covers them.
}

void SyncTermAPC::storeCache(std::string_view text)
{
    size_t separator = text.find(';');
    if (separator == std::string_view::npos)
        return;
    std::string_view name = text.substr(0, separator);
    // Checked before decoding, so a refused name costs no work. A failed decode also returns
    // before the cache is touched, leaving an older blob of that name in place.
    if (!isAcceptedName(name))
        return;
    std::optional<std::vector<uint8_t>> data = Base64::decodeIgnoringUnknown(text.substr(separator + 1));
    if (!data)
        return;

    // Storing under a known name removes the old entry entirely, which keeps the byte count right
    // and moves the name to the newest end of the order.
    auto existing = cache_.find(name);
    if (existing != cache_.end()) {
        cacheBytes_ -= existing->second.data.size();
        cacheOrder_.erase(existing->second.order);
        cache_.erase(existing);
    }
    std::string key(name);
    // The list takes a copy of the key and the size is read first, because the next lines move
    // both the key and the data away. The iterator kept in the blob lets a replacement erase its
    // place in the order directly.
    auto order = cacheOrder_.insert(cacheOrder_.end(), key);
    cacheBytes_ += data->size();
    cache_.emplace(std::move(key), Blob { std::move(*data), std::string(), order });

    // A single blob larger than cacheLimit pushes out all older entries and finally itself.
    while ((cacheBytes_ > cacheLimit || cache_.size() > cacheEntryLimit) && !cacheOrder_.empty())
        evictOldest();
}

void SyncTermAPC::evictOldest()
{
    // The lookup must come before pop_front, which destroys the name it uses.
    auto oldest = cache_.find(cacheOrder_.front());
    cacheOrder_.pop_front();
    if (oldest == cache_.end())
        return;
    cacheBytes_ -= oldest->second.data.size();
    cache_.erase(oldest);
}

std::string SyncTermAPC::listCache(const std::string& pattern) const
{
    std::string reply = "\x1b_SyncTERM:C;L\n";
    // A pattern with a NUL in it would be cut short by fnmatch; it can match no stored name anyway.
    bool usable = pattern.find('\0') == std::string::npos;
    for (const auto& [name, blob] : cache_) { // the map keeps the names in ascending order
        if (!usable || ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        // The digest is worked out at the first listing that matches the blob and then kept. A
        // replaced blob starts with an empty one, so it cannot go stale.
        if (blob.md5.empty())
            blob.md5 = MD5::hexDigest(blob.data);
        reply.append(name).append("\t").append(blob.md5).append("\n");
    }
    reply.append("\x1b\\");
    return reply;
}

std::vector<std::string> SyncTermAPC::cacheOrder() const
{
    return { cacheOrder_.begin(), cacheOrder_.end() };
}

// The pointer belongs to the cache and holds only until that entry is replaced or evicted.
const std::vector<uint8_t>* SyncTermAPC::cachedBlob(std::string_view name) const
{
    auto found = cache_.find(name);
    return found == cache_.end() ? nullptr : &found->second.data;
}

// Returns null when there is no factory or the factory yields nothing; in the latter case the next
// call tries again. Callers validate their command first, so a faulty one never creates a player.
SyncTermSoundPlayer* SyncTermAPC::player()
{
    if (!audio_ && makePlayer_)
        audio_ = makePlayer_();
    return audio_.get();
}

void SyncTermAPC::handleAudio(std::string_view text)
{
    // Verbs not listed here are ignored.
    SyncTermSoundCommand command = SyncTermSoundCommand::parse(text);
    if (command.verb == "Load")
        load(command);
    else if (command.verb == "LoadBlob")
        loadBlob(command);
    else if (command.verb == "Copy")
        copy(command);
    else if (command.verb == "Queue")
        queue(command);
    else if (command.verb == "Flush")
        flush(command);
    else if (command.verb == "Volume")
        volume(command);
}

void SyncTermAPC::load(const SyncTermSoundCommand& command)
{
    std::optional<int> slot = slotOrChannel(command, "S");
    std::string_view name = command.body ? std::string_view(*command.body) : std::string_view();
    const std::vector<uint8_t>* blob = isAcceptedName(name) ? cachedBlob(name) : nullptr;
    if (!slot || !blob)
        return;
    if (SyncTermSoundPlayer* audio = player())
        audio->load(*slot, *blob, name);
}

void SyncTermAPC::loadBlob(const SyncTermSoundCommand& command)
{
    std::optional<int> slot = slotOrChannel(command, "S");
    if (!slot)
        return;
    std::optional<std::vector<uint8_t>> data = Base64::decodeIgnoringUnknown(command.body.value_or(""));
    if (!data)
        return;
    // The data did not come from the cache and has no name, so a fixed one is passed.
    if (SyncTermSoundPlayer* audio = player())
        audio->load(*slot, *data, "blob");
}

void SyncTermAPC::copy(const SyncTermSoundCommand& command)
{
    std::optional<int> source = slotOrChannel(command, "S");
    std::optional<int> destination = slotOrChannel(command, "D");
    if (!source || !destination)
        return;
    if (SyncTermSoundPlayer* audio = player())
        audio->copy(*source, *destination);
}

void SyncTermAPC::queue(const SyncTermSoundCommand& command)
{
    std::optional<int> channel = slotOrChannel(command, "C");
    std::optional<int> slot = slotOrChannel(command, "S");
    if (!channel || !slot)
        return;
    // Without a V option the sound is queued at 0 dB.
    double gain = SyncTermSoundCommand::gainForDecibels(level(command, "V").value_or(0.0));
    if (SyncTermSoundPlayer* audio = player())
        audio->queue(*channel, *slot, static_cast<float>(gain), command.hasFlag("L"));
}

void SyncTermAPC::flush(const SyncTermSoundCommand& command)
{
    std::optional<int> channel = slotOrChannel(command, "C");
    if (channel && audio_) // flushing never makes a player
        audio_->flush(*channel);
}

void SyncTermAPC::volume(const SyncTermSoundCommand& command)
{
    std::optional<int> channel = slotOrChannel(command, "C");
    std::optional<double> left = level(command, "VL");
    std::optional<double> right = level(command, "VR");
    std::optional<double> both = level(command, "V");
    // VL and VR win over V, which fills in whichever side is absent.
    if (!left)
        left = both;
    if (!right)
        right = both;
    if (!channel || (!left && !right))
        return;
    // The player takes one volume per channel, so the louder side decides: VL at -6 dB with V at
    // -3 dB gives -3. A missing side counts as minus infinity and loses to the other.
    double loudest = std::max(left.value_or(-HUGE_VAL), right.value_or(-HUGE_VAL));
    if (SyncTermSoundPlayer* audio = player())
        audio->setVolume(*channel, static_cast<float>(SyncTermSoundCommand::gainForDecibels(loudest)));
}

} // namespace tavren
