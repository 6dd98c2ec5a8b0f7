#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace tavren {

// Plain forum text made ready to read: art recognised and kept line for line, hard-wrapped prose joined
// back into paragraphs, and a post's age in a few characters.  Lengths count user-perceived characters.
class ForumTextHelpers {
public:
    ForumTextHelpers() = delete;

    // Any scalar from U+2500 to U+259F (box drawing and block elements).
    static bool containsBoxDrawing(QStringView line);
    // A non-empty line with box drawing, or with three spaces in a row once its ends are trimmed.
    static bool looksLikeArt(QStringView body);
    // The line may be joined to the one before it: it starts with no white space, no list or quote marker
    // ("-", ">", "*", "•", "+", "#", "|") and no numbered-list marker (digits then "." or ")").
    static bool canContinueParagraph(QStringView line);
    // Joins the lines of a body wrapped by hand at a fixed width; any other body comes back unchanged.
    static QString unwrapHardWrappedLines(const QString& body);

    // "now", whole minutes, hours or days ("5m", "3h", "2d") up to a week, then the short date.
    static QString relativeAge(
        const QDateTime& time, const QDateTime& now, const QLocale& locale = QLocale());
    // Whether an age is a count with a unit, which reads with " ago" after it.
    static bool isCountedAge(const QString& age);
    // Abbreviated month, day and the whole year in the locale's own form (never a two-digit year alone).
    static QString shortDate(const QDate& date, const QLocale& locale = QLocale());
    // The same date, then the locale's short time.
    static QString mediumDateTime(const QDateTime& time, const QLocale& locale = QLocale());

    static qsizetype graphemeCount(QStringView text);
    // Spaces and tabs, the white space that trimming removes here.
    static bool isBlank(char32_t c);
};

} // namespace tavren
