#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavren {

// The SAUCE 00 trailer of an ANSI art file: an end-of-file byte 0x1A, an optional "COMNT" block of
// 64-byte comment lines, and a 128-byte record that is always the last 128 bytes of the file.  Text
// fields are code page 437 on disk and UTF-8 here.  Reading never fails (a file without a valid record
// simply has none); writing never fails (over-long fields are cut to their size in bytes).
struct SAUCE {
    static constexpr std::size_t recordSize = 128;
    static constexpr std::size_t commentLineSize = 64;
    static constexpr std::size_t maxComments = 255;

    std::string title;
    std::string author;
    std::string group;
    std::string date; // CCYYMMDD by convention; kept as stored
    std::uint8_t dataType = 1; // 1: character data
    std::uint8_t fileType = 1; // with data type 1: an ANSI file
    std::uint16_t tInfo1 = 0; // character files: width in characters
    std::uint16_t tInfo2 = 0; // character files: height in lines
    std::uint16_t tInfo3 = 0;
    std::uint16_t tInfo4 = 0;
    std::uint8_t flags = 0; // bit 0: iCE colours
    std::string fontName;
    std::vector<std::string> comments;

    SAUCE() = default;
    // A record for an ANSI file; width and height are clamped into 0 to 65535.
    SAUCE(std::string title, std::string author, std::string group, std::string date, int width, int height,
        bool iceColors, std::string fontName = {}, std::vector<std::string> comments = {});

    int width() const { return tInfo1; }
    int height() const { return tInfo2; }
    bool iceColors() const { return (flags & 0x01) != 0; }
    void setIceColors(bool on) { flags = static_cast<std::uint8_t>(on ? flags | 0x01 : flags & ~0x01); }

    struct Extracted;

    // The record of a whole file and the length of its content, or none without a valid record.  The
    // record's file-size field is not trusted; the content ends where the trailer begins.
    static std::optional<Extracted> extract(std::span<const std::uint8_t> data);
    // The content alone: the bytes in front of the trailer, or all of the data when it has no record.
    static std::span<const std::uint8_t> strippedContent(std::span<const std::uint8_t> data);
    // The data followed by this record's trailer.  The data is not examined: a trailer already on it
    // stays and the new one follows.
    std::vector<std::uint8_t> appended(std::span<const std::uint8_t> data) const;

    // The file-size field for content of this many bytes: 0xFFFFFFFF when it does not fit.
    static std::uint32_t fileSizeField(std::uint64_t contentLength);

    bool operator==(const SAUCE&) const = default;
};

// A record found in a file and where the art in front of its trailer ends.
struct SAUCE::Extracted {
    SAUCE record;
    std::size_t contentLength = 0;
    bool operator==(const Extracted&) const = default;
};

} // namespace tavren
