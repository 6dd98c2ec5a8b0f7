/*
 * Sizes and paints the rows of a thread list with painter calls alone. sizeHint() and paint() both
 * choose by the row's kind: paint() lets the style draw the item's background, then passes a
 * thread to paintThread() and a one-line row to paintLine(). Sizes and painting are computed
 * separately from the same padding, spacing and scaled fonts, so a change to the layout of one
 * needs the same change in the other. Rows are looked up in rows_ by number alone, so the view's
 * row numbers must be those of rows_.
 */
#include "forums/ui/ForumThreadRowDelegate.h"

#include "forums/ForumThreadListRows.h"
#include "forums/ForumsViewModel.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;
using Kind = ForumThreadListRows::Kind;

namespace {

constexpr int sideMargin = 4;
constexpr int symbolSize = 11;

// The font comes by value, so the caller's stays as it was. Boldness is set either way: a bold
// base comes back regular unless bold is asked for. The base needs a size in points, as
// pointSizeF() is -1 for a font sized in pixels; 10 points at 0.85 give 8.5.
QFont rowFontScaled(QFont font, qreal factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QFont rowCaptionFont(const QFont& base)
{
    return rowFontScaled(base, 0.85);
}
QFont rowPreviewFont(const QFont& base)
{
    return rowFontScaled(base, 0.95);
}

QColor rowSecondaryColour(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

// At most `lines` lines of `text` wrapped at `width`, the last one cut with an ellipsis when more follows.
// Only the lines drawn are laid out, whatever the length of the text.
void drawPreviewLines(QPainter* painter, const QString& text, const QFont& font, QRect box, int lines)
{
    // The text is first cut to about twice what fits by average character width, plus 8. A box 300
    // wide with an average of 6 holds 50 a line, so two lines keep 208 characters. The qMax calls
    // keep the divisor and the line's count at 1 or more.
    const QFontMetrics metrics(font);
    // A preview longer than its lines can hold is never laid out whole.
    const QString head
        = text.left(qsizetype(lines) * qMax(1, box.width() / qMax(1, metrics.averageCharWidth())) * 2 + 8);
    // The layout only finds where lines break. The painter draws the text with its own current
    // font, so the caller must have set that to `font` beforehand.
    QTextLayout layout(head, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = box.top();
    for (int line = 0; line < lines; ++line) {
        // Invalid once the head is used up, so a short text draws fewer lines.
        QTextLine next = layout.createLine();
        if (!next.isValid())
            break;
        next.setLineWidth(box.width());
        const bool last = line == lines - 1;
        const int from = next.textStart();
        // Compared with the whole text and not the head, so text lost in the first cut counts as
        // more to follow. The rest of the head, not just this line's share, goes to elidedText(),
        // which needs the surplus to see that something must be cut; simplified() folds line
        // breaks into spaces to keep it on one line.
        if (last && from + next.textLength() < text.size()) {
            const QString rest = text.mid(from, head.size() - from).simplified();
            painter->drawText(QRect(box.left(), y, box.width(), metrics.height()),
                Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(rest, Qt::ElideRight, box.width()));
            break;
        }
        painter->drawText(QRect(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
            head.mid(from, next.textLength()).trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

} // namespace

ForumThreadRowDelegate::ForumThreadRowDelegate(const ForumThreadListRows& rows, QObject* parent)
    : QStyledItemDelegate(parent)
    , rows_(rows)
{
}

QSize ForumThreadRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFont& base = option.font;
    const Kind kind = rows_.kind(index.row());
    int height = 0;
    switch (kind) {
    case Kind::Thread: {
        const ForumMessage* thread = rows_.message(index.row());
        QFont subject = base;
        subject.setBold(true);
        // Measured in bold, one of the two weights paintThread() uses, so reading a thread does
        // not change its row's height.
        height = 2 * padding + QFontMetrics(subject).height() + spacing
            + QFontMetrics(rowCaptionFont(base)).height();
        // Room for two lines is kept even when the preview fills one, so the height does not
        // depend on the row's width.
        if (thread && thread->preview && !thread->preview->isEmpty())
            height += spacing + 2 * QFontMetrics(rowPreviewFont(base)).lineSpacing();
        break;
    }
    case Kind::Note:
    case Kind::LockedNote:
        height = 2 * padding + QFontMetrics(rowCaptionFont(base)).height() + 4;
        break;
    case Kind::SearchHeader:
        height = 2 * padding + QFontMetrics(rowFontScaled(base, 0.9, true)).height() + 4;
        break;
    case Kind::LoadOlder:
        // Nothing is painted for this kind; the height makes room for the button over the row,
        // with the style's button margin above and below one line of text.
        height = 2 * padding + QApplication::style()->pixelMetric(QStyle::PM_ButtonMargin) * 2
            + QFontMetrics(base).height() + 8;
        break;
    case Kind::NoThreads:
    case Kind::NoMatches:
        height = 2 * padding + QFontMetrics(base).height() + 4;
        break;
    }
    // The width is a fixed figure that no height here depends on; painting fits its text to the
    // rectangle the view gives.
    return { 100, height };
}

void ForumThreadRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Cleared after initStyleOption(), which fills both from the model; otherwise the style would
    // draw the row's text and icon under the ones painted below.
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    // The helpers change font, pen, brush and antialiasing, and the view goes on to use the same
    // painter for other rows.
    painter->save();
    if (rows_.kind(index.row()) == Kind::Thread)
        paintThread(painter, option, index.row());
    else if (rows_.kind(index.row()) != Kind::LoadOlder) // the button stands over its row
        paintLine(painter, option, index.row());
    painter->restore();
}

void ForumThreadRowDelegate::paintLine(QPainter* painter, const QStyleOptionViewItem& option, int row) const
{
    const Kind kind = rows_.kind(row);
    const QString text = rows_.data(rows_.index(row), Qt::DisplayRole).toString();
    const QColor secondary = rowSecondaryColour(option.palette);
    QRect box = option.rect.adjusted(sideMargin, padding, -sideMargin, -padding);
    QFont font = option.font;
    QColor colour = secondary;
    if (kind == Kind::Note || kind == Kind::LockedNote)
        font = rowCaptionFont(font);
    // The factor and weight are written out in sizeHint() as well and must match there.
    if (kind == Kind::SearchHeader) {
        font = rowFontScaled(font, 0.9, true);
        colour = option.palette.color(QPalette::Text);
    }
    if (kind == Kind::LockedNote) {
        const QPixmap lock
            = symbolPixmap(u"lock"_s, symbolSize, secondary, painter->device()->devicePixelRatioF());
        painter->drawPixmap(box.left(), box.center().y() - symbolSize / 2, lock);
        // The text box shrinks by the symbol and its gap before the text is elided: a left edge of
        // 4 becomes 4 + 11 + 4 = 19.
        box.setLeft(box.left() + symbolSize + 4);
    }
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

void ForumThreadRowDelegate::paintThread(QPainter* painter, const QStyleOptionViewItem& option, int row) const
{
    const ForumMessage* thread = rows_.message(row);
    // Without a message only the background already drawn remains.
    if (!thread)
        return;
    const ForumThreadRowFace face = ForumsViewModel::rowFace(*thread);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor secondary
        = selected ? option.palette.color(QPalette::HighlightedText) : rowSecondaryColour(option.palette);
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Highlight is the usual background of a selected row and would not show up on it, so the
    // accent gives way to the text colour there.
    const QColor accent = selected ? text : option.palette.color(QPalette::Highlight);
    const QRect box = option.rect.adjusted(sideMargin, padding, -sideMargin, -padding);

    // The subject line.
    QFont subject = option.font;
    subject.setWeight(face.showsUnread ? QFont::Bold : QFont::Medium);
    const QFontMetrics subjectMetrics(subject);
    const QRect first(box.left(), box.top(), box.width(), subjectMetrics.height());
    // `left` and `right` close in on the free part of the line as items are drawn at its ends, so
    // the subject comes last and is elided to what remains. From 4 and 295, the dot moves left to
    // 18, a count 12 wide moves right to 277, and the subject gets 259 pixels.
    int left = first.left();
    int right = first.right();
    if (face.showsUnread) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
        painter->drawEllipse(QRectF(left, first.center().y() - 3.5, 8, 8));
        left += 8 + 6;
        const QFont count = rowFontScaled(option.font, 0.8, true);
        const int width = QFontMetrics(count).horizontalAdvance(face.unreadText);
        painter->setFont(count);
        painter->setPen(accent);
        // QRect counts its right edge as inside, so a width of one more, starting at right -
        // width, ends exactly on `right`.
        painter->drawText(QRect(right - width, first.top(), width + 1, first.height()),
            Qt::AlignRight | Qt::AlignVCenter, face.unreadText);
        right -= width + 6;
    }
    painter->setFont(subject);
    painter->setPen(text);
    painter->drawText(QRect(left, first.top(), right - left, first.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subjectMetrics.elidedText(face.subject, Qt::ElideRight, right - left));

    // Who and when, and the replies.
    const QFont caption = rowCaptionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    // bottom() is the last pixel inside the line, hence the + 1: a subject 16 high from 10 ends at
    // 25, and this line starts at 26 plus the spacing, as sizeHint() adds it up.
    const QRect second(box.left(), first.bottom() + 1 + spacing, box.width(), captionMetrics.height());
    left = second.left();
    right = second.right();
    painter->setFont(caption);
    const int symbolTop = second.center().y() - symbolSize / 2;
    // Tests whether there is a count, not its value, so a count of 0 is drawn too. The bubble goes
    // to the far right and the number to its left.
    if (face.replyCount) {
        const QPixmap bubble
            = symbolPixmap(u"bubble.left"_s, symbolSize, secondary, painter->device()->devicePixelRatioF());
        painter->drawPixmap(right - symbolSize, symbolTop, bubble);
        right -= symbolSize + 6;
        const QString count = QString::number(*face.replyCount);
        const int width = captionMetrics.horizontalAdvance(count);
        painter->setPen(secondary);
        painter->drawText(QRect(right - width, second.top(), width + 1, second.height()),
            Qt::AlignRight | Qt::AlignVCenter, count);
        right -= width + 6;
    }
    if (face.showsReplyArrow) {
        painter->drawPixmap(left, symbolTop,
            symbolPixmap(
                u"arrowshape.turn.up.left"_s, symbolSize, secondary, painter->device()->devicePixelRatioF()));
        left += symbolSize + 6;
    }
    const QString time = ForumsViewModel::timeText(face.time);
    // The time's width is set aside before the name's, so a long name is shortened and the time
    // stays whole. With 200 pixels free and a time 50 wide, the name gets at most 144, and 6 of
    // gap leave the time its 50. In a very narrow row the name's width stops at 0 instead of
    // turning negative.
    const int timeWidth = captionMetrics.horizontalAdvance(time);
    // One pixel over the name's own advance: eliding to exactly that width cuts names whose glyphs add up to
    // a fraction more ("carol" became "ca…").
    const int whoWidth
        = qMin(captionMetrics.horizontalAdvance(face.who) + 1, qMax(0, right - left - timeWidth - 6));
    painter->setPen(face.whoIsAccent ? accent : secondary);
    painter->drawText(QRect(left, second.top(), whoWidth, second.height()), Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(face.who, Qt::ElideRight, whoWidth));
    left += whoWidth + 6;
    painter->setPen(secondary);
    painter->drawText(QRect(left, second.top(), qMax(0, right - left), second.height()),
        Qt::AlignLeft | Qt::AlignVCenter, time);

    if (face.preview) {
        const QFont preview = rowPreviewFont(option.font);
        const QRect third(
            box.left(), second.bottom() + 1 + spacing, box.width(), 2 * QFontMetrics(preview).lineSpacing());
        painter->setFont(preview);
        painter->setPen(secondary);
        // The line count must stay equal to the 2 in sizeHint(); a third line would run past the
        // height reserved for the row.
        drawPreviewLines(painter, *face.preview, preview, third, 2);
    }
}

} // namespace tavren
