/*
 * Draws each message of a thread as a card, tells the list how tall its row is, and turns clicks
 * and hovers into signals and tooltips. One function computes the card's rectangles for painting,
 * clicks and tips, so what is drawn is also what responds. Heights start as estimates from the raw
 * text and become exact once measure() has laid the body out; both are kept per message, width,
 * depth and blocked state. Rendered bodies come from a shared cache. Rows with live widgets get
 * their card painted here, but not their buttons or body text.
 */
#include "forums/ui/ForumMessageCardDelegate.h"

#include "forums/ForumShownBody.h"
#include "forums/ForumTextHelpers.h"
#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ThreadItemModel.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Left free above and below the card inside its row, so the cards of two touching rows stand 10 px
// apart.
constexpr int outerPadding = 5;
constexpr int cornerRadius = 8;
constexpr int panelPadding = 8;
constexpr int panelRadius = 6;
const QColor panelColour(13, 13, 13); // 0.05 of full

// `over` with `tint` laid over it at `alpha`, opaque.
QColor mixed(const QColor& over, const QColor& tint, qreal alpha)
{
    // Each channel moves from the lower colour towards the upper by alpha: 255 under a tint of 128
    // at 0.06 gives 255 - 7.62, rounded to 247.
    const auto channel
        = [alpha](int below, int above) { return int(std::lround(below + (above - below) * alpha)); };
    return QColor(channel(over.red(), tint.red()), channel(over.green(), tint.green()),
        channel(over.blue(), tint.blue()));
}

enum class RoundedEnds { top, both };

// The corner squares of `area` whose corners are rounded, each with the corner of the shape it belongs to:
// a small rounded square drawn inside the corner's clip gives the very pixels of the whole shape there.
template <typename Draw>
void eachRoundedCorner(QPainter& painter, const QRect& area, int radius, RoundedEnds ends, Draw draw)
{
    // Two radii and 2 px of straight edge: at radius 8 the square is 18 px wide, so its other
    // three corners stay outside the 8-px clip.
    const int side = 2 * radius + 2;
    // The order matters: the top pair comes first, so a count of 2 leaves the bottom square, and
    // even indexes lie on the left. The position sums below and outlineRounded's choice of colour
    // rely on it.
    const QRect corners[] = { QRect(area.left(), area.top(), radius, radius),
        QRect(area.right() - radius + 1, area.top(), radius, radius),
        QRect(area.left(), area.bottom() - radius + 1, radius, radius),
        QRect(area.right() - radius + 1, area.bottom() - radius + 1, radius, radius) };
    const int count = ends == RoundedEnds::both ? 4 : 2;
    for (int i = 0; i < count; ++i) {
        const QRect& corner = corners[i];
        // The shape's edge runs through pixel centres, so a 1-px stroke fills exactly the edge
        // pixels. With left 10 and right 109 at radius 8, x is 10.5 or 91.5, and the latter square
        // ends at 109.5.
        const qreal x = i % 2 == 0 ? area.left() + 0.5 : area.right() + 0.5 - side;
        const qreal y = i < 2 ? area.top() + 0.5 : area.bottom() + 0.5 - side;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(x, y, side, side), radius, radius);
        painter.save();
        painter.setClipRect(corner);
        draw(shape, i);
        painter.restore();
    }
}

// A rounded rectangle in an opaque colour: the straight parts plain fills, only the corners antialiased.
void fillRounded(QPainter& painter, const QRect& area, int radius, const QColor& colour, RoundedEnds ends)
{
    // With only the top rounded, the full-width fill runs down to the last row and so covers the
    // square bottom corners. With both, a 100 by 40 area at radius 8 is filled in rows 8 to 31,
    // then in columns 8 to 91, which leaves the four 8-px corners to the antialiased shapes.
    const int bottom = ends == RoundedEnds::both ? radius : 0;
    painter.fillRect(area.adjusted(0, radius, 0, -bottom), colour);
    painter.fillRect(area.adjusted(radius, 0, -radius, 0), colour);
    eachRoundedCorner(painter, area, radius, ends,
        [&](const QPainterPath& shape, int) { painter.fillPath(shape, colour); });
}

