/*
 * Measures and paints one line of the chat list, and records where its parts lie, all through the
 * same code, so that the three agree. layOut looks at the kind of entry, stacks the day separator
 * and unread divider above a message, and hands the message to the classic, bubble or system
 * shape. The classic and bubble shapes share messageParts for the body or attachment, the link
 * previews and the reactions. Without a painter nothing is drawn, and without hits nothing is
 * recorded, but the heights come out the same. The painter works on the list view's private state
 * and its caches, and takes palette, sizes and font when it is made, so a change to those needs a
 * new painter.
 */
#include "chat/ui/ChatRowPainter.h"

#include "boardsession/ui/ChatRichTextDocument.h"
#include "chat/ChatDayLabel.h"
#include "chat/ChatReactions.h"
#include "chat/ChatSession.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/ChatCardFrame.h"
#include "chat/ui/ChatEmojiFont.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/LinkPreviewCardView.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int separatorPadding = 8;
constexpr int dividerPadding = 6;
constexpr int classicSpacing = 2;
// Larger than the list's horizontal padding of 12, so the hover highlight runs 4 pixels past the
// row's edges on both sides and leaves no gap there.
constexpr int hoverReach = 16;

QFont withWeight(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// Rounded up so that the next part never overlaps a fraction of the last line: 40.2 becomes 41.
int ceilHeight(const QTextDocument& document)
{
    return int(std::ceil(document.size().height()));
}

// The document's lines at `width`, laid out again only when the width changed: documents are shared by
// every row that shows the same body.
void fitWidth(QTextDocument& document, int width)
{
    if (document.textWidth() != width)
        document.setTextWidth(width);
}

} // namespace

// rowFont() reads the view, so view_ has to be set before rowFont_ is. The text size is not part
// of that font; sized() puts it on a copy.
ChatRowPainter::ChatRowPainter(ChatMessageListView& view)
    : view_(view)
    , sizes_(ChatRowSizes::forTextSize(view.fontSize_))
    , palette_(view.palette())
    , rowFont_(rowFont())
{
}

// Collects what a message's look depends on besides the message itself. Without a session the user
// fields keep their defaults. Users and avatars are handed over by address, so they are the
// session's own and not copies.
ChatRowContent ChatRowPainter::content(const ClientChatMessage& message) const
{
    ChatRowContext context;
    if (view_.session_) {
        context.me = view_.session_->username();
        context.viewingDMUser = view_.session_->viewingDMUser();
        context.users = &view_.session_->chatUsers();
        context.avatars = &view_.session_->avatars();
    }
    context.classicLayout = view_.classic_;
    context.myAvatar = view_.myAvatar_;
    return ChatRowContent::of(message, context);
}

// Returns the whole height of the line, including what stands above the message. The origin is the
// line's top left corner, before padding. A message entry needs a live session, since it holds
// only an index into the session's messages.
int ChatRowPainter::layOut(int row, int width, QPainter* painter, QPoint origin, ChatRowHits* hits) const
{
    const ChatListEntry entry = view_.model_.entry(row);
    if (entry.kind == ChatListEntry::Kind::bottomMarker)
        return 1;
    if (entry.kind == ChatListEntry::Kind::pagingRow) {
        if (hits)
            hits->pagingRow = true;
        return pagingRow(width, painter, origin, hits);
    }
    const ClientChatMessage& message = view_.session_->chatMessages().at(entry.messageIndex);
    const int padding = ChatMessageListView::horizontalPadding;
    // The floor of 40 keeps the later width sums usable in a very narrow view: a width of 50 would
    // leave 26 after the padding, and 40 is used.
    const int inner = std::max(width - 2 * padding, 40);
    const int left = origin.x() + padding;
    int y = origin.y();
    const int spacing = view_.classic_ ? classicSpacing : 0;
    // The separator comes before the divider, and each moves y down, so the message starts below
    // whichever of them are present.
    if (entry.above.daySeparator)
        y += separator(painter, left, y, inner, chatDaySeparatorLabel(message.timestamp),
                 entry.above.separatorShowsNew)
            + spacing;
    if (entry.above.unreadDivider)
        y += divider(painter, left, y, inner) + spacing;
    const ChatRowContent shown = content(message);
    if (hits)
        hits->messageId = message.id;
    int height = 0;
    switch (shown.shape) {
    case ChatRowContent::Shape::classic:
        height = classicRow(painter, left, y, inner, message, shown, hits);
        break;
    case ChatRowContent::Shape::bubble:
        height = bubbleRow(painter, left, y, inner, message, shown, entry.above.grouped, hits);
        break;
    case ChatRowContent::Shape::systemLine:
        height = systemLine(painter, left, y, inner, message, shown);
        break;
    }
    // y has already moved past the separator and the divider, so the recorded row covers the
    // message alone and a point on a separator lies outside it.
    if (hits)
        hits->row = QRect(origin.x(), y, width, height);
    // In the classic layout a separator of 30, its spacing of 2, a message of 40 and the closing
    // spacing of 2 give 74.
    return y + height - origin.y() + spacing;
}

