#pragma once

#include "TavrenANSI/parser/ANSIAction.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavren {

// A decoded sixel picture: `width` x `height` pixels row by row from the top-left, in the pixel layout
// of SixelPicture (0 is an unpainted, transparent pixel).
struct SixelBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool hasTransparency = false; // at least one pixel was left unpainted

    bool operator==(const SixelBitmap&) const = default;
};

// DEC sixel decoding.  The colour registers use the pixel layout of SixelPicture without alpha.
class SixelDecoder {
public:
    SixelDecoder() = delete;

    static constexpr int registerCount = 256;
    // Largest accepted width and height in pixels.
    static constexpr int maxDimension = 4096;
    // Pixels one picture may paint, counting each overdraw: four times the largest picture.  A board
    // that paints the same band over and over (`!4096~$` repeated) would otherwise cost seconds of CPU
    // within the payload cap.
    static constexpr std::size_t maxPaintedPixels = 4 * std::size_t(maxDimension) * maxDimension;

    // The VT340 colours in registers 0-15 and a grey ramp above; a new list on every call.
    static std::vector<std::uint32_t> defaultRegisters();

    // Decodes the bytes after the final "q" of one DCS string.  `params` are the DCS parameters (the
    // second one, 1, asks for a transparent background); `registers` are read and changed in place by
    // the colour commands.  None, with the registers unchanged, when the picture's size comes out as 0
    // or above maxDimension in either direction, or when painting it would pass maxPaintedPixels.  Two
    // linear passes; the bitmap is allocated once.
    static std::optional<SixelBitmap> decode(
        const ANSIParams& params, std::span<const std::uint8_t> data, std::span<std::uint32_t> registers);

    // A colour given as hue (degrees, 0 is blue), lightness and saturation (percent), as a register value.
    static std::uint32_t hlsColor(int hue, int lightness, int saturation);
    // A colour given as red, green and blue percentages, as a register value.
    static std::uint32_t rgbPercentColor(int red, int green, int blue);
};

} // namespace tavren