// The 1-px edge of a rounded rectangle, in `upper` down to the row `split` and in `lower` below it.
void outlineRounded(
    QPainter& painter, const QRect& area, int radius, int split, const QColor& upper, const QColor& lower)
{
    // First and last row of the straight sides; the corner squares begin directly beyond them, so
    // no pixel is drawn by both.
    const int top = area.top() + radius;
    const int bottom = area.bottom() - radius;
    for (int x : { area.left(), area.right() }) {
        painter.fillRect(QRect(QPoint(x, top), QPoint(x, std::min(split, bottom))), upper);
        painter.fillRect(QRect(QPoint(x, std::max(split + 1, top)), QPoint(x, bottom)), lower);
    }
    painter.fillRect(
        QRect(QPoint(area.left() + radius, area.top()), QPoint(area.right() - radius, area.top())), upper);
    painter.fillRect(
        QRect(QPoint(area.left() + radius, area.bottom()), QPoint(area.right() - radius, area.bottom())),
        lower);
    eachRoundedCorner(painter, area, radius, RoundedEnds::both, [&](const QPainterPath& shape, int corner) {
        painter.strokePath(shape, QPen(corner < 2 ? upper : lower, 1));
    });
}

QColor secondaryOf(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

// Setting a document's width lays all of it out again, even at the width it has.
void layOutAt(QTextDocument& document, qreal width)
{
    if (document.textWidth() != width)
        document.setTextWidth(width);
}

void drawCardBodyText(QPainter& painter, const ForumBodyLayout& body, const QRect& area, const QColor& text)
{
    // Rows with the same text, font and colour share this document, and another row may have left
    // it at its own width; the width is therefore checked before each draw. A width of -1 sets no
    // limit, so art keeps its long lines and the clip below cuts them.
    QTextDocument* document = body.document.get();
    layOutAt(*document, body.isArt ? -1 : area.width());
    painter.save();
    painter.translate(area.topLeft());
    // Set after the translation, so the clip is in the document's coordinates and starts at 0, 0.
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, text);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

QString bodyTextOf(const ForumMessage& message)
{
    // A blocked message counts as having no text, so its body enters neither the stored heights
    // nor the estimate.
    return message.isBlocked ? QString() : message.body.value_or(QString());
}

} // namespace

