#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// A built-in pixel-art avatar: 16 rows of 16 palette letters; any other character (".") is clear, so
// the background shows through.  The identifier is what a user's avatar setting stores and sends.
struct PixelSprite {
    std::string id;
    std::string name; // display name and accessibility label
    std::string category;
    char background = 'k';
    std::vector<std::string> rows;

    static constexpr int side = 16;

    // Letter → 0xRRGGBB, fully opaque sRGB.
    static const std::map<char, std::uint32_t>& palette();
    static const std::vector<std::string>& categories();
    static const std::vector<PixelSprite>& all();
    // The sprite with exactly this identifier; none for none, the empty text or an unknown one.
    static const PixelSprite* named(std::optional<std::string_view> id);

    bool operator==(const PixelSprite&) const = default;
};

// One filled square of a drawn avatar, in points from the avatar's top-left corner.
struct PixelAvatarCell {
    double x = 0;
    double y = 0;
    double side = 0;
    std::uint32_t rgb = 0;

    bool operator==(const PixelAvatarCell&) const = default;
};

// The geometry of an avatar drawn at a given size: a 20 × 20 grid with the 16 × 16 pixels in its
// middle (a two-cell margin), each square 0.4 points larger than a cell so that neighbours overlap
// and no seam shows between them when anti-aliased, on a rounded square of the background colour.
struct PixelAvatarLayout {
    static constexpr double defaultSize = 36.0;
    static constexpr double overlap = 0.4;
    static constexpr double cornerRatio = 0.22;
    // Shown behind a sprite whose background letter is not in the palette.
    static constexpr std::uint32_t grayRgb = 0x8E8E93;

    static double cellSide(double size) { return size / 20.0; }
    static double cornerRadius(double size) { return size * cornerRatio; }
    static std::uint32_t backgroundRgb(const PixelSprite& sprite);
    // At most 256 squares, row by row from the top left.
    static std::vector<PixelAvatarCell> cells(const PixelSprite& sprite, double size = defaultSize);
};

} // namespace tavren
