/*
 * Derives a font for a named style by scaling the base font's size with a factor from a fixed
 * table and setting the weight, leaving the family and other attributes alone.
 */
#include "platform/ui/TextStyle.h"

namespace tavren {

namespace {

struct StyleRow {
    TextStyle style;
    qreal scale; // of the body size
    bool bold;
};

// The desktop's sizes of the named styles, over a 13-point body.
constexpr StyleRow styleTable[] = {
    { TextStyle::body, 1.0, false },
    { TextStyle::headline, 1.0, true },
    { TextStyle::subheadline, 11.0 / 13.0, false },
    { TextStyle::callout, 12.0 / 13.0, false },
    { TextStyle::footnote, 10.0 / 13.0, false },
    { TextStyle::caption, 10.0 / 13.0, false },
    { TextStyle::caption2, 9.5 / 13.0, false },
    { TextStyle::title3, 15.0 / 13.0, false },
    { TextStyle::title2, 17.0 / 13.0, false },
};

} // namespace

QFont textStyleFont(TextStyle style, const QFont& base)
{
    QFont font = base;
    for (const StyleRow& row : styleTable) {
        if (row.style != style)
            continue;
        // A QFont holds its size in points or in pixels, and the unset one reads -1, so the base's
        // own unit is kept. Pixel sizes are whole: footnote over 16 pixels gives 12.3, rounded to
        // 12.
        if (base.pointSizeF() > 0)
            font.setPointSizeF(base.pointSizeF() * row.scale);
        else if (base.pixelSize() > 0)
            font.setPixelSize(qMax(1, qRound(base.pixelSize() * row.scale)));
        font.setBold(row.bold);
    }
    return font;
}

} // namespace tavren
