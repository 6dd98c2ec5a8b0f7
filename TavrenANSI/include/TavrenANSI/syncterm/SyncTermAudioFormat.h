#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavren {

// The sound file formats a board may load.  A board's bytes reach the media framework only when their
// first bytes say they are one of these; anything else (video containers, playlists, images) is
// refused before any decoder sees it.
enum class SyncTermAudioFormat { none, wav, aiff, ogg, flac, mp3 };

SyncTermAudioFormat detectSyncTermAudioFormat(std::span<const uint8_t> bytes);

std::string_view syncTermAudioFormatName(SyncTermAudioFormat format);

// The extension of the file a sound is decoded from: the name's own extension when it is a plain word
// of letters and digits, else "wav".
std::string syncTermDecodingExtension(std::string_view name);

} // namespace tavren
