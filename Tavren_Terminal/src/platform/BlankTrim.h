#pragma once

#include <QString>

namespace tavren {

// Spaces and tabs off both ends, and nothing else: a line break the user typed at the end of a message or a
// mail body is part of what they wrote, which QString::trimmed would drop.
inline QString trimSpacesAndTabs(const QString& text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace tavren
