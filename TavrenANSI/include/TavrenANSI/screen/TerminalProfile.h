#pragma once

#include <cstdint>

namespace tavren {

// How the terminal behaves: as a classic BBS terminal (CP437 art, form feed clears, every character one
// cell) or as a modern one (double-width characters take two cells, form feed is a line feed).
enum class TerminalProfile : std::uint8_t { bbsClassic, modern };

inline constexpr TerminalProfile defaultTerminalProfile = TerminalProfile::bbsClassic;

} // namespace tavren