// Both models are held by reference and must outlive the delegate.
ForumMessageCardDelegate::ForumMessageCardDelegate(
    ForumsViewModel& model, ThreadItemModel& rows, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , rows_(rows)
{
}

QString ForumMessageCardDelegate::dateText(const QDateTime& date)
{
    return ForumTextHelpers::mediumDateTime(date);
}

// Only an age that counts units takes "ago"; any other wording stands as it is.
QString ForumMessageCardDelegate::dateTip(const QDateTime& date, const QDateTime& now)
{
    const QString age = ForumTextHelpers::relativeAge(date, now);
    return ForumTextHelpers::isCountedAge(age) ? age + u" ago"_s : age;
}

int ForumMessageCardDelegate::headerHeight(const QStyleOptionViewItem& option) const
{
    // The 4 px are the 2 px above and below the buttons that geometry() places; a font taller than
    // the buttons makes the header grow instead.
    return std::max(buttonHeight, QFontMetrics(option.font).height()) + 4;
}

// Null for a blocked message. Otherwise the pointer leads into a cache that may drop old entries
// when it takes a new one, so use it before asking for another body.
const ForumBodyLayout* ForumMessageCardDelegate::bodyLayout(
    const QModelIndex& index, const QStyleOptionViewItem& option) const
{
    const ForumMessage& message = rows_.row(index.row()).message;
    if (message.isBlocked)
        return nullptr;
    return &bodies_.body(bodyTextOf(message), option.font, option.palette.color(QPalette::Text));
}

// The gaps here must agree with the sums in exactHeight, estimatedHeight and textWidth. A gap
// changed in one place alone makes the text wrap at another width than was measured, or cuts off
// its last line.
ForumMessageCardDelegate::Geometry ForumMessageCardDelegate::geometry(
    const QModelIndex& index, const QStyleOptionViewItem& option) const
{
    const QRect& row = option.rect;
    Geometry parts;
    const int depth = rows_.row(index.row()).depth;
    // Deeper replies stay at the last indent level, so a long chain of answers cannot squeeze its
    // cards any further.
    parts.guideLines = std::min(depth, maxIndentLevels);
    parts.indent = parts.guideLines * indentStep;
    const int left = row.left() + listPadding + parts.indent;
    // At least 80 px, even when the row is narrower; the card then runs past the row's right edge.
    const int width = std::max(80, row.width() - 2 * listPadding - parts.indent);
    parts.card = QRect(left, row.top() + outerPadding, width, row.height() - 2 * outerPadding);
    const int header = headerHeight(option);
    parts.header = QRect(parts.card.left(), parts.card.top(), width, header);
    parts.menu
        = QRect(parts.header.right() - 4 - buttonWidth, parts.header.top() + 2, buttonWidth, buttonHeight);
    parts.reply = parts.menu.translated(-buttonWidth, 0);
    // The body starts 8 px below the header and has 12 px free on its left, right and lower sides.
    parts.body = QRect(parts.card.left() + 12, parts.header.bottom() + 1 + 8, width - 24,
        parts.card.bottom() - parts.header.bottom() - 8 - 12);
    return parts;
}

// Uses 600 px while the option has no width, so that a height can be given before the view has a
// size.
int ForumMessageCardDelegate::rowWidth(const QStyleOptionViewItem& option)
{
    // The list hands every row its full width, asked for its height or painted.
    return option.rect.width() > 0 ? option.rect.width() : 600;
}

// Finds or creates the stored heights of a row and clears them when its text has changed. A value
// of -1 means not yet worked out.
ForumMessageCardDelegate::Height& ForumMessageCardDelegate::heightOf(
    const QModelIndex& index, int width) const
{
    const ThreadItemModel::Row& row = rows_.row(index.row());
    Height& height = heights_[HeightKey { row.message.id, width, row.depth, row.message.isBlocked }];
    // Copies of a QString share their data, so an unchanged body usually has the same address and
    // needs no comparison of its characters. The entry keeps its own share of that data, so the
    // address cannot be reused for another text meanwhile.
    const QString body = bodyTextOf(row.message);
    // The list asks for every row on each layout: the text measured is nearly always the very same string.
    const bool same = height.body.size() == body.size()
        && (height.body.constData() == body.constData() || height.body == body);
    if (!same)
        height = Height { body, -1, -1 };
    return height;
}

int ForumMessageCardDelegate::textWidth(const QModelIndex& index, int width) const
{
    const int depth = std::min(rows_.row(index.row()).depth, maxIndentLevels);
    // The same width as parts.body in geometry(), worked out without a row rectangle: the card's
    // width less 12 px on each side, so never under 56.
    return std::max(80, width - 2 * listPadding - depth * indentStep) - 24;
}

int ForumMessageCardDelegate::exactHeight(
    const QModelIndex& index, const QStyleOptionViewItem& option, int width) const
{
    // One line of text, which is what a blocked message keeps for its notice.
    int bodyHeight = QFontMetrics(option.font).height();
    if (const ForumBodyLayout* body = bodyLayout(index, option)) {
        // The panel's padding narrows the text as textRect() does when painting: 576 px of body
        // leave 560 for the text.
        const int text = textWidth(index, width) - (body->onPanel ? 2 * panelPadding : 0);
        QTextDocument* document = body->document.get();
        layOutAt(*document, body->isArt ? -1 : text);
        // Rounded up, since a fraction dropped here would clip the last line.
        bodyHeight = int(std::ceil(document->size().height()));
        if (body->onPanel)
            bodyHeight += 2 * panelPadding;
    }
    // Card margins, header, rule and gap, body, lower gap: with a 30-px header and a 139-px body,
    // 10 + 30 + 9 + 139 + 12 = 200.
    return 2 * outerPadding + headerHeight(option) + 1 + 8 + bodyHeight + 12;
}

// A row not yet on screen is measured from its text alone, so that opening a long thread renders only the
// rows that are shown; the painted row corrects its height.
int ForumMessageCardDelegate::estimatedHeight(
    const QModelIndex& index, const QStyleOptionViewItem& option, int width) const
{
    const ForumMessage& message = rows_.row(index.row()).message;
    const QString whole = bodyTextOf(message);
    // Only the part a cut post shows is measured.
    const QStringView body = QStringView(whole).first(std::min(whole.size(), ForumShownBody::limit));
    const QFontMetrics metrics(option.font);
    // Both lower bounds keep the divisions valid, for a font that reports no average width and for
    // a text area narrower than one character.
    const int perLine = std::max(1, textWidth(index, width) / std::max(1, metrics.averageCharWidth()));
    int lines = 0;
    qsizetype lineLength = 0;
    for (QChar c : body) {
        if (c == u'\n') {
            // A line takes one row and one more for each full width: at 70 characters per row, 150
            // characters count as 3 rows and an empty line as 1. Exactly 70 count as 2, so the
            // guess errs on the tall side there.
            lines += 1 + int(lineLength / perLine);
            lineLength = 0;
        } else {
            ++lineLength;
        }
    }
    // The last line has no line feed to close it; an empty body also gets its one row here.
    lines += 1 + int(lineLength / perLine);
    // An escape character stands in for the panel test, which would need the body rendered. The
    // codes themselves were counted as characters, which can make the estimate taller.
    const int panel = body.contains(u'\x1b') ? 2 * panelPadding : 0;
    return 2 * outerPadding + headerHeight(option) + 1 + 8 + lines * metrics.lineSpacing() + panel + 12;
}

// Never renders a body: it gives the exact height once measure() has stored one, and the estimate
// until then.
QSize ForumMessageCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = rowWidth(option);
    Height& height = heightOf(index, width);
    if (height.exact >= 0)
        return { width, height.exact };
    if (height.estimate < 0)
        height.estimate = estimatedHeight(index, option, width);
    return { width, height.estimate };
}

