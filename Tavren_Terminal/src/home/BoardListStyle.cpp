/*
 * Converts the list style to text and back, and keeps it under one settings key. Both conversions
 * must use the same word for compact, or a stored compact choice would come back as expanded.
 */
#include "home/BoardListStyle.h"

#include "platform/Defaults.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString boardListStyleText(BoardListStyle style)
{
    return style == BoardListStyle::compact ? u"compact"_s : u"expanded"_s;
}

BoardListStyle boardListStyle(const QString& text)
{
    return text == "compact"_L1 ? BoardListStyle::compact : BoardListStyle::expanded;
}

BoardListStyle storedBoardListStyle(const Defaults& defaults)
{
    return boardListStyle(defaults.stringValue(QLatin1String(boardListStyleKey)));
}

void storeBoardListStyle(Defaults& defaults, BoardListStyle style)
{
    defaults.setValue(QLatin1String(boardListStyleKey), boardListStyleText(style));
}

} // namespace tavren