// The height comes from the font alone, whether history is loading or not, so the lines below do
// not move when loading starts or ends.
int ChatRowPainter::pagingRow(int width, QPainter* painter, QPoint origin, ChatRowHits* hits) const
{
    const QFont caption = sized(view_.fontSize_ - 1);
    const QFontMetrics metrics(caption);
    const int height = metrics.height() + 2 * dividerPadding;
    if (hits) {
        // The button's own place, where the keyboard's focus mark goes.
        const int button = std::min(metrics.horizontalAdvance(u"Load Earlier Messages"_s) + 24, width);
        // Centred as the text is: in a width of 400, a button of 160 starts 120 pixels in.
        hits->row = QRect(origin.x() + (width - button) / 2, origin.y(), button, height);
    }
    // While older history loads, the list lays a turning indicator over the row instead of the text.
    const bool loading = view_.session_ && view_.session_->isLoadingHistory();
    if (painter && !loading) {
        painter->setFont(caption);
        painter->setPen(namedColor(NamedColor::accent, palette_));
        painter->drawText(QRect(origin, QSize(width, height)), Qt::AlignCenter, u"Load Earlier Messages"_s);
    }
    return height;
}

// Draws the label in the middle with a thin rule on either side, in red and followed by a badge
// when new messages start on that day. The height needs only the font, so measuring returns before
// the rest is worked out.
int ChatRowPainter::separator(
    QPainter* painter, int left, int y, int width, const QString& label, bool showsNew) const
{
    QFont caption = sized(view_.fontSize_ - 1);
    caption.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(caption);
    const int height = metrics.height() + 2 * separatorPadding;
    if (!painter)
        return height;
    const QColor line
        = showsNew ? namedColor(NamedColor::red, palette_) : namedColor(NamedColor::secondary, palette_, 0.4);
    // The badge and its gap of 8 count as part of the text, so label and badge are centred
    // together.
    const int textWidth = metrics.horizontalAdvance(label) + (showsNew ? newBadgeWidth() + 8 : 0);
    const int mid = y + height / 2;
    const int textLeft = left + (width - textWidth) / 2;
    // Both rules stop 8 pixels short of the text. In a width of 300 with 100 of text, each is 92
    // long. A label wider than the row would make the length negative, hence the floor of 0.
    painter->fillRect(QRect(left, mid, std::max(textLeft - 8 - left, 0), 1), line);
    painter->fillRect(
        QRect(textLeft + textWidth + 8, mid, std::max(left + width - textLeft - textWidth - 8, 0), 1), line);
    painter->setFont(caption);
    painter->setPen(namedColor(NamedColor::secondary, palette_));
    painter->drawText(QRect(textLeft, y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (showsNew)
        newBadge(painter, textLeft + metrics.horizontalAdvance(label) + 8, mid);
    return height;
}

// The badge sits at the right end and the rule runs up to it. The badge height here must match the
// one in newBadge, or the badge would no longer fit the measured line.
int ChatRowPainter::divider(QPainter* painter, int left, int y, int width) const
{
    const int badgeHeight = QFontMetrics(badgeFont()).height() + 2;
    const int height = badgeHeight + 2 * dividerPadding;
    if (!painter)
        return height;
    const int mid = y + height / 2;
    const int badge = newBadgeWidth();
    painter->fillRect(QRect(left, mid, width - badge, 1), namedColor(NamedColor::red, palette_));
    newBadge(painter, left + width - badge, mid);
    return height;
}

// Three points below the text size but at least 6, so a text size of 8 gives 6 and not 5. The
// badge's width, its height and the divider's height all come from this font.
QFont ChatRowPainter::badgeFont() const
{
    QFont font = sized(std::max(view_.fontSize_ - 3, 6.0));
    font.setBold(true);
    return font;
}

int ChatRowPainter::newBadgeWidth() const
{
    return QFontMetrics(badgeFont()).horizontalAdvance(u"NEW"_s) + 10;
}

// `mid` is the vertical centre, the y of the rule the badge sits on. Saving and restoring keeps
// the white pen, the red brush and the antialiasing from reaching what is painted next.
void ChatRowPainter::newBadge(QPainter* painter, int left, int mid) const
{
    const QFont font = badgeFont();
    const int height = QFontMetrics(font).height() + 2;
    const QRect badge(left, mid - height / 2, newBadgeWidth(), height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(namedColor(NamedColor::red, palette_));
    painter->drawRoundedRect(badge, 4, 4);
    painter->setPen(Qt::white);
    painter->setFont(font);
    painter->drawText(badge, Qt::AlignCenter, u"NEW"_s);
    painter->restore();
}

int ChatRowPainter::classicRow(QPainter* painter, int left, int y, int width,
    const ClientChatMessage& message, const ChatRowContent& content, ChatRowHits* hits) const
{
    const QFont small = sized(sizes_.classicSmall);
    const QFont name = sized(sizes_.classicName);
    const QFontMetrics smallMetrics(small), nameMetrics(name);
    int top = y + 3;
    // Taking the larger ascent puts the time and the name on one baseline. The line can be taller
    // than either font: ascents of 9 and 12 with descents of 4 and 3 give 12 + 4 = 16.
    const int ascent = std::max(smallMetrics.ascent(), nameMetrics.ascent());
    const int lineHeight = ascent + std::max(smallMetrics.descent(), nameMetrics.descent());
    // The header is one line whose height is already known from the fonts, so measuring can skip
    // it entirely.
    if (painter) {
        const QString time = timeText(message.timestamp);
        painter->setFont(small);
        painter->setPen(colour(ChatRowColour::secondary));
        painter->drawText(QPoint(left, top + ascent), time);
        const int mention = message.type == u"mention" ? 4 : 2;
        header(painter, left + smallMetrics.horizontalAdvance(time) + 6, top + ascent, content.classicHeader,
            name, small, mention);
    }
    top += lineHeight + 1;
    // messageParts returns the y where the parts end, not a height, so y is taken off here. The 3
    // added pixels match the 3 above the header.
    return messageParts(painter, left, top, width, message, content, sized(sizes_.classicBody), hits) + 3 - y;
}

// Draws the pieces from left to right on one baseline and returns the x after the last one,
// spacing included, so the caller can go on from there. It has no measuring mode: the painter must
// not be null.
int ChatRowPainter::header(QPainter* painter, int x, int baseline, const QList<ChatRowPiece>& pieces,
    const QFont& name, const QFont& small, int spacing) const
{
    for (const ChatRowPiece& piece : pieces) {
        QFont font = piece.small ? small : name;
        font.setBold(piece.bold);
        font.setItalic(piece.italic);
        const QFontMetrics metrics(font);
        if (piece.botMark) {
            // The mark is as high as the font's ascent and stands on the baseline, so it lines up
            // with capital letters beside it.
            const int side = metrics.ascent();
            painter->drawPixmap(
                QPoint(x, baseline - side), botMark(side, painter->device()->devicePixelRatioF()));
            x += side + spacing;
            continue;
        }
        painter->setFont(font);
        painter->setPen(colour(piece.colour));
        painter->drawText(QPoint(x, baseline), piece.text);
        x += metrics.horizontalAdvance(piece.text) + spacing;
    }
    return x;
}

// A grouped row leaves out the avatar, the name and the gap of 8 above, and shows its time in the
// avatar column only while hovered. The content starts at the same x either way, so the texts of a
// group line up.
int ChatRowPainter::bubbleRow(QPainter* painter, int left, int y, int width, const ClientChatMessage& message,
    const ChatRowContent& content, bool grouped, ChatRowHits* hits) const
{
    const int side = int(sizes_.avatarSide);
    const int rowTop = y + (grouped ? 0 : 8);
    const int contentLeft = left + side + 10;
    const int contentWidth = std::max(width - side - 10, 20);
    const bool hovered = view_.hovered_ == message.id;
    // The fill has to come first, yet its height is known only after the parts are laid out, so
    // the row measures itself here. The null painter also keeps that inner call from entering this
    // branch again.
    if (painter && hovered) {
        // The highlight lies under everything and reaches past the row on both sides.
        const int height = bubbleRow(nullptr, left, y, width, message, content, grouped, nullptr);
        // The measured height counts from y, so the gap above is taken off: with y at 100, rowTop
        // at 108 and a height of 60, the highlight covers 108 to 160.
        painter->fillRect(QRect(left - hoverReach, rowTop, width + 2 * hoverReach, y + height - rowTop),
            namedColor(NamedColor::primary, palette_, 0.06));
    }
    int top = rowTop + 2;
    if (!grouped) {
        const QRect avatar(left, top, side, side);
        if (hits) {
            hits->avatar = avatar;
            hits->avatarIsMine = content.authorIsMe;
        }
        if (painter)
            UserAvatar::paint(
                *painter, avatar.topLeft(), content.author, side, content.authorIsBot, content.avatar);
        QFont name = withWeight(sized(sizes_.bubbleName), QFont::DemiBold);
        const QFont meta = sized(sizes_.meta);
        const QFontMetrics nameMetrics(name), metaMetrics(meta);
        const int ascent = std::max(nameMetrics.ascent(), metaMetrics.ascent());
        if (painter) {
            const int baseline = top + ascent;
            painter->setFont(name);
            painter->setPen(colour(ChatRowColour::primary));
            // A long name gives way at half the content width, which leaves room for the bot
            // badge, the kind label and the time after it.
            const QString shown = nameMetrics.elidedText(content.author, Qt::ElideRight, contentWidth / 2);
            painter->drawText(QPoint(contentLeft, baseline), shown);
            int x = contentLeft + nameMetrics.horizontalAdvance(shown) + 6;
            if (content.authorIsBot) {
                QFont badge = sized(sizes_.botBadge);
                badge.setBold(true);
                botBadge(painter, x, baseline, badge);
                // The 8 is the padding inside the badge and has to match the width botBadge draws;
                // the 6 is the gap behind it.
                x += QFontMetrics(badge).horizontalAdvance(u"BOT"_s) + 8 + 6;
            }
            if (content.kindLabel)
                x = header(painter, x, baseline, { *content.kindLabel }, meta, meta, 6);
            painter->setFont(meta);
            painter->setPen(colour(ChatRowColour::secondary));
            painter->drawText(QPoint(x, baseline), timeText(message.timestamp));
        }
        // Outside the painter check on purpose: measuring has to move down by the name line too,
        // or the row would come out too short.
        top += ascent + std::max(nameMetrics.descent(), metaMetrics.descent()) + 2;
    } else if (painter && hovered) {
        QFont font = sized(sizes_.hoverTime);
        const QString time = ChatRowText::hoverTimeText(message.timestamp);
        const QFontMetrics metrics(font);
        // A time wider than the avatar column is shrunk in proportion, but not below 70 percent of
        // its size. At 9 points, 40 pixels wide in a column of 32, it becomes 7.2 points; the
        // floor would be 6.3.
        if (metrics.horizontalAdvance(time) > side)
            font.setPointSizeF(
                std::max(font.pointSizeF() * side / metrics.horizontalAdvance(time), sizes_.hoverTime * 0.7));
        painter->setFont(font);
        painter->setPen(colour(ChatRowColour::tertiary));
        painter->drawText(QRect(left, top + 3, side, QFontMetrics(font).height()), Qt::AlignLeft, time);
    }
    const int bottom = messageParts(painter, contentLeft, top, contentWidth, message, content,
                           sized(sizes_.bubbleBody), hits)
        + 2;
    // A short message must not be lower than its avatar. With an avatar of 32, an ungrouped row is
    // at least 8 + 2 + 32 + 2 = 44 high; a grouped row has no avatar, so its content alone
    // decides.
    const int avatarBottom = grouped ? rowTop : rowTop + 2 + side + 2;
    return std::max(bottom, avatarBottom) - y;
}

// The sparkle is drawn from its vector picture, far too slow for every bot line of every frame.
QPixmap ChatRowPainter::botMark(int side, qreal ratio) const
{
    const QColor purple = colour(ChatRowColour::purple);
    // Size, pixel ratio and colour are all in the key, so another text size, screen or theme gets
    // its own picture instead of a stale or blurred one.
    const QString key = u"tavren-chat-bot-mark:%1:%2:%3"_s.arg(side).arg(ratio).arg(purple.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = symbolPixmap(u"sparkle"_s, side, purple, ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// Reaches 1 pixel above and below the font's height and 4 past the letters on each side, measured
// from the baseline so that it lines up with the name.
void ChatRowPainter::botBadge(QPainter* painter, int x, int baseline, const QFont& font) const
{
    const QFontMetrics metrics(font);
    const QRect badge(
        x, baseline - metrics.ascent() - 1, metrics.horizontalAdvance(u"BOT"_s) + 8, metrics.height() + 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour(ChatRowColour::purple));
    painter->drawRoundedRect(badge, 3, 3);
    painter->setPen(Qt::white);
    painter->setFont(font);
    painter->drawText(badge, Qt::AlignCenter, u"BOT"_s);
    painter->restore();
}

// Centres the text and the time behind it as one group. It records no hits of its own, so a system
// line has only the row and message id that layOut sets.
int ChatRowPainter::systemLine(QPainter* painter, int left, int y, int width,
    const ClientChatMessage& message, const ChatRowContent& content) const
{
    const QFont text = sized(sizes_.meta);
    const QFont timeFont = sized(sizes_.meta - 1);
    const QString time = timeText(message.timestamp);
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    const int room = std::max(width - timeWidth - 6, 20);
    // The height of 100000 stands for no limit: the text wraps at the width left beside the time
    // and grows downwards as far as it needs.
    const QRect bounds = QFontMetrics(text).boundingRect(
        QRect(0, 0, room, 100000), Qt::AlignHCenter | Qt::TextWordWrap, content.bodyText);
    const int height = std::max(bounds.height(), QFontMetrics(timeFont).height()) + 10;
    if (painter) {
        // The rest of the width is split evenly: 400 wide with a text of 200, a gap of 6 and a
        // time of 44 starts 75 pixels in. Both texts use the inner height, without the 5 pixels
        // above and below.
        const int start = left + (width - bounds.width() - 6 - timeWidth) / 2;
        painter->setFont(text);
        painter->setPen(colour(ChatRowColour::secondary));
        painter->drawText(QRect(start, y + 5, bounds.width(), height - 10),
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, content.bodyText);
        painter->setFont(timeFont);
        painter->setPen(colour(ChatRowColour::tertiary));
        painter->drawText(QRect(start + bounds.width() + 6, y + 5, timeWidth + 1, height - 10),
            Qt::AlignLeft | Qt::AlignVCenter, time);
    }
    return height;
}

// Returns the y where the last part ends, not a height. An attachment takes the place of the body
// text; previews and reactions follow either one. The cards are not drawn with this painter: they
// give their size, and the hits say where they belong.
int ChatRowPainter::messageParts(QPainter* painter, int left, int top, int width,
    const ClientChatMessage& message, const ChatRowContent& content, const QFont& bodyFont,
    ChatRowHits* hits) const
{
    if (content.body == ChatRowContent::Body::attachment) {
        AttachmentCardView* card = view_.attachmentCard(message);
        const QSize size = card->sizeHint().boundedTo(QSize(width, 100000));
        if (hits)
            hits->attachment = QRect(QPoint(left, top), size);
        top += size.height();
    } else {
        const ChatTextColours colours { colour(content.bodyColour), colour(ChatRowColour::secondary),
            namedColor(NamedColor::accent, palette_) };
        const auto document = view_.rowBody(message, content, bodyFont, colours, sizes_.edited);
        top += body(painter, left, top, width, *document, message, hits);
    }
    for (int i = 0; i < message.linkPreviews.size(); ++i) {
        LinkPreviewCardView* card = view_.previewCard(message, i);
        const int cardWidth = std::min(width, ChatCardFrame::maxWidth);
        // Each preview has a gap of 4 above it, and its height is asked for at the capped width,
        // as the two depend on each other.
        top += 4;
        const QRect rect(left, top, cardWidth, card->heightForWidth(cardWidth));
        if (hits)
            hits->previews.append(rect);
        top += rect.height();
    }
    return reactions(painter, left, top, width, message, hits);
}

// Stacks the text blocks and returns their height, unlike messageParts. A block's index is
// recorded with its hit because the selection names its ends by block index and position.
int ChatRowPainter::body(QPainter* painter, int left, int top, int width, const ChatBodyDocument& body,
    const ClientChatMessage& message, ChatRowHits* hits) const
{
    constexpr int spacing = 4, quoteTop = 6, quoteLeading = 12, quoteTrailing = 10, quoteBar = 4;
    const std::optional<ChatTextSelection>& selection = view_.selection_;
    const bool selected = selection && selection->messageId == message.id;
    int y = top;
    for (int index = 0; index < int(body.blocks.size()); ++index) {
        const ChatBodyDocument::Block& block = body.blocks[std::size_t(index)];
        const bool quote = block.kind == ChatRichText::Block::Kind::quote;
        QTextDocument& document = *block.document;
        // A quote loses 12 on the left and 10 on the right. The floor of 1 matters because
        // QTextDocument takes a negative width as no wrapping: a quote in a width of 20 would get
        // -2.
        fitWidth(document, std::max(1, quote ? width - quoteLeading - quoteTrailing : width));
        const int textHeight = ceilHeight(document);
        const int height = quote ? textHeight + 2 * quoteTop : textHeight;
        // The gap goes only between blocks, so nothing is added at the end: heights of 20 and 30
        // give 20 + 4 + 30 = 54.
        if (y != top)
            y += spacing;
        const QPoint textOrigin = quote ? QPoint(left + quoteLeading, y + quoteTop) : QPoint(left, y);
        if (hits)
            hits->texts.append(
                { QRect(textOrigin, QSize(int(document.textWidth()), textHeight)), &document, index });
        if (painter) {
            if (quote) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(namedColor(NamedColor::secondary, palette_, 0.12));
                const QRect frame(left, y, width, height);
                painter->drawRoundedRect(frame, 4, 4);
                painter->fillRect(QRect(frame.left(), frame.top(), quoteBar, frame.height()),
                    namedColor(NamedColor::accent, palette_));
                painter->restore();
            }
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette = palette_;
            if (selected) {
                const auto [from, to] = selection->ordered();
                // The first selected block is marked from the start position, the last up to the
                // end position, and those between in full. From block 0, position 5 to block 2,
                // position 3, block 1 is marked whole.
                if (index >= from.first && index <= to.first) {
                    QTextCursor cursor(&document);
                    cursor.setPosition(index == from.first ? from.second : 0);
                    // characterCount() includes the closing paragraph separator, so the last valid
                    // cursor position is one less.
                    cursor.setPosition(index == to.first ? to.second : document.characterCount() - 1,
                        QTextCursor::KeepAnchor);
                    QAbstractTextDocumentLayout::Selection marked;
                    marked.cursor = cursor;
                    marked.format.setBackground(palette_.color(QPalette::Highlight));
                    marked.format.setForeground(palette_.color(QPalette::HighlightedText));
                    context.selections.append(marked);
                }
            }
            painter->save();
            // The layout draws from its own zero point, so the painter is moved to the block's
            // place and restored for the next one.
            painter->translate(textOrigin);
            document.documentLayout()->draw(painter, context);
            painter->restore();
        }
        y += height;
    }
    return y - top;
}

// Lays the chips out from left to right, wrapping like words, and returns the y below the last
// line. Without reactions it returns `top` unchanged, so such a message has no empty gap under it.
int ChatRowPainter::reactions(QPainter* painter, int left, int top, int width,
    const ClientChatMessage& message, ChatRowHits* hits) const
{
    if (message.reactions.isEmpty())
        return top;
    const QFont emojiFont = chatEmojiFont(sized(sizes_.reactions));
    const QFont countFont = withWeight(sized(sizes_.reactionCount), QFont::Medium);
    const QFontMetrics emojiMetrics(emojiFont), countMetrics(countFont);
    const int chipHeight = std::max(emojiMetrics.height(), countMetrics.height()) + 4;
    top += 3;
    int x = left;
    for (const ClientReaction& reaction : message.reactions) {
        const QString emoji = chatReactionEmoji(reaction.name);
        const QString count = QString::number(reaction.count);
        const int emojiWidth = emojiMetrics.horizontalAdvance(emoji);
        const int chipWidth = 6 + emojiWidth + 3 + countMetrics.horizontalAdvance(count) + 6;
        // A chip at the start of a line is never wrapped, so one wider than the row leaves no
        // empty line before it. In a width of 100, chips of 39 start at 0 and 43; the third would
        // end at 125 and goes to the next line.
        if (x > left && x + chipWidth > left + width) {
            x = left;
            top += chipHeight + 4;
        }
        const QRect chip(x, top, chipWidth, chipHeight);
        if (hits)
            hits->chips.append({ chip, reaction.name });
        if (painter) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(reaction.selfReacted ? namedColor(NamedColor::accent, palette_, 0.18)
                                                   : namedColor(NamedColor::primary, palette_, 0.07));
            painter->setPen(reaction.selfReacted ? QPen(namedColor(NamedColor::accent, palette_, 0.6), 1)
                                                 : QPen(Qt::NoPen));
            // The inset of half a pixel keeps the outline of 1 pixel inside the chip's rectangle,
            // and a radius of half the height makes the ends round.
            painter->drawRoundedRect(
                QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), chipHeight / 2.0, chipHeight / 2.0);
            painter->setFont(emojiFont);
            painter->setPen(colour(ChatRowColour::primary));
            painter->drawText(
                QRect(x + 6, top, emojiWidth + 1, chipHeight), Qt::AlignLeft | Qt::AlignVCenter, emoji);
            painter->setFont(countFont);
            painter->setPen(reaction.selfReacted ? namedColor(NamedColor::accent, palette_)
                                                 : colour(ChatRowColour::secondary));
            painter->drawText(QRect(x + 6 + emojiWidth + 3, top, chipWidth, chipHeight),
                Qt::AlignLeft | Qt::AlignVCenter, count);
            painter->restore();
        }
        x += chipWidth + 4;
    }
    // `top` is that of the last line of chips, so one more chip height closes it: two lines of 20
    // take 3 + 20 + 4 + 20 = 47 in all.
    return top + chipHeight;
}

// The style hint lets Qt choose another fixed-width font where the named family is not installed.
QFont ChatRowPainter::rowFont() const
{
    QFont font = view_.font();
    if (view_.classic_) {
        font.setFamily(u"DejaVu Sans Mono"_s);
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

QFont ChatRowPainter::sized(double points) const
{
    QFont font = rowFont_;
    font.setPointSizeF(points);
    return font;
}

// Without a default case the compiler can warn when a colour is added and not handled here; the
// return at the end covers a value outside the enumeration.
QColor ChatRowPainter::colour(ChatRowColour colour) const
{
    switch (colour) {
    case ChatRowColour::primary:
        return namedColor(NamedColor::primary, palette_);
    case ChatRowColour::secondary:
        return namedColor(NamedColor::secondary, palette_);
    case ChatRowColour::tertiary:
        return namedColor(NamedColor::tertiary, palette_);
    case ChatRowColour::purple:
        return namedColor(NamedColor::purple, palette_);
    case ChatRowColour::orange:
        return namedColor(NamedColor::orange, palette_);
    case ChatRowColour::yellow:
        return namedColor(NamedColor::yellow, palette_);
    case ChatRowColour::green:
        return namedColor(NamedColor::green, palette_);
    case ChatRowColour::cyan:
        return namedColor(NamedColor::cyan, palette_);
    }
    return namedColor(NamedColor::primary, palette_);
}

// Each conversion to local time asks the system about its time zone, so a row's time is written once a
// day rather than once a paint.
QString ChatRowPainter::timeText(const QDateTime& when) const
{
    const QDateTime now = view_.session_ ? view_.session_->scheduler().now() : QDateTime::currentDateTime();
    // The day is compared once per painter, at the first time text asked for. A painter kept past
    // midnight would go on using the old day's texts.
    if (!timeTextsChecked_) {
        timeTextsChecked_ = true;
        const qint64 today = now.toLocalTime().date().toJulianDay();
        // The texts are written relative to the current time, so a new local day makes the stored
        // ones unusable and they are all dropped.
        if (view_.timeTextsDay_ != today) {
            view_.timeTexts_.clear();
            view_.timeTextsDay_ = today;
        }
    }
    const qint64 utc = when.toMSecsSinceEpoch();
    if (const auto found = view_.timeTexts_.constFind(utc); found != view_.timeTexts_.constEnd())
        return *found;
    // The table is emptied whole when it is full instead of tracking which entries are old; the
    // rows still shown write their times again at the next paint.
    constexpr qsizetype kept = 4 * ChatSession::messageLimit;
    if (view_.timeTexts_.size() >= kept)
        view_.timeTexts_.clear();
    const QString text = ChatRowText::timeText(when, now);
    view_.timeTexts_.insert(utc, text);
    return text;
}

} // namespace tavren
