#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The terminal workloads the byte-path benchmarks feed: six kinds of stream a board or a shell sends, on a
// 160 x 50 screen, each a fixed number of bytes made from a fixed seed, so that every run and every peer
// compared on the files gets the same input.  Written as <dir>/<name>.bin.
namespace tavren::bench {

enum class Workload {
    denseCells, // every cell of the screen with its own 256-colour SGR, bold, italic and underline
    scrolling, // plain 80-column lines
    scrollRegion, // lines scrolling inside the lower half of the screen
    cursorMotion, // a character at a random position, over and over
    unicode, // box drawing and CP437 glyphs as UTF-8
    ansiArt, // 80-column 16-colour art with block glyphs and cursor-forward gaps
};

inline constexpr Workload allWorkloads[] = { Workload::denseCells, Workload::scrolling,
    Workload::scrollRegion, Workload::cursorMotion, Workload::unicode, Workload::ansiArt };

inline constexpr int workloadColumns = 160;
inline constexpr int workloadRows = 50;
inline constexpr std::size_t defaultWorkloadBytes = std::size_t(16) << 20;

// The file name without ".bin": dense_cells, scrolling, scroll_region, cursor_motion, unicode, ansi_art.
std::string_view workloadName(Workload workload);

// The stream, at least `bytes` long for the kinds made of whole screens or lines, never much longer.
std::vector<std::uint8_t> makeWorkload(Workload workload, std::size_t bytes = defaultWorkloadBytes);

// Writes every workload missing from `dir` into it; false when a file cannot be written.
bool writeWorkloads(const std::filesystem::path& dir, std::size_t bytes = defaultWorkloadBytes);

// The workload as stored in `dir`; nothing when the file is missing or unreadable.
std::optional<std::vector<std::uint8_t>> readWorkload(const std::filesystem::path& dir, Workload workload);

} // namespace tavren::bench
