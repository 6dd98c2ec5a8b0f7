#pragma once

#include "TavrenANSI/syncterm/SyncTermSoundPlayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

struct SyncTermSoundCommand;

// The commands that boards written for SyncTERM send in APC strings ("SyncTERM:C;S;…", "C;L",
// "Q;libsndfile", "A;…"): a per-session cache of named blobs, its listing with MD5 digests, the sound
// query and the sound commands.  One object per terminal session, used on the main thread.
//
//     SyncTermAPC apc(SyncTermAudio::factory());
//     if (auto reply = apc.handle(payload)) connection.send(*reply);
class SyncTermAPC {
public:
    static constexpr size_t cacheLimit = size_t(64) << 20;
    // Empty blobs cost nothing against the byte limit, so the number of names is bounded too.
    static constexpr size_t cacheEntryLimit = 4096;
    static constexpr size_t maxNameLength = 255;

    using PlayerFactory = std::function<std::unique_ptr<SyncTermSoundPlayer>()>;

    // Without a factory, sound commands find no player and do nothing; the query still answers.
    SyncTermAPC();
    explicit SyncTermAPC(PlayerFactory makePlayer);
    ~SyncTermAPC();
    SyncTermAPC(const SyncTermAPC&) = delete;
    SyncTermAPC& operator=(const SyncTermAPC&) = delete;

    // One APC payload (the bytes between ESC _ and the terminator).  Returns the bytes to send back to
    // the host, or nothing.
    std::optional<std::string> handle(std::span<const uint8_t> payload);
    std::optional<std::string> handle(std::string_view payload);

    bool soundEnabled() const { return soundEnabled_; }
    // Turning sound off stops every playing sound at once; loaded sounds stay.
    void setSoundEnabled(bool enabled);

    // Shuts the player down and drops it (the cache stays).  Call when the session ends.
    void stop();

    // The name rule for blobs and for the names sound commands use.  `name` is UTF-8.
    static bool isAcceptedName(std::string_view name);

    // The cache as it stands, for tests and diagnostics.
    size_t cacheBytes() const { return cacheBytes_; }
    std::vector<std::string> cacheOrder() const;
    const std::vector<uint8_t>* cachedBlob(std::string_view name) const;
    SyncTermSoundPlayer* audio() const { return audio_.get(); }

private:
    struct Blob {
        std::vector<uint8_t> data;
        mutable std::string md5; // made at the first listing that shows the blob, then kept
        std::list<std::string>::iterator order;
    };

    std::optional<std::string> handleText(std::string_view text);
    void storeCache(std::string_view text);
    std::string listCache(const std::string& pattern) const;
    void handleAudio(std::string_view text);
    void evictOldest();
    SyncTermSoundPlayer* player();

    void load(const SyncTermSoundCommand& command);
    void loadBlob(const SyncTermSoundCommand& command);
    void copy(const SyncTermSoundCommand& command);
    void queue(const SyncTermSoundCommand& command);
    void flush(const SyncTermSoundCommand& command);
    void volume(const SyncTermSoundCommand& command);

    PlayerFactory makePlayer_;
    bool soundEnabled_ = true;
    std::map<std::string, Blob, std::less<>> cache_;
    std::list<std::string> cacheOrder_; // oldest first
    size_t cacheBytes_ = 0;
    std::unique_ptr<SyncTermSoundPlayer> audio_;
};

} // namespace tavren
