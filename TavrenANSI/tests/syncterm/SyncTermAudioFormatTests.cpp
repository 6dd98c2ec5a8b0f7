/*
 * Checks how audio data is recognised by its leading bytes, and which file extension is chosen for
 * decoding. Small hand-built headers go through detect, covering the accepted formats as well as
 * containers and frame headers that resemble them but must give none. The extension test works on
 * names alone and never looks at content.
 */
#include "TavrenANSI/syncterm/SyncTermAudioFormat.h"

#include <gtest/gtest.h>

#include <string>

using tavren::SyncTermAudioFormat;

namespace {

// The span only borrows the string's bytes, so it is valid just for the duration of this call.
SyncTermAudioFormat detect(const std::string& bytes)
{
    return tavren::detectSyncTermAudioFormat(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Builds a one-packet Ogg page: 4 + 22 bytes, a segment count of 1, then one length byte, which
// puts the packet at offset 28. A single length byte can describe a packet of at most 254 bytes;
// those used here have 5 to 8.
std::string oggPage(const std::string& packet)
{
    std::string page
        = "OggS" + std::string(22, '\0') + std::string(1, '\x01') + std::string(1, char(packet.size()));
    return page + packet;
}

const std::string mp3Frame = "\xff\xfb\x90\x64" + std::string(16, '\0'); // MPEG-1 Layer III, 128 kbit/s

} // namespace

TEST(SyncTermAudioFormat, OnlyTheFiveAudioFormatsPass)
{
    using F = SyncTermAudioFormat;
    // Explicit lengths keep the NUL bytes, since a string built from a bare literal ends at the
    // first one. Some literals are split because a hex escape swallows following hex digits: \x2e
    // directly before "AIFF" would take in the A. In the ID3 rows the size puts the MP3 frame at
    // 10 + 2 = 12; with the footer flag 0x10 and size 0, it is at 10 + 10 = 20.
    const std::pair<std::string, F> cases[] = {
        { std::string("RIFF\x24\0\0\0WAVEfmt ", 16), F::wav },
        { std::string("RF64\xff\xff\xff\xffWAVEds64", 16), F::wav },
        { std::string("FORM\0\0\0\x2e"
                      "AIFFCOMM",
              16),
            F::aiff },
        { std::string("FORM\0\0\0\x2e"
                      "AIFCFVER",
              16),
            F::aiff },
        { "fLaC\0\0\0\x22", F::flac },
        { oggPage("\x01vorbis"), F::ogg },
        { oggPage("OpusHead"), F::ogg },
        { oggPage("\x7f"
                  "FLAC"),
            F::ogg },
        { mp3Frame, F::mp3 },
        { "\xff\xf3\x40\xc4", F::mp3 }, // MPEG-2 Layer III
        { std::string("ID3\x04\0\0\0\0\0\x02", 10) + std::string(2, '\0') + mp3Frame, F::mp3 },
        { std::string("ID3\x04\0\x10\0\0\0\x00", 10) + std::string(10, '3') + mp3Frame,
            F::mp3 }, // with a footer

        { std::string("RIFF\x24\0\0\0AVI LIST", 16), F::none }, // a video in RIFF
        { std::string("FORM\0\0\0\x2e"
                      "ILBMBMHD",
              16),
            F::none }, // a picture in IFF
        { oggPage("\x80theora"), F::none }, // video in Ogg
        { "OggS", F::none },
        { std::string("ID3\x04\0\0\0\0\0\x02", 10) + std::string(2, '\0') + "fLaC",
            F::none }, // a tag in front of anything else
        { std::string("ID3\x04\0\0\0\0\x80\x00", 10) + mp3Frame, F::none }, // a size that is not synchsafe
        { "\xff\xf1\x50\x80", F::none }, // AAC in ADTS: layer bits 00
        { "\xff\xfd\x90\x64", F::none }, // Layer II
        { "\xff\xfb\xf0\x64", F::none }, // bitrate index 15
        { "\xff\xfb\x9c\x64", F::none }, // sample-rate index 3
        { "\xff\xeb\x90\x64", F::none }, // reserved MPEG version
        { std::string("\x1a\x45\xdf\xa3", 4), F::none }, // Matroska / WebM
        { std::string("\0\0\0\x18"
                      "ftypmp42",
              12),
            F::none }, // MP4
        { "#EXTM3U\nhttp://example.invalid/x.mp3", F::none },
        { "\x89PNG\r\n\x1a\n", F::none },
        { "RIFF", F::none },
        { "", F::none },
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(detect(bytes), format) << testing::PrintToString(bytes);
}

TEST(SyncTermAudioFormat, DecodingFileExtension)
{
    // The extension is what follows the last dot, with its case kept: "a.b.ogg" gives "ogg".
    // Without a dot, with nothing after it, with a space, a NUL or a non-ASCII letter in it, or at
    // 17 letters long, the answer falls back to "wav".
    const std::pair<std::string, std::string> cases[] = {
        { "ding.mp3", "mp3" },
        { "ding", "wav" },
        { "blob", "wav" },
        { "a.b.ogg", "ogg" },
        { "x.", "wav" },
        { "x.FLAC", "FLAC" },
        { "x.tar gz", "wav" },
        { std::string("x.wa\0v", 6), "wav" },
        { "x.abcdefghijklmnopq", "wav" },
        { "caf\xc3\xa9.w\xc3\xa4v", "wav" },
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(tavren::syncTermDecodingExtension(name), extension) << name;
}
