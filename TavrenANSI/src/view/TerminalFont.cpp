/*
 * Turns a font name and pixel size into a QFont that can be shown here, and measures the cell the
 * terminal grid is built from. The family is resolved again at each request: the wanted one, then
 * the fallback, then the system's fixed font. Width and height come from a preset cell size when
 * there is one, else from the metrics of the resolved font.
 */
#include "TavrenANSI/view/TerminalFont.h"

#include "TavrenANSI/view/TavrenANSIFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace tavren {
namespace {

constexpr const char* macTerminalFamily = "Menlo";

QFont sized(QFont font, qreal size)
{
    // Qt wants a whole pixel size above zero: 12.5 becomes 13, and 0.3 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

TerminalFont::TerminalFont(QString fontName, qreal fontSize)
    : name(std::move(fontName))
    , size(fontSize)
{
    TavrenANSIFonts::registerIfNeeded();
}

const TerminalFont& TerminalFont::standard()
{
    static const TerminalFont font(QString::fromLatin1(fallbackFamily), 12);
    return font;
}

const TerminalFont& TerminalFont::small()
{
    static const TerminalFont font(QString::fromLatin1(fallbackFamily), 9);
    return font;
}

const TerminalFont& TerminalFont::large()
{
    static const TerminalFont font(QString::fromLatin1(fallbackFamily), 14);
    return font;
}

bool TerminalFont::isInstalled(const QString& family)
{
    if (family.isEmpty())
        return false;
    if (QFontDatabase::hasFamily(family))
        return true;
    // A name Qt would replace counts as installed when one of its substitutes is.
    const QStringList substitutes = QFont::substitutes(family);
    return std::any_of(substitutes.begin(), substitutes.end(),
        [](const QString& substitute) { return QFontDatabase::hasFamily(substitute); });
}

QString TerminalFont::chooseFamily(
    const QString& requested, const std::function<bool(const QString&)>& installed)
{
    const QString fallback = QString::fromLatin1(fallbackFamily);
    // The Mac family is answered with the fallback even where it is installed.
    const QString wanted = requested == QLatin1String(macTerminalFamily) ? fallback : requested;
    if (installed(wanted))
        return wanted;
    if (installed(fallback))
        return fallback;
    return {};
}

QFont TerminalFont::font() const
{
    const QString family = chooseFamily(name, &TerminalFont::isInstalled);
    if (family.isEmpty()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setWeight(QFont::Normal);
        return sized(fixed, size);
    }
    return sized(QFont(family), size);
}

qreal TerminalFont::characterWidth() const
{
    if (cellSize)
        return cellSize->width();
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("M"));
}

qreal TerminalFont::lineHeight() const
{
    if (cellSize)
        return cellSize->height();
    QFontMetricsF metrics(font());
    // Whole pixels: ascent 11.2 plus descent 3.1 gives rows of 15.
    return std::ceil(metrics.ascent() + metrics.descent());
}

} // namespace tavren
