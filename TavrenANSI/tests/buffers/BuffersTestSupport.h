#pragma once

#include "ScreenTestSupport.h"

#include <ostream>
#include <string>

namespace tavren {

inline void PrintTo(const SearchMatch& match, std::ostream* out)
{
    *out << "{row " << match.row << ", col " << match.startCol << ", length " << match.length << "}";
}

} // namespace tavren

namespace tavren::testing_support {

// Writes each line and ends it with CR LF, so that lines pile up into the scrollback once the cursor
// reaches the bottom row.
inline void writeLines(ANSIScreen& screen, const std::vector<std::u32string>& lines)
{
    for (const std::u32string& line : lines) {
        write(screen, line);
        screen.carriageReturn();
        screen.lineFeed();
    }
}

// Lines "<prefix>0", "<prefix>1", ... written from the cursor on.
inline void writeNumberedLines(ANSIScreen& screen, int count, const std::string& prefix)
{
    for (int i = 0; i < count; ++i) {
        for (char c : prefix + std::to_string(i))
            screen.writeCharacter(static_cast<char32_t>(c));
        screen.carriageReturn();
        screen.lineFeed();
    }
}

inline std::string bufferRowText(const ANSIScreen& screen, int row)
{
    const ScreenRow* cells = screen.bufferRow(row);
    return cells ? rowText(*cells) : "<none>";
}

} // namespace tavren::testing_support
