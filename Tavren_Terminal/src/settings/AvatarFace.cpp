/*
 * Turns a name into the face of a person who has no sprite. The name takes two separate paths: its
 * hash picks one of the fixed gradients, and the first characters of its words become the
 * initials, whose length then sets the font size. Nothing is stored, so equal names give equal
 * faces.
 */
#include "settings/AvatarFace.h"

#include <QTextBoundaryFinder>

namespace tavren {

namespace {

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

// The first perceived character of `word`: a letter with its combining marks, a whole emoji sequence.
QString firstCharacter(const QString& word)
{
    // Cutting by QChar could split a surrogate pair or drop a combining mark.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? word.left(end) : word;
}

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'.' || c == u'_' || c == u'-';
}

} // namespace

const std::array<AvatarFace::Gradient, AvatarFace::paletteSize>& AvatarFace::palette()
{
    static const std::array<Gradient, paletteSize> pairs { {
        { rgb(0.98, 0.45, 0.40), rgb(0.87, 0.27, 0.27) },
        { rgb(1.00, 0.62, 0.30), rgb(0.93, 0.45, 0.13) },
        { rgb(0.95, 0.75, 0.25), rgb(0.85, 0.58, 0.08) },
        { rgb(0.42, 0.80, 0.45), rgb(0.20, 0.63, 0.30) },
        { rgb(0.30, 0.78, 0.75), rgb(0.10, 0.58, 0.58) },
        { rgb(0.40, 0.70, 0.98), rgb(0.18, 0.48, 0.90) },
        { rgb(0.52, 0.55, 0.98), rgb(0.33, 0.33, 0.85) },
        { rgb(0.75, 0.50, 0.95), rgb(0.56, 0.30, 0.82) },
        { rgb(0.98, 0.50, 0.72), rgb(0.86, 0.28, 0.53) },
        { rgb(0.65, 0.68, 0.74), rgb(0.45, 0.48, 0.55) },
    } };
    return pairs;
}

std::uint32_t AvatarFace::nameHash(const QString& name)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const char byte : name.toLower().toUtf8()) {
        hash ^= std::uint8_t(byte);
        hash *= 0x01000193u;
    }
    return hash;
}

const AvatarFace::Gradient& AvatarFace::gradient(const QString& name)
{
    // The palette's order and size decide who gets which colours, so changing either recolours
    // people. "A" and "a" both hash to 3826002220 and take pair 0; an empty name keeps the hash's
    // start value, 2166136261, and takes pair 1.
    return palette()[nameHash(name) % paletteSize];
}

QString AvatarFace::initials(const QString& name)
{
    QString joined;
    int words = 0;
    qsizetype i = 0;
    const qsizetype length = name.size();
    while (i < length && words < 2) {
        // A run of separators is skipped whole, so "mary__ann lee" gives "MA"; a name of
        // separators alone adds no word.
        while (i < length && isSeparator(name[i]))
            ++i;
        qsizetype end = i;
        while (end < length && !isSeparator(name[end]))
            ++end;
        if (end > i) {
            joined += firstCharacter(name.mid(i, end - i));
            ++words;
        }
        i = end;
    }
    return joined.isEmpty() ? QStringLiteral("?") : joined.toUpper();
}

int AvatarFace::perceivedLength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

double AvatarFace::initialsFontSize(const QString& initials, double size)
{
    // At size 40 a single initial is set at 18, two at 15.2.
    return size * (perceivedLength(initials) < 2 ? singleInitialFontFactor : initialsFontFactor);
}

} // namespace tavren
