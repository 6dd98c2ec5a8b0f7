#include "chat/ui/ChatMessageListView.h"

#include "chat/ui/ChatRichTextDocument.h"

#include "chat/ChatDayLabel.h"
#include "chat/ChatRowText.h"
#include "chat/ChatSession.h"
#include "platform/Scheduler.h"
#include "platform/ui/NamedColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int horizontalPadding = 12;
constexpr int separatorPadding = 8;
constexpr int dividerPadding = 6;

bool isSystemLine(const QString& type)
{
    return type == u"system" || type == u"join" || type == u"leave";
}

QFont sized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

} // namespace

// Draws one line of the list; measuring and drawing share `layOut`, so a height never disagrees with what
// is painted.
class ChatLineDelegate : public QStyledItemDelegate {
public:
    explicit ChatLineDelegate(ChatMessageListView& view)
        : QStyledItemDelegate(&view)
        , view_(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return { option.rect.width(), view_.lineHeight(index.row()) };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        layOut(index.row(), option.rect.width(), painter, option.rect.topLeft(), option.palette);
        painter->restore();
    }

    // The height of a line at `width`; draws it at `origin` when a painter is given.
    int layOut(int row, int width, QPainter* painter, QPoint origin, const QPalette& palette) const
    {
        const ChatListEntry entry = view_.model_.entry(row);
        if (entry.kind == ChatListEntry::Kind::bottomMarker)
            return 1;
        const double size = view_.fontSize_;
        const QFont base = view_.font();
        if (entry.kind == ChatListEntry::Kind::pagingRow) {
            const QFont caption = sized(base, size - 1);
            const int height = QFontMetrics(caption).height() + 2 * dividerPadding;
            if (painter) {
                painter->setFont(caption);
                painter->setPen(namedColor(NamedColor::accent, palette));
                const bool loading = view_.session_ && view_.session_->isLoadingHistory();
                painter->drawText(QRect(origin, QSize(width, height)), Qt::AlignCenter,
                    loading ? u"Loading…"_s : u"Load Earlier Messages"_s);
            }
            return height;
        }
        const ClientChatMessage& message = view_.session_->chatMessages().at(entry.messageIndex);
        int y = origin.y();
        const int inner = std::max(width - 2 * horizontalPadding, 40);
        const int left = origin.x() + horizontalPadding;
        if (entry.above.daySeparator)
            y += drawSeparator(painter, left, y, inner, chatDaySeparatorLabel(message.timestamp),
                entry.above.separatorShowsNew, base, palette);
        if (entry.above.unreadDivider)
            y += drawDivider(painter, left, y, inner, base, palette);
        y += drawMessage(painter, left, y, inner, message, entry.above.grouped, base, palette);
        return y - origin.y();
    }

private:
    int drawSeparator(QPainter* painter, int left, int y, int width, const QString& label, bool showsNew,
        const QFont& base, const QPalette& palette) const
    {
        QFont caption = sized(base, view_.fontSize_ - 1);
        caption.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(caption);
        const int height = metrics.height() + 2 * separatorPadding;
        if (!painter)
            return height;
        const QColor line = showsNew ? namedColor(NamedColor::red, palette)
                                     : namedColor(NamedColor::secondary, palette, 0.4);
        const int textWidth = metrics.horizontalAdvance(label) + (showsNew ? newBadgeWidth(base) + 8 : 0);
        const int mid = y + height / 2;
        const int textLeft = left + (width - textWidth) / 2;
        painter->fillRect(QRect(left, mid, std::max(textLeft - 8 - left, 0), 1), line);
        painter->fillRect(
            QRect(textLeft + textWidth + 8, mid, std::max(left + width - textLeft - textWidth - 8, 0), 1),
            line);
        painter->setFont(caption);
        painter->setPen(namedColor(NamedColor::secondary, palette));
        painter->drawText(QRect(textLeft, y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (showsNew)
            drawNewBadge(painter, textLeft + metrics.horizontalAdvance(label) + 8, mid, base);
        return height;
    }

    int drawDivider(
        QPainter* painter, int left, int y, int width, const QFont& base, const QPalette& palette) const
    {
        const int badgeHeight = QFontMetrics(badgeFont(base)).height() + 2;
        const int height = badgeHeight + 2 * dividerPadding;
        if (!painter)
            return height;
        const int mid = y + height / 2;
        const int badge = newBadgeWidth(base);
        painter->fillRect(QRect(left, mid, width - badge, 1), namedColor(NamedColor::red, palette));
        drawNewBadge(painter, left + width - badge, mid, base);
        return height;
    }

    QFont badgeFont(const QFont& base) const
    {
        QFont font = sized(base, std::max(view_.fontSize_ - 3, 6.0));
        font.setBold(true);
        return font;
    }

    int newBadgeWidth(const QFont& base) const
    {
        return QFontMetrics(badgeFont(base)).horizontalAdvance(u"NEW"_s) + 10;
    }

    void drawNewBadge(QPainter* painter, int left, int mid, const QFont& base) const
    {
        const QFont font = badgeFont(base);
        const int height = QFontMetrics(font).height() + 2;
        const QRect badge(left, mid - height / 2, newBadgeWidth(base), height);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(namedColor(NamedColor::red, view_.palette()));
        painter->drawRoundedRect(badge, 4, 4);
        painter->setPen(Qt::white);
        painter->setFont(font);
        painter->drawText(badge, Qt::AlignCenter, u"NEW"_s);
    }

    int drawMessage(QPainter* painter, int left, int y, int width, const ClientChatMessage& message,
        bool grouped, const QFont& base, const QPalette& palette) const
    {
        const ChatRowSizes sizes = ChatRowSizes::forTextSize(view_.fontSize_);
        QFont mono = base;
        mono.setFamily(u"DejaVu Sans Mono"_s);
        mono.setStyleHint(QFont::Monospace);
        const QFont rowBase = view_.classic_ ? mono : base;
        const QFont body = sized(rowBase, view_.classic_ ? sizes.classicBody : sizes.bubbleBody);
        const QFontMetrics bodyMetrics(body);
        if (isSystemLine(message.type)) {
            const QFont caption = sized(rowBase, sizes.meta);
            const QRect bounds = QFontMetrics(caption).boundingRect(
                QRect(left, y, width, 100000), Qt::AlignHCenter | Qt::TextWordWrap, message.body);
            const int height = bounds.height() + 6;
            if (painter) {
                painter->setFont(caption);
                painter->setPen(namedColor(NamedColor::secondary, palette));
                painter->drawText(QRect(left, y + 3, width, bounds.height()),
                    Qt::AlignHCenter | Qt::TextWordWrap, message.body);
            }
            return height;
        }
        const bool dm = message.type == u"dm";
        // A direct message the user sent reads as theirs in the bubble layout, "to bob" beside the name.
        const bool outgoing = ChatRowText::isOutgoingDM(message);
        const QString author
            = outgoing && !view_.classic_ && view_.session_ ? view_.session_->username() : message.username;
        const QString who = view_.classic_ && dm ? ChatRowText::dmHeader(message)
            : outgoing                           ? author + u"  "_s + message.username
                                                 : author;
        const QFont meta = sized(rowBase, view_.classic_ ? sizes.classicSmall : sizes.meta);
        const QFontMetrics metaMetrics(meta);
        const int avatarSide = int(sizes.avatarSide);
        const int textLeft = view_.classic_ ? left : left + avatarSide + 8;
        const int textWidth = std::max(width - (textLeft - left), 20);
        const bool header = view_.classic_ || !grouped;
        int top = y + (header && !view_.classic_ ? 6 : 1);
        if (header) {
            if (painter) {
                QFont name = sized(rowBase, view_.classic_ ? sizes.classicName : sizes.bubbleName);
                name.setWeight(view_.classic_ ? QFont::Bold : QFont::DemiBold);
                painter->setFont(name);
                painter->setPen(
                    dm ? namedColor(NamedColor::purple, palette) : namedColor(NamedColor::primary, palette));
                painter->drawText(QPoint(textLeft, top + bodyMetrics.ascent()), who);
                painter->setFont(meta);
                painter->setPen(namedColor(NamedColor::secondary, palette));
                painter->drawText(QPoint(textLeft + QFontMetrics(name).horizontalAdvance(who) + 8,
                                      top + bodyMetrics.ascent()),
                    ChatRowText::timeText(message.timestamp, QDateTime::currentDateTime()));
                if (!view_.classic_)
                    drawInitials(painter, left, top, avatarSide, author, base, palette);
            }
            top += bodyMetrics.height() + 1;
        }
        const ChatTextColours colours { dm ? namedColor(NamedColor::purple, palette)
                                           : namedColor(NamedColor::primary, palette),
            namedColor(NamedColor::secondary, palette), namedColor(NamedColor::accent, palette) };
        const auto document = view_.richText_.body(message.body, message.edited, body, colours);
        const int bodyHeight = drawBody(painter, textLeft, top, textWidth, *document, palette);
        const int avatarBottom = header && !view_.classic_ ? y + 6 + avatarSide + 2 : y;
        return std::max(top + bodyHeight + 2, avatarBottom) - y;
    }

    // The body's blocks 4 points apart, quotes on a tinted rounded ground with an accent bar; the height.
    int drawBody(QPainter* painter, int left, int top, int width, const ChatBodyDocument& body,
        const QPalette& palette) const
    {
        constexpr int spacing = 4, quoteTop = 6, quoteLeading = 12, quoteTrailing = 10, quoteBar = 4;
        int y = top;
        for (const ChatBodyDocument::Block& block : body.blocks) {
            const bool quote = block.kind == ChatRichText::Block::Kind::quote;
            block.document->setTextWidth(std::max(1, quote ? width - quoteLeading - quoteTrailing : width));
            const int textHeight = int(std::ceil(block.document->size().height()));
            const int height = quote ? textHeight + 2 * quoteTop : textHeight;
            if (y != top)
                y += spacing;
            if (painter) {
                const QRect frame(left, y, width, height);
                if (quote) {
                    painter->save();
                    painter->setRenderHint(QPainter::Antialiasing);
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(namedColor(NamedColor::secondary, palette, 0.12));
                    painter->drawRoundedRect(frame, 4, 4);
                    painter->fillRect(QRect(frame.left(), frame.top(), quoteBar, frame.height()),
                        namedColor(NamedColor::accent, palette));
                    painter->restore();
                }
                painter->save();
                painter->translate(quote ? QPoint(left + quoteLeading, y + quoteTop) : QPoint(left, y));
                block.document->drawContents(painter);
                painter->restore();
            }
            y += height;
        }
        return y - top;
    }

    void drawInitials(QPainter* painter, int left, int top, int side, const QString& name, const QFont& base,
        const QPalette& palette) const
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(namedColor(NamedColor::accent, palette, 0.6));
        painter->drawEllipse(QRect(left, top, side, side));
        painter->setPen(Qt::white);
        painter->setFont(sized(base, side * 0.4));
        painter->drawText(QRect(left, top, side, side), Qt::AlignCenter, name.left(1).toUpper());
    }

    ChatMessageListView& view_;
};

ChatMessageListView::ChatMessageListView(ChatSession& session, QWidget* parent)
    : QListView(parent)
    , session_(&session)
    , model_(session)
    , shownAt_(session.scheduler().now())
{
    setObjectName(u"chatMessages"_s);
    setModel(&model_);
    setItemDelegate(new ChatLineDelegate(*this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setWordWrap(true);
    connect(
        &session, &AppChatSession::chatChannelNameChanged, this, &ChatMessageListView::conversationSwitched);
    connect(
        &session, &AppChatSession::viewingDMUserChanged, this, &ChatMessageListView::conversationSwitched);
    connect(&session, &ChatSession::chatOpenTriggerChanged, this, &ChatMessageListView::messagesPlaced);
    connect(&session, &ChatSession::chatScrollTriggerChanged, this, &ChatMessageListView::messagesAppended);
    connect(&session, &ChatSession::historyStateChanged, this, &ChatMessageListView::anchorMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatMessageListView::scrolled);
}

void ChatMessageListView::setFontSize(double size)
{
    if (size == fontSize_)
        return;
    fontSize_ = size;
    scheduleDelayedItemsLayout();
}

void ChatMessageListView::setClassicLayout(bool classic)
{
    if (classic == classic_)
        return;
    classic_ = classic;
    model_.setClassicLayout(classic);
    setSpacing(0);
    scheduleDelayedItemsLayout();
}

QWidget* ChatMessageListView::overlayParent()
{
    return viewport();
}

bool ChatMessageListView::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int ChatMessageListView::lineHeight(int row) const
{
    const ChatListEntry entry = model_.entry(row);
    const int width = viewport()->width();
    if (entry.kind != ChatListEntry::Kind::message || !session_) {
        auto* delegate = static_cast<ChatLineDelegate*>(itemDelegate());
        return delegate->layOut(row, width, nullptr, {}, palette());
    }
    // What stands above a message belongs to its neighbours, so it is part of the key.
    const HeightKey key { session_->chatMessages().at(entry.messageIndex).id,
        width * 8 + entry.above.daySeparator * 4 + entry.above.unreadDivider * 2 + entry.above.grouped,
        int(fontSize_ * 10), classic_ };
    if (const auto found = heights_.constFind(key); found != heights_.constEnd())
        return *found;
    auto* delegate = static_cast<ChatLineDelegate*>(itemDelegate());
    const int height = delegate->layOut(row, width, nullptr, {}, palette());
    ++measured_;
    heights_.insert(key, height);
    return height;
}

void ChatMessageListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    shownAt_ = session_ ? session_->scheduler().now() : QDateTime::currentDateTimeUtc();
    if (session_)
        session_->scheduler().schedule(firstScrollDelay, this, [this] { scrollToEnd(); });
}

void ChatMessageListView::resizeEvent(QResizeEvent* event)
{
    const bool atBottom = isAtBottom();
    QListView::resizeEvent(event);
    if (atBottom)
        scrollToBottom();
}

void ChatMessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && model_.entry(index.row()).kind == ChatListEntry::Kind::pagingRow && session_
        && !session_->isLoadingHistory())
        session_->loadOlderHistory();
    QListView::mouseReleaseEvent(event);
}

