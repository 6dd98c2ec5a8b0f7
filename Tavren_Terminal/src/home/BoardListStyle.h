#pragma once

#include <QString>

namespace tavren {

class Defaults;

// The boards tab's two layouts: cards in a grid, or one compact list.
enum class BoardListStyle { expanded, compact };

inline constexpr const char* boardListStyleKey = "home.boards.listStyle";

QString boardListStyleText(BoardListStyle style);
// Anything but "compact" reads as expanded, so that an unknown stored value still shows the boards.
BoardListStyle boardListStyle(const QString& text);

BoardListStyle storedBoardListStyle(const Defaults& defaults);
void storeBoardListStyle(Defaults& defaults, BoardListStyle style);

} // namespace tavren
