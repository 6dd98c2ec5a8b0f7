/*
 * Recognises audio files by their leading bytes and derives a file extension from a name.
 * Detection compares fixed signatures and, for MP3 and Ogg, also looks at what follows the first
 * header. It checks only these markers, so a match does not mean that the file will decode. The
 * extension comes from the name alone and is independent of the detected format.
 */
#include "TavrenANSI/syncterm/SyncTermAudioFormat.h"

#include <cstring>

namespace tavren {
namespace {

bool startsWith(std::span<const uint8_t> bytes, size_t offset, const char* magic)
{
    // strlen ends at a NUL, so signatures must not contain one. Too few bytes count as no match.
    size_t length = std::strlen(magic);
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

// An MPEG-1/2/2.5 Layer III frame header: sync, a version that exists, a real bitrate and sample rate.
bool isMp3FrameHeader(std::span<const uint8_t> bytes, size_t offset)
{
    if (bytes.size() < offset + 4)
        return false;
    const uint8_t* h = bytes.data() + offset;
    // FF FB 90 passes: eleven sync bits, version 3, layer value 1 (Layer III), bitrate index 9 and
    // sample rate index 0.
    bool sync = h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
    int version = (h[1] >> 3) & 3;
    int layer = (h[1] >> 1) & 3;
    int bitrate = h[2] >> 4;
    int sampleRate = (h[2] >> 2) & 3;
    return sync && version != 1 && layer == 1 && bitrate != 15 && sampleRate != 3;
}

// An ID3v2 tag may stand in front of anything, so what follows it must be an MP3 frame too.
bool isTaggedMp3(std::span<const uint8_t> bytes)
{
    if (!startsWith(bytes, 0, "ID3") || bytes.size() < 10)
        return false;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (bytes[i] & 0x80)
            return false; // sizes are "synchsafe": seven bits a byte
        // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the frame is looked for at 267, or at
        // 277 with a footer.
        size = (size << 7) | bytes[i];
    }
    bool footer = bytes[5] & 0x10;
    return isMp3FrameHeader(bytes, 10 + size_t(size) + (footer ? 10 : 0));
}

// The first Ogg page carries the identification packet of the stream's codec; only audio codecs pass.
bool isOggAudio(std::span<const uint8_t> bytes)
{
    if (!startsWith(bytes, 0, "OggS") || bytes.size() < 27)
        return false;
    // Byte 26 counts the entries of the segment table that follows the 27-byte header; with one
    // entry the packet starts at 28.
    size_t packet = 27 + size_t(bytes[26]);
    // "\x7f" and "FLAC" are separate literals because a hex escape would swallow the F as another
    // digit.
    return startsWith(bytes, packet, "\x01vorbis") || startsWith(bytes, packet, "OpusHead")
        || startsWith(bytes, packet,
            "\x7f"
            "FLAC")
        || startsWith(bytes, packet, "Speex   ");
}

} // namespace

SyncTermAudioFormat detectSyncTermAudioFormat(std::span<const uint8_t> bytes)
{
    // The chunk size fills bytes 4 to 7, so the form type stands at 8.
    if ((startsWith(bytes, 0, "RIFF") || startsWith(bytes, 0, "RF64")) && startsWith(bytes, 8, "WAVE"))
        return SyncTermAudioFormat::wav;
    if (startsWith(bytes, 0, "FORM") && (startsWith(bytes, 8, "AIFF") || startsWith(bytes, 8, "AIFC")))
        return SyncTermAudioFormat::aiff;
    if (isOggAudio(bytes))
        return SyncTermAudioFormat::ogg;
    if (startsWith(bytes, 0, "fLaC"))
        return SyncTermAudioFormat::flac;
    // Each format wants different bytes at offset 0, so the order of these tests does not affect
    // the result.
    if (isTaggedMp3(bytes) || isMp3FrameHeader(bytes, 0))
        return SyncTermAudioFormat::mp3;
    return SyncTermAudioFormat::none;
}

std::string_view syncTermAudioFormatName(SyncTermAudioFormat format)
{
    switch (format) {
    case SyncTermAudioFormat::wav:
        return "WAV";
    case SyncTermAudioFormat::aiff:
        return "AIFF";
    case SyncTermAudioFormat::ogg:
        return "Ogg";
    case SyncTermAudioFormat::flac:
        return "FLAC";
    case SyncTermAudioFormat::mp3:
        return "MP3";
    // Leaves the switch for the shared fallback, which also catches values outside the
    // enumerators.
    case SyncTermAudioFormat::none:
        break;
    }
    return "unknown";
}

std::string syncTermDecodingExtension(std::string_view name)
{
    size_t dot = name.rfind('.');
    // A leading dot does not start an extension, so ".mp3" gives "wav".
    if (dot == std::string_view::npos || dot == 0)
        return "wav";
    std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 16)
        return "wav";
    // Only ASCII letters and digits pass, and their case is kept: "song.MP3" gives "MP3", "a.b-c"
    // gives "wav".
    for (char c : extension) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return "wav";
    }
    return std::string(extension);
}

} // namespace tavren