void ChatMessageListView::conversationSwitched()
{
    if (!session_)
        return;
    shownAt_ = session_->scheduler().now();
    setSettling(true);
    session_->scheduler().schedule(settleLimit, this, [this] { setSettling(false); });
}

void ChatMessageListView::messagesPlaced()
{
    if (!session_)
        return;
    // Two turns: the jump to the end first, then the list shows, already at its end.
    session_->scheduler().schedule(std::chrono::milliseconds(0), this, [this] {
        scrollToEnd();
        session_->scheduler().schedule(std::chrono::milliseconds(0), this, [this] { setSettling(false); });
    });
}

void ChatMessageListView::messagesAppended()
{
    if (session_)
        session_->scheduler().schedule(appendScrollDelay, this, [this] { scrollToEnd(); });
}

void ChatMessageListView::anchorMoved()
{
    if (!session_ || !session_->historyAnchor())
        return;
    const ChatMessageList& messages = session_->chatMessages();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).id == *session_->historyAnchor()) {
            scrollTo(model_.index(model_.rowOfMessage(i)), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void ChatMessageListView::scrolled(int value)
{
    if (value >= verticalScrollBar()->maximum() && session_)
        session_->reachedBottom();
    if (value == verticalScrollBar()->minimum())
        maybePage();
}

void ChatMessageListView::scrollToEnd()
{
    scrollToBottom();
    if (session_ && isAtBottom())
        session_->reachedBottom();
}

void ChatMessageListView::setSettling(bool settling)
{
    if (settling == settling_)
        return;
    settling_ = settling;
    viewport()->setVisible(!settling);
}

void ChatMessageListView::maybePage()
{
    if (!session_ || !session_->canLoadOlderHistory() || session_->isLoadingHistory())
        return;
    if (shownAt_.msecsTo(session_->scheduler().now()) > autoPagingAfter.count())
        session_->loadOlderHistory();
}

} // namespace tavren
