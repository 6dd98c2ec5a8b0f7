/*
 * Draws one chat list row by hand from a face fixed at construction. The paint event lays
 * everything out from font metrics: the symbol circle first, then two text lines whose trailing
 * items, the time and the badge, are placed before the text that gets the remaining width. The
 * size hint measures with the same fonts and spacing, so both must change together. Hover events
 * only set a flag and ask for a repaint.
 */
#include "home/ui/ChatRow.h"

#include "home/HomeFaces.h"
#include "home/TimeText.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "platform/ui/NamedColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tavren {

namespace {

constexpr int chatRowPadding = 8;
constexpr int chatRowLineSpacing = 2;

// Shared by the size hint and the paint event, so the height reserved is measured in the weight
// that is drawn.
QFont chatTitleFont(const QFont& base, qint64 unread)
{
    QFont font = homeFont(HomeTextStyle::headline, base);
    font.setWeight(ChatRow::titleWeight(unread));
    return font;
}

} // namespace

ChatRow::ChatRow(home::ChatRowFace face, QWidget* parent)
    : QAbstractButton(parent)
    , face_(std::move(face))
{
    setObjectName(QStringLiteral("chatRow"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row never sets a button text, so without this name assistive tools would have nothing to
    // read out.
    setAccessibleName(face_.symbol + face_.title);
    setAttribute(Qt::WA_Hover);
}

QColor ChatRow::symbolColor(const QString& symbol, const QPalette& palette)
{
    return namedColor(symbol == QLatin1String("#") ? NamedColor::cyan : NamedColor::purple, palette);
}

QFont::Weight ChatRow::titleWeight(qint64 unread)
{
    return unread > 0 ? QFont::Bold : QFont::DemiBold;
}

std::optional<QString> ChatRow::badge(qint64 unread)
{
    return home::badgeText(unread);
}

// Worked out against the clock on each call, so a row left unpainted goes on showing the text of
// its last paint.
std::optional<QString> ChatRow::timeLabel() const
{
    if (!face_.at)
        return std::nullopt;
    return home::timeText(face_.at->toLocalTime(), QDateTime::currentDateTime(), locale());
}

QSize ChatRow::sizeHint() const
{
    const QFontMetrics title(chatTitleFont(font(), face_.unread));
    const QFontMetrics line(homeFont(HomeTextStyle::subheadline, font()));
    const int text = title.height() + chatRowLineSpacing + line.height();
    // The taller of circle and text decides: a text block of 38 gives 38 + 16 = 54, one of 30
    // gives 36 + 16 = 52. The width is only a hint, as the size policy expands.
    return { 320, qMax(symbolSide, text) + 2 * chatRowPadding };
}

void ChatRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChatRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChatRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    // The base class's painting is not called, so this fill is also the only sign of a press or of
    // keyboard focus.
    if (hovered_ || isDown() || hasFocus())
        painter.fillRect(rect(), HomePalette::tile(colours));

    const int left = chatRowPadding + 4;
    const QRect circle(left, (height() - symbolSide) / 2, symbolSide, symbolSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::primary, colours, 0.06));
    painter.drawEllipse(circle);
    QFont symbolFont = homeFont(HomeTextStyle::title3, font());
    symbolFont.setBold(true);
    painter.setFont(symbolFont);
    painter.setPen(symbolColor(face_.symbol, colours));
    painter.drawText(circle, Qt::AlignCenter, face_.symbol);
    if (face_.live) {
        // QRect::right() is one less than the true edge, hence the + 1: the circle spans 12 to 48,
        // so the dot spans 38 to 48 across. The 2-pixel ring is centred on the dot's outline and
        // leaves 8 pixels of green.
        const QRectF dot(
            circle.right() + 1 - liveDotSide, circle.bottom() + 1 - liveDotSide, liveDotSide, liveDotSide);
        painter.setPen(QPen(HomePalette::window(colours), liveRing));
        painter.setBrush(namedColor(NamedColor::green, colours));
        painter.drawEllipse(dot);
    }

    const int textLeft = circle.right() + 1 + spacing;
    const int right = width() - chatRowPadding - 4;
    const QFont titleFont = chatTitleFont(font(), face_.unread);
    const QFont captionFont = homeFont(HomeTextStyle::caption, font());
    const QFont lineFont = homeFont(HomeTextStyle::subheadline, font());
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const QFontMetrics lineMetrics(lineFont);
    const int block = titleMetrics.height() + chatRowLineSpacing + lineMetrics.height();
    const int top = (height() - block) / 2;
    // drawText at a point takes the baseline, not the top, so each line adds its font's ascent.
    // The time and the board share the title's baseline despite their smaller font.
    const int titleBaseline = top + titleMetrics.ascent();
    const int lineBaseline = top + titleMetrics.height() + chatRowLineSpacing + lineMetrics.ascent();
    const QColor secondary = HomePalette::secondary(colours);

    // First line: the time at the trailing end, then the title and the board in what is left.
    int titleRight = right;
    if (const std::optional<QString> time = timeLabel()) {
        const int timeWidth = captionMetrics.horizontalAdvance(*time);
        painter.setFont(captionFont);
        painter.setPen(secondary);
        painter.drawText(QPoint(right - timeWidth, titleBaseline), *time);
        titleRight = right - timeWidth - 8;
    }
    const int boardWidth = face_.board ? qMin(captionMetrics.horizontalAdvance(*face_.board) + 2, 160) : 0;
    // In a 320-wide row right is 308 and textLeft 60. A 40-wide time moves titleRight to 260, and
    // a boardWidth of 82 then leaves the title 260 - 60 - 88 = 112.
    const int titleRoom = titleRight - textLeft - (face_.board ? boardWidth + 6 : 0);
    const int used = drawOneLine(painter, titleFont, HomePalette::primary(colours),
        { textLeft, titleBaseline }, qMax(titleRoom, 40), face_.title);
    if (face_.board) {
        // The board follows the width the title really used, not the room reserved for it, so a
        // short title leaves no gap before it.
        const int boardLeft = textLeft + used + 6;
        drawOneLine(painter, captionFont, secondary, { boardLeft, titleBaseline }, titleRight - boardLeft,
            *face_.board);
    }

    // Second line: the badge at the trailing end, the line before it.
    int lineRight = right;
    if (const std::optional<QString> count = badge(face_.unread)) {
        QFont badgeFont = homeFont(HomeTextStyle::caption2, font());
        badgeFont.setBold(true);
        const QFontMetrics badgeMetrics(badgeFont);
        const int badgeWidth = badgeMetrics.horizontalAdvance(*count) + 12;
        const int badgeHeight = badgeMetrics.height() + 2;
        // Centred on the second line's height rather than on its baseline. The radius of half the
        // height makes the ends round.
        const QRectF capsule(right - badgeWidth,
            lineBaseline - lineMetrics.ascent() + (lineMetrics.height() - badgeHeight) / 2.0, badgeWidth,
            badgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(HomePalette::accent(colours));
        painter.drawRoundedRect(capsule, badgeHeight / 2.0, badgeHeight / 2.0);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, *count);
        lineRight = right - badgeWidth - 8;
    }
    // Without a badge lineRight is still the full right edge; with one, the text stops 8 pixels
    // before the capsule.
    drawOneLine(painter, lineFont, secondary, { textLeft, lineBaseline }, lineRight - textLeft, face_.line);
}

} // namespace tavren