// Lays the body out on the first call for a given text and width and answers from the stored
// height afterwards. measuredNow, when given, tells the caller whether this call did the work, and
// so whether the row's height may have changed.
int ForumMessageCardDelegate::measure(
    const QModelIndex& index, const QStyleOptionViewItem& option, bool* measuredNow) const
{
    const int width = rowWidth(option);
    Height& height = heightOf(index, width);
    const bool measuring = height.exact < 0;
    // exactHeight does not touch heights_, so the reference held here stays undisturbed while it
    // runs.
    if (measuring)
        height.exact = exactHeight(index, option, width);
    if (measuredNow)
        *measuredNow = measuring;
    return height.exact;
}

QRect ForumMessageCardDelegate::textRect(const Geometry& parts, bool onPanel)
{
    return onPanel ? parts.body.adjusted(panelPadding, panelPadding, -panelPadding, -panelPadding)
                   : parts.body;
}

void ForumMessageCardDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The callback is optional; without one every row is painted in full.
    const bool live = liveWidgets && liveWidgets(index);
    const ThreadItemModel::Row& row = rows_.row(index.row());
    const ForumMessage& message = row.message;
    const Geometry parts = geometry(index, option);
    const QColor secondary = secondaryOf(option.palette);
    const QColor accent = option.palette.color(QPalette::Highlight);
    const QColor primary = option.palette.color(QPalette::Text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Every shape is drawn in an opaque colour, its tint mixed over the list's background beforehand: the
    // raster engine hands a blended shape of 96 lines or more to its thread pool, and a card is tall.
    const QColor background = option.palette.color(QPalette::Window);
    // The tints are mixed in the order the layers lie: card over background, header over card,
    // then the rule and outline over whichever of the two they touch.
    const QColor cardColour = mixed(background, secondary, 0.06);
    const QColor headerColour
        = message.isOwn ? mixed(cardColour, accent, 0.16) : mixed(cardColour, secondary, 0.14);

    // Guide lines span the whole row, so that those of consecutive rows join.
    const QColor guideColour = mixed(background, secondary, 0.3);
    for (int i = 0; i < parts.guideLines; ++i)
        painter->fillRect(QRect(option.rect.left() + listPadding + i * indentStep, option.rect.top(), 1,
                              option.rect.height()),
            guideColour);

    // The header covers the card's top, and the outline comes last because both fills reach the
    // card's edge. The rule takes the header's lowest row, where the outline also changes its
    // colour.
    fillRounded(*painter, parts.card, cornerRadius, cardColour, RoundedEnds::both);
    fillRounded(*painter, parts.header, cornerRadius, headerColour, RoundedEnds::top);
    painter->fillRect(QRect(parts.header.left(), parts.header.bottom(), parts.header.width(), 1),
        mixed(headerColour, secondary, 0.25));
    outlineRounded(*painter, parts.card, cornerRadius, parts.header.bottom(),
        mixed(headerColour, secondary, 0.3), mixed(cardColour, secondary, 0.3));

    // Header: author, origin, date, "New", the message it answers; then the buttons.
    int x = parts.header.left() + 12;
    const int centre = parts.header.center().y();
    // Draws one piece of the header at x and moves x past it, so the order of the calls is the
    // order on screen. Text is elided before the reply button, and once no room is left the
    // remaining pieces are dropped.
    const auto drawText = [&](const QString& text, const QFont& font, const QColor& colour) {
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetrics metrics(font);
        const int available = parts.reply.left() - 4 - x;
        if (available <= 0)
            return;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, available);
        // The baseline lies about half the ascent below the centre: an ascent of 14 puts it 6 px
        // lower. The larger name and the smaller captions are thus each centred on the header.
        painter->drawText(QPoint(x, centre + metrics.ascent() / 2 - 1), shown);
        x += metrics.horizontalAdvance(shown) + 6;
    };
    QFont author = option.font;
    author.setWeight(QFont::DemiBold);
    const QFont caption = captionFont(option.font);
    drawText(message.authorName, author, message.isOwn ? accent : primary);
    if (message.authorOrigin)
        drawText(u"@"_s + *message.authorOrigin, caption, secondary);
    drawText(dateText(message.date), caption, secondary);
    if (message.isUnread) {
        QFont bold = caption;
        bold.setWeight(QFont::DemiBold);
        drawText(u"New"_s, bold, accent);
    }
    // A message at depth 0 answers nothing; for a reply the model may still know no author, and
    // the piece is then left out.
    if (row.depth > 0)
        if (const std::optional<QString> parent = model_.parentAuthor(message))
            drawText(u"\u21A9 "_s + *parent, caption, secondary);
    if (!live) {
        // Left out for live rows, whose widgets show the buttons themselves.
        const QIcon replyIcon = symbolIcon(u"arrowshape.turn.up.left"_s, secondary);
        replyIcon.paint(painter, parts.reply.adjusted(9, 6, -9, -6), Qt::AlignCenter,
            model_.postingAllowed() ? QIcon::Normal : QIcon::Disabled);
        symbolIcon(u"ellipsis"_s, secondary).paint(painter, parts.menu.adjusted(9, 6, -9, -6));
    }

    // Body.
    if (message.isBlocked) {
        QFont italic = option.font;
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(secondary);
        painter->drawText(parts.body, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(blockedText));
    } else if (const ForumBodyLayout* body = bodyLayout(index, option)) {
        // Painted for live rows too, since the body view placed over it is see-through.
        if (body->onPanel)
            fillRounded(*painter, parts.body, panelRadius, panelColour, RoundedEnds::both);
        if (!live)
            drawCardBodyText(*painter, *body, textRect(parts, body->onPanel), primary);
    }
    painter->restore();
}

bool ForumMessageCardDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A row with live widgets answers through them.
    if (event->type() != QEvent::MouseButtonRelease || (liveWidgets && liveWidgets(index)))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The cast is valid because every event other than a button release has returned above.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // Worked out anew from the option's rectangle, so the areas match the painted card without
    // being stored.
    const Geometry parts = geometry(index, option);
    const QPoint at = mouse->position().toPoint();
    if (parts.reply.contains(at)) {
        emit replyRequested(index);
        return true;
    }
    if (parts.menu.contains(at)) {
        // Screen coordinates, so the receiver can open a menu there without knowing the view.
        emit menuRequested(index, mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

bool ForumMessageCardDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const Geometry parts = geometry(index, option);
    const ForumMessage& message = rows_.row(index.row()).message;
    QString tip;
    // The reply button lies inside the header, so it is tested first; the other way round its tip
    // would never show. The menu button has no tip of its own and shows the date's.
    if (parts.reply.contains(event->pos()))
        tip = u"Reply to this message"_s;
    else if (parts.header.contains(event->pos()))
        tip = dateTip(message.date, model_.session().scheduler().now());
    // Outside the header the base class decides, which shows a tip only if the model supplies one.
    if (tip.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace tavren
