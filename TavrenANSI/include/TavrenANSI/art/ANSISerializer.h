#pragma once

#include "TavrenANSI/screen/ANSIPalette.h"
#include "TavrenANSI/screen/CellGrid.h"

#include <cstdint>
#include <vector>

namespace tavren {

// Writes a grid of cells out as an ANSI art file: the characters with the shortest SGR changes between
// them, in code page 437 or UTF-8, with colours reduced to what the target can show.  Rows end where
// their last meaningful cell ends; a row filled to the last column relies on the viewer's automatic
// wrap.  No SAUCE record is added (SAUCE::appended does that).
struct ANSISerializer {
    enum class Encoding { cp437, utf8 };
    enum class ColorDepth { colors16, colors256, trueColor };

    struct Options {
        Encoding encoding = Encoding::cp437;
        ColorDepth colorDepth = ColorDepth::colors16;
        // Bright backgrounds as blink plus the dark background, for viewers in iCE colour mode.
        bool iceColors = false;
        // What colours are reduced to at depth colors16.
        ANSIPalette palette = ANSIPalette::tavren();
        int trailingLineBreaks = 0; // CR LF pairs after the art; less than 0 counts as 0
    };

    struct Report {
        int downgradedColorCells = 0; // cells with at least one colour reduced
        int substitutedCharacters = 0; // characters code page 437 cannot hold one for one
        bool operator==(const Report&) const = default;
    };

    struct Result {
        std::vector<std::uint8_t> bytes;
        Report report;
    };

    // Without options: the defaults of Options.
    std::vector<std::uint8_t> serialize(const CellGrid& grid, const Options& options) const;
    std::vector<std::uint8_t> serialize(const CellGrid& grid) const;
    Result serializeWithReport(const CellGrid& grid, const Options& options) const;
    Result serializeWithReport(const CellGrid& grid) const;
    // The grid with every cell's colours reduced and the iCE colour rule applied; characters, other
    // attributes and pictures unchanged.
    static CellGrid normalizedGrid(const CellGrid& grid, const Options& options);
    static CellGrid normalizedGrid(const CellGrid& grid);
};

} // namespace tavren
