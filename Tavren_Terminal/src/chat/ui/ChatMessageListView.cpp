/*
 * Shows a conversation as one scrolling surface whose lines are painted, with real widgets only
 * for attachment cards, link previews and the paging indicator. Each line has a height in
 * `geometry_`, guessed at first and measured when it comes on screen or the keyboard passes it.
 * The reader's place is an anchor line with an offset, or the state of being at the bottom, and
 * the scroll bar is set from that, not the other way round. Changes of the model, the cards or the
 * settings only mark the layout as stale; the next paint or question about positions runs
 * `layOutViewport`, which measures, anchors again, and places the scroll bar and the cards. The
 * keyboard's current line is kept by message id, so it survives lines coming and going around it.
 */
#include "chat/ui/ChatMessageListView.h"

#include "chat/AttachmentThumbnails.h"
#include "chat/ChatSession.h"
#include "chat/LinkPreviewPictures.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatListAccessible.h"
#include "chat/ui/ChatRowPainter.h"
#include "chat/ui/LinkPreviewCardView.h"
#include "platform/Scheduler.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A laid-out line throws its shaped glyphs away by default and shapes its text again on every paint; the
// kept bodies are few, so they keep their glyphs for the frames that scroll over them.
void keepShapedGlyphs(const ChatBodyDocument& body)
{
    for (const ChatBodyDocument::Block& each : body.blocks) {
        for (QTextBlock block = each.document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
    }
}

// Cards of lines that scrolled away are kept hidden for a while, so a picture scrolled past and back is not
// decoded again.
constexpr int keptCards = 48;
// The distance is the sum of both axes: a release 2 right and 1 down of the press is 3 and still a
// click, while 2 and 2 make 4 and do not.
constexpr int dragDistance = 4;
// A change of more lines than this is one of the whole list.
constexpr int bulkChange = 64;

// Packs what stands above a message into one number for the height key, a bit for each flag, so no
// two combinations meet: a day separator that also shows "new" gives 8 + 4 = 12, a grouped message
// alone gives 1.
int aboveBits(const ChatMessageEntry& above)
{
    return above.daySeparator * 8 + above.separatorShowsNew * 4 + above.unreadDivider * 2 + above.grouped;
}

} // namespace

ChatMessageListView::ChatMessageListView(ChatSession& session, QWidget* parent)
    : QAbstractScrollArea(parent)
    , session_(&session)
    , model_(session)
    , shownAt_(session.scheduler().now())
    , thumbnails_(
          new AttachmentThumbnails(&session.fileTransferManager(), &session.scheduler(), nullptr, this))
    , previewPictures_(new LinkPreviewPictures(session.favorite().host, &session.scheduler(), this))
    , followedAnchor_(session.historyAnchor())
{
    installChatListAccessibility();
    setObjectName(u"chatMessages"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    // Without tracking, move events come only while a button is held, and no row would ever be
    // hovered.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus); // Tab reaches the messages, and the Menu key their menu
    verticalScrollBar()->setSingleStep(20);
    // The connections below tell only of later changes, so the lines the model already has are
    // taken in here.
    modelReset();

    connect(&model_, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) { changed(from.row(), to.row()); });
    connect(&model_, &QAbstractItemModel::modelReset, this, &ChatMessageListView::modelReset);
    connect(thumbnails_, &AttachmentThumbnails::stateChanged, this, &ChatMessageListView::messageChanged);
    connect(previewPictures_, &LinkPreviewPictures::stateChanged, this, [this](const QUuid& previewId) {
        // The signal names a preview, not a message, so the cards are searched for it.
        // `messageChanged` only marks the line and leaves `cards_` alone, which keeps this
        // iteration valid.
        for (auto cards = cards_.cbegin(); cards != cards_.cend(); ++cards) {
            for (const LinkPreviewCardView* card : cards->previews) {
                if (card->preview().id == previewId)
                    messageChanged(cards.key());
            }
        }
    });
    connect(
        &session, &AppChatSession::chatChannelNameChanged, this, &ChatMessageListView::conversationSwitched);
    connect(
        &session, &AppChatSession::viewingDMUserChanged, this, &ChatMessageListView::conversationSwitched);
    connect(&session, &ChatSession::chatOpenTriggerChanged, this, &ChatMessageListView::messagesPlaced);
    connect(&session, &ChatSession::chatScrollTriggerChanged, this, &ChatMessageListView::messagesAppended);
    // These three run in the order they are connected. `anchorMoved` must be first: it takes a
    // reader on the paging row to the anchor's message, and `pagingStateChanged` would otherwise
    // find the paging row gone and pick the oldest message instead.
    connect(&session, &ChatSession::historyStateChanged, this, &ChatMessageListView::anchorMoved);
    connect(&session, &ChatSession::historyStateChanged, this, &ChatMessageListView::pagingStateChanged);
    connect(
        &session, &ChatSession::historyStateChanged, this, [this] { placePagingIndicator(visibleRows()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatMessageListView::scrolled);
}

ChatMessageListView::~ChatMessageListView() = default;

void ChatMessageListView::setFontSize(double size)
{
    if (size == fontSize_)
        return;
    fontSize_ = size;
    // Cards get the font size when they are made, so the old ones are deleted and made again on
    // demand. `heights_` can stay, as its keys hold the size in tenths: 13.5 is stored as 135.
    for (RowCards& cards : cards_) {
        delete cards.attachment;
        qDeleteAll(cards.previews);
    }
    cards_.clear();
    geometry_.forgetMeasurements();
    invalidateLayout();
}

void ChatMessageListView::setClassicLayout(bool classic)
{
    if (classic == classic_)
        return;
    classic_ = classic;
    // The model is told before anything is measured again, since what stands above a message
    // counts in its height. The height keys hold the layout too, so switching back finds the
    // earlier heights.
    model_.setClassicLayout(classic);
    geometry_.forgetMeasurements();
    invalidateLayout();
}

void ChatMessageListView::setMyAvatar(const std::optional<QString>& avatar)
{
    if (avatar == myAvatar_)
        return;
    myAvatar_ = avatar;
    // Only painted again; no line is measured for a new picture.
    viewport()->update();
}

void ChatMessageListView::setPreviewHandler(std::function<void(const QByteArray&, const QString&)> handler)
{
    previewHandler_ = std::move(handler);
}

void ChatMessageListView::setCardActions(
    std::function<AttachmentCardActions(const ClientChatMessage&)> actions)
{
    // The actions are asked for when a card is made, so this must be set before the first card:
    // those already made keep what they were given.
    cardActions_ = std::move(actions);
}

bool ChatMessageListView::isAtBottom() const
{
    // The layout is made lazily, even from a const question: before it, the scroll bar's maximum
    // may belong to older content.
    const_cast<ChatMessageListView*>(this)->ensureLaidOut();
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

QWidget* ChatMessageListView::overlayParent() const
{
    return viewport();
}

int ChatMessageListView::lineHeight(int row) const
{
    const ChatListEntry entry = model_.entry(row);
    const int width = viewport()->width();
    // Measuring is a layout run without a painter: the same code that draws a line also gives its
    // height, so the two cannot drift apart.
    ChatRowPainter painter(const_cast<ChatMessageListView&>(*this));
    if (entry.kind != ChatListEntry::Kind::message || !session_)
        return painter.layOut(row, width, nullptr, {}, nullptr);
    const QUuid& id = session_->chatMessages().at(entry.messageIndex).id;
    // Everything here that can change a message's height is part of the key. A changed message
    // gets a higher revision, so its old entry is simply not found any more.
    const HeightKey key { id, width, int(fontSize_ * 10), classic_, aboveBits(entry.above),
        revisions_.value(id) };
    if (const auto found = heights_.constFind(key); found != heights_.constEnd())
        return *found;
    const int height = painter.layOut(row, width, nullptr, {}, nullptr);
    // Counts real measurements; heights found in the cache do not add to it.
    ++measured_;
    heights_.insert(key, height);
    return height;
}

QRect ChatMessageListView::lineRect(int row)
{
    ensureLaidOut();
    if (row < 0 || row >= geometry_.count())
        return {};
    // From list to viewport coordinates: a line at 1200 with the list scrolled to 1000 is at 200.
    // A line wholly outside gives an empty rectangle, which callers take as "not on screen".
    const QRect rect(0, int(geometry_.top(row) - scrollTop()), viewport()->width(), geometry_.height(row));
    return rect.intersects(viewport()->rect()) ? rect : QRect();
}

int ChatMessageListView::rowOfMessage(const QUuid& messageId) const
{
    if (!session_)
        return -1;
    const ChatMessageList& messages = session_->chatMessages();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        // The message's index is not its row, since the list has other lines than messages too;
        // the model translates it.
        if (messages.at(i).id == messageId)
            return model_.rowOfMessage(i);
    }
    return -1;
}

std::optional<ChatRowHits> ChatMessageListView::lineParts(int row)
{
    if (lineRect(row).isEmpty())
        return std::nullopt;
    // Laid out without painting, at the place where the line stands now, so the rectangles in the
    // result are in viewport coordinates.
    ChatRowHits hits;
    ChatRowPainter(*this).layOut(
        row, viewport()->width(), nullptr, QPoint(0, int(geometry_.top(row) - scrollTop())), &hits);
    return hits;
}

QList<int> ChatMessageListView::visibleRows()
{
    ensureLaidOut();
    QList<int> rows;
    if (geometry_.count() == 0)
        return rows;
    // Rows cut by the top or bottom edge count as visible.
    const qint64 top = scrollTop();
    for (int row = geometry_.rowAt(top);
         row < geometry_.count() && geometry_.top(row) < top + viewport()->height(); ++row)
        rows.append(row);
    return rows;
}

// MARK: laying out

void ChatMessageListView::invalidateLayout()
{
    // Only marks: ten changes in a row cost one layout, made at the next paint or the next
    // question that needs positions.
    dirty_ = true;
    viewport()->update();
}

void ChatMessageListView::ensureLaidOut()
{
    if (dirty_ || laidOutWidth_ != viewport()->width())
        layOutViewport();
}

qint64 ChatMessageListView::scrollTop() const
{
    // The place is worked out, never stored. With 5000 pixels of lines in a viewport of 600 the
    // limit is 4400; an anchor line at 3000 with offset 40 gives 3040, and a list at its bottom
    // gives 4400 whatever its lines grow to. A list shorter than the viewport gives 0.
    const qint64 limit = std::max<qint64>(geometry_.total() - viewport()->height(), 0);
    if (atBottom_)
        return limit;
    return std::clamp<qint64>(geometry_.top(anchorRow_) + anchorOffset_, 0, limit);
}

bool ChatMessageListView::measure(int row)
{
    // The result says whether a guess was replaced; `layOutViewport` goes on measuring for as long
    // as it was.
    if (geometry_.isMeasured(row))
        return false;
    geometry_.setHeight(row, lineHeight(row), true);
    return true;
}

int ChatMessageListView::estimate(int row) const
{
    // A rough guess from the body's length, without looking at the neighbours: only lines on screen are
    // ever measured, and the anchor keeps the reader's place when a guess is replaced.
    const int paging = model_.rowCount() - (session_ ? int(session_->chatMessages().size()) : 0) - 1;
    // The rows that are neither messages nor the bottom marker come first: 102 rows for 100
    // messages leave 102 - 100 - 1 = 1, so row 1 is message 0 and row 0 gives -1, the paging row.
    const qsizetype index = row - paging;
    if (!session_ || index < 0)
        return int(fontSize_ * 2.5);
    if (index >= session_->chatMessages().size())
        return 1; // the bottom marker
    const ClientChatMessage& message = session_->chatMessages().at(index);
    const double line = fontSize_ * 1.6;
    // The lower limit of 100 keeps a viewport that is very narrow or has no size yet from giving a
    // zero or negative width to divide by.
    const int textWidth = std::max(viewport()->width() - 2 * horizontalPadding - (classic_ ? 0 : 50), 100);
    const double characters = std::max<double>(message.body.size(), 1);
    // A character is taken as 0.6 of the font size wide. At size 13, 400 characters in a width of
    // 500 are 6.24 lines, rounded up to 7; with lines of 20.8, one more for the head and 10 of
    // margin, the guess is 176.
    const int lines = int(std::ceil(characters * fontSize_ * 0.6 / textWidth));
    double height = lines * line + line + 10;
    if (message.type == u"attachment")
        height += 150;
    height += message.linkPreviews.size() * 120.0 + (message.reactions.isEmpty() ? 0 : line + 8);
    return std::max(int(height), 1);
}

void ChatMessageListView::layOutViewport()
{
    // Cleared before the work: `visibleRows` below calls `ensureLaidOut`, which would otherwise
    // come back in here without end.
    dirty_ = false;
    if (laidOutWidth_ != viewport()->width()) {
        // Text wraps differently at another width, so measured heights no longer hold. Before the
        // first layout the stored width is negative and nothing has been measured.
        if (laidOutWidth_ >= 0)
            geometry_.forgetMeasurements();
        laidOutWidth_ = viewport()->width();
    }
    const int count = geometry_.count();
    const int height = viewport()->height();
    if (count == 0) {
        applyScrollBar();
        return;
    }
    // Lines may have been removed since the anchor was set; an index past the end goes to the last
    // line.
    anchorRow_ = std::clamp(anchorRow_, 0, count - 1);
    // Measure what is on screen until nothing new comes into view.  A line measured above the anchor moves
    // the anchor's top, not the picture: the screen's top edge is always the anchor's top and the offset.
    for (int pass = 0; pass < 64; ++pass) {
        // Worked out again for each pass: with the list at its end, lines that measure shorter
        // than guessed lower the total, and the top moves up to lines not measured yet. The limit
        // on passes bounds the work if that does not settle.
        const qint64 top = scrollTop();
        bool changed = false;
        for (int row = geometry_.rowAt(top); row < count && geometry_.top(row) < top + height; ++row)
            changed |= measure(row);
        if (!changed)
            break;
    }
    anchorAt(scrollTop()); // the first line on screen, now measured, carries the place from here on
    applyScrollBar();
    const QList<int> rows = visibleRows();
    placeCards(rows);
    placePagingIndicator(rows);
    viewport()->update();
}

void ChatMessageListView::placePagingIndicator(const QList<int>& rows)
{
    const bool loading = session_ && session_->isLoadingHistory();
    for (int row : rows) {
        // Shown only where the paging row is on screen during a load; in any other case the loop
        // runs out and the indicator is hidden, but kept for the next time.
        if (!loading || model_.entry(row).kind != ChatListEntry::Kind::pagingRow)
            continue;
        if (!pagingBusy_)
            pagingBusy_ = new BusyIndicator(16, viewport());
        const QRect line(
            0, int(geometry_.top(row) - scrollTop()), viewport()->width(), geometry_.height(row));
        QRect spot(QPoint(), pagingBusy_->sizeHint());
        spot.moveCenter(line.center());
        pagingBusy_->setGeometry(spot);
        pagingBusy_->show();
        return;
    }
    if (pagingBusy_)
        pagingBusy_->hide();
}

void ChatMessageListView::anchorAt(qint64 y)
{
    anchorRow_ = std::max(geometry_.rowAt(y), 0);
    anchorOffset_ = int(std::max<qint64>(y - geometry_.top(anchorRow_), 0));
}

void ChatMessageListView::applyScrollBar()
{
    const qint64 limit = std::max<qint64>(geometry_.total() - viewport()->height(), 0);
    const qint64 top = scrollTop();
    // Setting the range or the value makes the bar emit `valueChanged`. This flag tells `scrolled`
    // that it was not the reader, or the anchor just worked out would be moved again.
    adjusting_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(limit));
    bar->setValue(int(top));
    // The base from which `scrolled` counts the reader's next step, so it has to follow whatever
    // is put into the bar here.
    shownTop_ = int(top);
    adjusting_ = false;
}

void ChatMessageListView::placeCards(const QList<int>& rows)
{
    if (!session_)
        return;
    const qint64 top = scrollTop();
    QSet<QUuid> shown;
    QList<QUuid> stale;
    for (int row : rows) {
        const ChatListEntry entry = model_.entry(row);
        if (entry.kind != ChatListEntry::Kind::message)
            continue;
        const ClientChatMessage& message = session_->chatMessages().at(entry.messageIndex);
        if (message.type != u"attachment" && message.linkPreviews.isEmpty())
            continue;
        ChatRowHits hits;
        // No painter is passed: this run is for the rectangles where the cards belong, and for the
        // height the line has with its cards as they are now.
        const int height = ChatRowPainter(*this).layOut(
            row, viewport()->width(), nullptr, QPoint(0, int(geometry_.top(row) - top)), &hits);
        // A card whose picture was decoded while it was hidden asked for no new size, yet is placed at
        // it now: its line is measured again rather than the picture reaching into the line below.
        if (height != geometry_.height(row))
            stale.append(message.id);
        RowCards& cards = cards_[message.id];
        cards.lastUse = ++useCounter_;
        shown.insert(message.id);
        if (cards.attachment && hits.attachment.isValid()) {
            cards.attachment->setGeometry(hits.attachment);
            cards.attachment->show();
        }
        // There may be fewer rectangles than cards or the other way round, so only the pairs that
        // exist are placed.
        for (int i = 0; i < std::min(cards.previews.size(), hits.previews.size()); ++i) {
            cards.previews[i]->setGeometry(hits.previews[i]);
            cards.previews[i]->show();
        }
    }
    for (auto cards = cards_.begin(); cards != cards_.end(); ++cards) {
        if (shown.contains(cards.key()))
            continue;
        if (cards->attachment)
            cards->attachment->hide();
        for (LinkPreviewCardView* card : cards->previews)
            card->hide();
    }
    // The limit counts cards beyond those on screen: with 3 messages showing, up to 51 entries
    // stay. The least recently used hidden one goes first, and none on screen is ever chosen, so
    // the loop also ends when nothing else is left.
    while (cards_.size() > keptCards + shown.size()) {
        auto oldest = cards_.end();
        for (auto cards = cards_.begin(); cards != cards_.end(); ++cards) {
            if (!shown.contains(cards.key()) && (oldest == cards_.end() || cards->lastUse < oldest->lastUse))
                oldest = cards;
        }
        if (oldest == cards_.end())
            break;
        delete oldest->attachment;
        qDeleteAll(oldest->previews);
        cards_.erase(oldest);
    }
    // Told at the end, once `cards_` is no longer being walked. The higher revision makes the next
    // layout measure afresh instead of finding the old height in the cache.
    for (const QUuid& id : stale)
        messageChanged(id);
}

void ChatMessageListView::changed(int first, int last)
{
    // The difference is compared, not the count: rows 0 to 64 still go one by one, rows 0 to 65
    // are a bulk change.
    if (last - first > bulkChange) {
        // The whole list (layout, divider): every height is looked up afresh, no line is made again.
        ++revision_;
        // `revision_` is part of the key for bodies but not for heights, so the bodies are made
        // again while heights known for the same width, font and surroundings are found in
        // `heights_`.
        geometry_.forgetMeasurements();
        invalidateLayout();
        return;
    }
    for (int row = std::max(first, 0); row <= last && row < geometry_.count(); ++row) {
        const ChatListEntry entry = model_.entry(row);
        if (entry.kind == ChatListEntry::Kind::message && session_) {
            const QUuid& id = session_->chatMessages().at(entry.messageIndex).id;
            ++revisions_[id];
            // Looked up before the index operator is used, because that would add an empty entry
            // for a message without cards.
            if (RowCards* cards = cards_.contains(id) ? &cards_[id] : nullptr) {
                // The message may have new previews or another file: its cards are made again.
                delete cards->attachment;
                qDeleteAll(cards->previews);
                cards_.remove(id);
            }
        }
        geometry_.forget(row);
    }
    invalidateLayout();
}

void ChatMessageListView::messageChanged(const QUuid& messageId)
{
    const int row = rowOfMessage(messageId);
    if (row < 0)
        return;
    // Unlike `changed`, this keeps the cards: it is their new state or picture that calls for
    // measuring, and making them again would throw it away.
    ++revisions_[messageId];
    geometry_.forget(row);
    invalidateLayout();
}

void ChatMessageListView::rowsInserted(int first, int last)
{
    const int added = last - first + 1;
    // The rows go in with no height and get their guesses next, as `estimate` needs no neighbours.
    geometry_.insert(first, added, 0);
    for (int row = first; row <= last; ++row)
        geometry_.setHeight(row, estimate(row), false);
    // Older lines put in above the reader must not move the text: with the anchor at 5, twenty
    // lines inserted at 1 make it 25. In a list that was empty before there is no place to keep,
    // and the anchor stays at 0.
    if (anchorRow_ >= first && geometry_.count() > added)
        anchorRow_ += added;
    invalidateLayout();
}

void ChatMessageListView::rowsRemoved(int first, int last)
{
    const int removed = last - first + 1;
    geometry_.remove(first, removed);
    // A removal above the anchor shifts it along with its line. If the anchor's own line is
    // removed, the line that moves into the gap takes over from its top; should there be none, the
    // next layout clamps it.
    if (anchorRow_ > last) {
        anchorRow_ -= removed;
    } else if (anchorRow_ >= first) {
        anchorRow_ = first;
        anchorOffset_ = 0;
    }
    invalidateLayout();
}

void ChatMessageListView::modelReset()
{
    geometry_.clear();
    geometry_.insert(0, model_.rowCount(), 0);
    // All heights are guesses again, and only the lines that come on screen will be measured.
    for (int row = 0; row < geometry_.count(); ++row)
        geometry_.setHeight(row, estimate(row), false);
    anchorRow_ = 0;
    anchorOffset_ = 0;
    atBottom_ = true;
    // A selection does not outlive a reset. `current_` is left as it is: `currentRow` looks it up
    // by id among the new lines and forgets it if it is gone.
    selection_.reset();
    onPagingRow_ = false;
    invalidateLayout();
}

// MARK: pieces

AttachmentCardView* ChatMessageListView::attachmentCard(const ClientChatMessage& message)
{
    RowCards& cards = cards_[message.id];
    if (!cards.attachment) {
        AttachmentCardActions actions = cardActions_ ? cardActions_(message) : AttachmentCardActions {};
        const QUuid id = message.id;
        // Replaces any preview callback the supplied actions carry: the handler is called first,
        // then the signal. The id is copied, since the message reference does not last as long as
        // the card.
        actions.onPreview = [this, id](const QByteArray& bytes, const QString& fileName) {
            if (previewHandler_)
                previewHandler_(bytes, fileName);
            emit attachmentPreviewRequested(id);
        };
        cards.attachment
            = new AttachmentCardView(message, session_ ? &session_->fileTransferManager() : nullptr,
                thumbnails_, fontSize_, std::move(actions), viewport());
        // Stays hidden until `placeCards` has a rectangle for it, or it would show in the
        // viewport's corner.
        cards.attachment->hide();
    }
    cards.lastUse = ++useCounter_;
    return cards.attachment;
}

LinkPreviewCardView* ChatMessageListView::previewCard(const ClientChatMessage& message, int index)
{
    RowCards& cards = cards_[message.id];
    // Fills the list up to the index asked for, so a card's position is also its preview's index.
    // The index must lie within the message's previews.
    while (cards.previews.size() <= index) {
        auto* card = new LinkPreviewCardView(
            message.linkPreviews.at(cards.previews.size()), previewPictures_, fontSize_, viewport());
        connect(card, &LinkPreviewCardView::openInBrowser, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
        card->hide();
        cards.previews.append(card);
    }
    cards.lastUse = ++useCounter_;
    return cards.previews.at(index);
}

std::shared_ptr<const ChatBodyDocument> ChatMessageListView::plainBody(
    const QString& text, const QFont& font, const QColor& colour, bool italic) const
{
    // The text comes last in the key, so nothing typed into a message can be taken for the font,
    // colour or slant in front of it.
    const QString key
        = font.key() + QLatin1Char('\x1f') + colour.name(QColor::HexArgb) + (italic ? u'i' : u'-') + text;
    if (auto* found = plainText_.object(key))
        return *found;
    auto body = std::make_shared<ChatBodyDocument>();
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    QFont shown = font;
    shown.setItalic(italic);
    document->setDefaultFont(shown);
    QTextCursor cursor(document.get());
    QTextCharFormat format;
    format.setForeground(colour);
    // Inserted as plain text: markup characters in a message are shown as they are and not
    // interpreted.
    cursor.insertText(text, format);
    body->blocks.push_back({ ChatRichText::Block::Kind::text, std::move(document) });
    std::shared_ptr<const ChatBodyDocument> shared = std::move(body);
    // The cache holds just one share of the document. When it drops an entry, a line still using
    // the body keeps it alive.
    plainText_.insert(key, new std::shared_ptr<const ChatBodyDocument>(shared));
    return shared;
}

std::shared_ptr<const ChatBodyDocument> ChatMessageListView::rowBody(const ClientChatMessage& message,
    const ChatRowContent& content, const QFont& font, const ChatTextColours& colours, qreal editedSize) const
{
    // The font and the text colours are not in the key; `changeEvent` clears the cache when the
    // palette, font or style changes.
    const BodyKey key { message.id, revisions_.value(message.id), revision_, int(fontSize_ * 10), classic_,
        content.body, content.bodyColour, content.bodyItalic, content.editedSuffix };
    // The key does not hold the text, so it is compared as well before a kept body is used.
    if (const RowBody* found = rowBodies_.object(key); found && found->text == content.bodyText)
        return found->document;
    auto document = content.body == ChatRowContent::Body::rich
        ? richText_.body(content.bodyText, content.editedSuffix, font, colours, editedSize)
        : plainBody(content.bodyText, font, colours.text, content.bodyItalic);
    keepShapedGlyphs(*document);
    rowBodies_.insert(key, new RowBody { content.bodyText, document });
    return document;
}

std::optional<ChatRowHits> ChatMessageListView::hitsAt(QPoint position, int* rowOut)
{
    ensureLaidOut();
    if (geometry_.count() == 0)
        return std::nullopt;
    const qint64 y = scrollTop() + position.y();
    const int row = geometry_.rowAt(y);
    // In a list shorter than the viewport, the space below the last line belongs to no line, so a
    // click there must not hit the last one.
    if (row < 0 || y >= geometry_.total())
        return std::nullopt;
    ChatRowHits hits;
    ChatRowPainter(*this).layOut(
        row, viewport()->width(), nullptr, QPoint(0, int(geometry_.top(row) - scrollTop())), &hits);
    if (rowOut)
        *rowOut = row;
    return hits;
}

std::optional<std::pair<int, int>> ChatMessageListView::textPosition(
    const ChatRowHits& hits, QPoint position) const
{
    if (hits.texts.isEmpty())
        return std::nullopt;
    for (const ChatRowHits::Text& text : hits.texts) {
        // Takes the first text that ends below the point, or the last of them, so a drag above or
        // below the message still gives a place in it.
        if (position.y() < text.rect.bottom() || &text == &hits.texts.back()) {
            const QPointF inside = position - text.rect.topLeft();
            int at = text.document->documentLayout()->hitTest(inside, Qt::FuzzyHit);
            // The character count includes the final paragraph mark, so the last cursor position
            // is one less: "abc" counts 4 and its end is position 3.
            if (at < 0)
                at = inside.y() < 0 ? 0 : text.document->characterCount() - 1;
            return std::pair(text.block, at);
        }
    }
    return std::nullopt;
}

QString ChatMessageListView::selectedText() const
{
    if (!selection_ || !session_)
        return {};
    const int row = rowOfMessage(selection_->messageId);
    if (row < 0)
        return {};
    ChatRowHits hits;
    ChatRowPainter(const_cast<ChatMessageListView&>(*this))
        .layOut(row, viewport()->width(), nullptr, {}, &hits);
    // Ordered by place in the message, so a drag upwards copies the same text as one downwards.
    const auto [from, to] = selection_->ordered();
    QStringList parts;
    for (const ChatRowHits::Text& text : hits.texts) {
        if (text.block < from.first || text.block > to.first)
            continue;
        QTextCursor cursor(text.document);
        // The first block starts at the selection's start, the last one ends at its end, and those
        // between are taken whole: from block 0, position 5 to block 2, position 3 gives the rest
        // of block 0, all of block 1 and three characters of block 2.
        cursor.setPosition(text.block == from.first ? from.second : 0);
        cursor.setPosition(text.block == to.first ? to.second : text.document->characterCount() - 1,
            QTextCursor::KeepAnchor);
        // Qt gives paragraph and line breaks as their Unicode separators, which other programs may
        // not take for line ends when pasted.
        parts.append(cursor.selectedText()
                         .replace(QChar::ParagraphSeparator, u'\n')
                         .replace(QChar::LineSeparator, u'\n'));
    }
    return parts.join(u'\n');
}

bool ChatMessageListView::copySelection()
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps its content, and the false result lets the key
    // press go on.
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void ChatMessageListView::setHovered(const std::optional<QUuid>& messageId, const QRect& rect)
{
    // Only a change of message is told; moving within the same row emits nothing. Leaving all rows
    // is told as a null id with an empty rectangle.
    if (messageId == hovered_)
        return;
    hovered_ = messageId;
    emit messageHovered(messageId.value_or(QUuid()), messageId ? rect : QRect());
    viewport()->update();
}

// MARK: events

bool ChatMessageListView::viewportEvent(QEvent* event)
{
    // The viewport gets this event when one of its child widgets reports a new size; the cards are
    // such children.
    if (event->type() == QEvent::LayoutRequest)
        cardsResized();
    return QAbstractScrollArea::viewportEvent(event);
}

void ChatMessageListView::cardsResized()
{
    // A card asks for another size when its picture was decoded or its state changed: its line is measured
    // again, with the reader's place kept.
    QList<QUuid> grown;
    for (auto cards = cards_.cbegin(); cards != cards_.cend(); ++cards) {
        const AttachmentCardView* attachment = cards->attachment;
        // Hidden cards are skipped: `placeCards` compares the heights itself when it brings one
        // back.
        bool resized = attachment && attachment->isVisible()
            && attachment->sizeHint().boundedTo(QSize(attachment->width(), 100000)).height()
                != attachment->height();
        for (const LinkPreviewCardView* card : cards->previews)
            resized |= card->isVisible() && card->heightForWidth(card->width()) != card->height();
        if (resized)
            grown.append(cards.key());
    }
    for (const QUuid& id : grown)
        messageChanged(id);
}

void ChatMessageListView::paintEvent(QPaintEvent* event)
{
    ensureLaidOut();
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qint64 top = scrollTop();
    const int width = viewport()->width();
    ChatRowPainter rows(*this);
    // Only the lines that touch the area to be repainted are laid out, from the one at its top
    // down to the first that starts below it.
    for (int row = geometry_.rowAt(top + area.top()); row >= 0 && row < geometry_.count(); ++row) {
        const int y = int(geometry_.top(row) - top);
        if (y > area.bottom())
            break;
        rows.layOut(row, width, &painter, QPoint(0, y), nullptr);
    }
    // After the lines, so that none of them paints over the ring.
    if (const QRect focus = focusRect(); focus.intersects(area))
        paintFocus(painter, focus);
}

void ChatMessageListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // `ensureLaidOut` notices a new width by itself but not a new height, which changes the scroll
    // range and how many lines are on screen.
    invalidateLayout();
    ensureLaidOut();
}

void ChatMessageListView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Starts the waiting time in `maybePage` again, so a list that has just been shown does not
    // ask for older messages by itself.
    shownAt_ = session_ ? session_->scheduler().now() : QDateTime::currentDateTimeUtc();
    if (session_)
        session_->scheduler().schedule(firstScrollDelay, this, [this] { scrollToEnd(); });
}

void ChatMessageListView::scrollContentsBy(int, int)
{
    // The picture is drawn from the anchor; the scroll bar's own moves arrive through `scrolled`.
}

void ChatMessageListView::mousePressEvent(QMouseEvent* event)
{
    pressedAt_ = event->position().toPoint();
    selecting_ = false;
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    int row = -1;
    const auto hits = hitsAt(*pressedAt_, &row);
    if (hits && !hits->messageId.isNull()) {
        makeCurrent(row); // the keyboard goes on from the message clicked
        // `textPosition` finds the nearest place even for a point far from the text, so the press
        // must also lie in a text's rectangle, with a little slack, before a selection starts.
        if (const auto at = textPosition(*hits, *pressedAt_);
            at && std::any_of(hits->texts.cbegin(), hits->texts.cend(), [&](const ChatRowHits::Text& text) {
                return text.rect.adjusted(-4, -2, 4, 2).contains(*pressedAt_);
            })) {
            // Both ends start at the same place. `mouseMoveEvent` moves only the second, and if
            // they are still equal at the release the selection is dropped.
            selection_ = ChatTextSelection { hits->messageId, at->first, at->second, at->first, at->second };
            selecting_ = true;
            viewport()->update();
            return;
        }
    }
    if (selection_) {
        selection_.reset();
        viewport()->update();
    }
}

void ChatMessageListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    int row = -1;
    const auto hits = hitsAt(position, &row);
    if (selecting_ && (event->buttons() & Qt::LeftButton) && selection_) {
        // A selection stays in the message where it began: the pointer is measured against that
        // message's texts even when it is over another. The row is looked up by id on every move,
        // as lines may have arrived during the drag.
        const int selectedRow = rowOfMessage(selection_->messageId);
        if (selectedRow >= 0) {
            ChatRowHits own;
            const QPoint origin(0, int(geometry_.top(selectedRow) - scrollTop()));
            ChatRowPainter(*this).layOut(selectedRow, viewport()->width(), nullptr, origin, &own);
            if (const auto at = textPosition(own, position)) {
                selection_->block = at->first;
                selection_->position = at->second;
                viewport()->update();
            }
        }
        // While text is being selected, the hovered row does not change.
        return;
    }
    if (hits && !hits->messageId.isNull())
        setHovered(hits->messageId, hits->row);
    else
        setHovered(std::nullopt, {});
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ChatMessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const bool click = pressedAt_ && (position - *pressedAt_).manhattanLength() < dragDistance;
    pressedAt_.reset();
    selecting_ = false;
    // A press without a drag leaves an empty selection, which is removed before the click is dealt
    // with.
    if (selection_ && selection_->anchorBlock == selection_->block
        && selection_->anchorPosition == selection_->position)
        selection_.reset();
    if (!click || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const auto hits = hitsAt(position);
    if (!hits)
        return;
    // The first part that matches takes the click: the paging row, the avatar, a chip, then a link
    // in the text. Another person's avatar takes it too, though nothing is emitted.
    if (hits->pagingRow) {
        if (session_ && !session_->isLoadingHistory())
            session_->loadOlderHistory();
        return;
    }
    if (hits->avatar.contains(position)) {
        if (hits->avatarIsMine)
            emit ownAvatarClicked();
        return;
    }
    for (const ChatRowHits::Chip& chip : hits->chips) {
        if (chip.rect.contains(position)) {
            emit reactionChipClicked(hits->messageId, chip.name);
            return;
        }
    }
    for (const ChatRowHits::Text& text : hits->texts) {
        if (!text.rect.contains(position))
            continue;
        // The position is made relative to the text's own document, which knows nothing of where
        // it stands in the list.
        const QString anchor = text.document->documentLayout()->anchorAt(position - text.rect.topLeft());
        if (!anchor.isEmpty() && ChatRichTextDocument::route(anchor) == ChatLinkRoute::openInBrowser)
            QDesktopServices::openUrl(QUrl(anchor));
    }
}

void ChatMessageListView::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHovered(std::nullopt, {});
}

void ChatMessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard (the Menu key, Shift+F10) the menu is the current message's, at its line; with no
    // current message the newest on screen becomes the current one.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (!session_ || pagingRowIsCurrent())
            return; // the paging row is a button, with no menu of its own
        int row = currentRow();
        if (row < 0) {
            row = newestRowOnScreen();
            if (row < 0)
                return;
            makeCurrent(row);
        }
        // First, because `lineParts` gives nothing for a line that is off screen.
        scrollIntoView(row);
        const auto parts = lineParts(row);
        if (!parts)
            return;
        // Cut to the viewport, so the menu of a line taller than the screen still opens inside it.
        const QRect line = parts->row.intersected(viewport()->rect());
        emit messageContextMenuRequested(
            parts->messageId, viewport()->mapToGlobal(QPoint(line.center().x(), line.top() + 8)));
        return;
    }
    const auto hits = hitsAt(event->pos()); // the viewport's coordinates, as the scroll area forwards it
    if (hits && !hits->messageId.isNull())
        emit messageContextMenuRequested(hits->messageId, event->globalPos());
}

void ChatMessageListView::changeEvent(QEvent* event)
{
    // Bodies carry the palette's colours and the view's font.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        rowBodies_.clear();
    QAbstractScrollArea::changeEvent(event);
}

void ChatMessageListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && copySelection())
        return;
    // Taken before the base class sees the keys, which would scroll the area instead of moving the
    // current line.
    if (const auto move = cursorMove(event)) {
        moveCursor(*move);
        return;
    }
    if (isActivation(event) && pagingRowIsCurrent()) {
        activatePagingRow();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ChatMessageListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // The list's own focus is told after this handler; the row a reader should read follows it.
    if (session_ && currentRow() >= 0)
        session_->scheduler().schedule(std::chrono::milliseconds(0), this, [this] { announceCurrent(); });
}

void ChatMessageListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// MARK: the keyboard's place

std::optional<QUuid> ChatMessageListView::currentMessage() const
{
    // `currentRow` is asked first because it clears `current_` when the message has gone. On the
    // paging row `current_` is empty already, so the result is empty there as well.
    return currentRow() >= 0 ? current_ : std::nullopt;
}

int ChatMessageListView::currentRow() const
{
    // The paging row can only be the first line. If it is no longer there the answer is -1, which
    // `pagingStateChanged` uses to move the reader on.
    if (onPagingRow_)
        return model_.rowCount() > 0 && model_.entry(0).kind == ChatListEntry::Kind::pagingRow ? 0 : -1;
    if (!current_ || !session_)
        return -1;
    // Lines come and go around it: the place looked up last is checked first, and searched for only when
    // another message stands there now.
    const ChatListEntry entry = currentRow_ >= 0 && currentRow_ < model_.rowCount()
        ? model_.entry(currentRow_)
        : ChatListEntry { ChatListEntry::Kind::bottomMarker, -1, {} };
    if (entry.kind == ChatListEntry::Kind::message
        && session_->chatMessages().at(entry.messageIndex).id == *current_)
        return currentRow_;
    currentRow_ = rowOfMessage(*current_);
    // The message has left the list, so it stops being current instead of being searched for at
    // every call.
    if (currentRow_ < 0)
        current_.reset();
    return currentRow_;
}

bool ChatMessageListView::setCurrentMessage(const QUuid& messageId)
{
    const int row = rowOfMessage(messageId);
    if (row < 0)
        return false;
    makeCurrent(row);
    scrollIntoView(row);
    return true;
}

std::optional<ChatMessageListView::CursorMove> ChatMessageListView::cursorMove(const QKeyEvent* event)
{
    // The keypad modifier is ignored, since keypad arrows carry it, and on macOS the ordinary
    // arrows do too. With Shift, Ctrl or another modifier the key is not a cursor move.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Up:
        return CursorMove::previous;
    case Qt::Key_Down:
        return CursorMove::next;
    case Qt::Key_Home:
        return CursorMove::first;
    case Qt::Key_End:
        return CursorMove::last;
    case Qt::Key_PageUp:
        return CursorMove::pageUp;
    case Qt::Key_PageDown:
        return CursorMove::pageDown;
    default:
        return std::nullopt;
    }
}

bool ChatMessageListView::isActivation(const QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

void ChatMessageListView::moveCursor(CursorMove move)
{
    ensureLaidOut();
    const int from = currentRow();
    int row = -1;
    // Home and End need no current line. Home stops on the paging row if there is one, as the
    // keyboard can reach it like a message.
    if (move == CursorMove::first)
        row = cursorRowFrom(0, 1);
    else if (move == CursorMove::last)
        row = cursorRowFrom(model_.rowCount() - 1, -1);
    else if (from < 0)
        row = newestRowOnScreen(); // the first press picks a message where the reader is
    else
        row = cursorTarget(move, from);
    // Nothing further in that direction: the current line stays, and is still scrolled into view
    // if the reader had moved away from it.
    if (row < 0)
        row = from;
    if (row < 0)
        return;
    makeCurrent(row);
    scrollIntoView(row);
}

int ChatMessageListView::cursorTarget(CursorMove move, int from)
{
    const int step = move == CursorMove::previous || move == CursorMove::pageUp ? -1 : 1;
    if (move == CursorMove::previous || move == CursorMove::next)
        return cursorRowFrom(from + step, step);
    // A page is the farthest message whose top is at most the viewport's height away, and at least the
    // next one.  The lines passed are measured on the way: a guessed height would make a page of lines
    // still off screen longer or shorter than the screen.
    const qint64 page = std::max(viewport()->height(), 1);
    measure(from);
    int target = -1;
    for (int next = cursorRowFrom(from + step, step); next >= 0; next = cursorRowFrom(next + step, step)) {
        measure(next);
        // With lines of 100 and a viewport of 350, the tops passed are 100, 200 and 300 away, and
        // the one at 400 ends the search: the page is three lines. The first line found is taken
        // whatever its distance, so a very tall line cannot stop the cursor.
        if (target >= 0 && std::abs(geometry_.top(next) - geometry_.top(from)) > page)
            break;
        target = next;
    }
    return target;
}

int ChatMessageListView::messageRowFrom(int row, int step) const
{
    for (; row >= 0 && row < model_.rowCount(); row += step) {
        // Looks at the given row itself first. `cursorRowFrom` differs in that it stops at the
        // paging row too.
        if (model_.entry(row).kind == ChatListEntry::Kind::message)
            return row;
    }
    return -1;
}

int ChatMessageListView::cursorRowFrom(int row, int step) const
{
    for (; row >= 0 && row < model_.rowCount(); row += step) {
        const ChatListEntry::Kind kind = model_.entry(row).kind;
        if (kind == ChatListEntry::Kind::message || kind == ChatListEntry::Kind::pagingRow)
            return row;
    }
    return -1;
}

int ChatMessageListView::newestRowOnScreen()
{
    const QList<int> rows = visibleRows();
    // From the bottom up, so the first message met is the newest; it may be only partly visible.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (model_.entry(*row).kind == ChatListEntry::Kind::message)
            return *row;
    }
    return -1;
}

void ChatMessageListView::makeCurrent(int row)
{
    const ChatListEntry entry = model_.entry(row);
    if (!session_)
        return;
    if (entry.kind == ChatListEntry::Kind::pagingRow) {
        const bool moved = !onPagingRow_;
        onPagingRow_ = true;
        // Remembered so that `pagingStateChanged` announces only a change from the state the
        // reader was told of here.
        pagingRowLoading_ = session_->isLoadingHistory();
        current_.reset();
        currentRow_ = -1;
        viewport()->update();
        if (moved)
            announceCurrent();
        return;
    }
    if (entry.kind != ChatListEntry::Kind::message)
        return;
    const QUuid id = session_->chatMessages().at(entry.messageIndex).id;
    // A click on the line that is already current announces nothing again. Lines that are neither
    // message nor paging row have returned above and leave the current line as it was.
    const bool moved = onPagingRow_ || current_ != id;
    onPagingRow_ = false;
    current_ = id;
    currentRow_ = row;
    viewport()->update();
    if (moved)
        announceCurrent();
}

void ChatMessageListView::scrollIntoView(int row)
{
    ensureLaidOut();
    measure(row); // its own height, not a guess, decides where it goes
    const qint64 top = geometry_.top(row);
    const int height = geometry_.height(row);
    const qint64 shown = scrollTop();
    const int screen = viewport()->height();
    if (top >= shown && top + height <= shown + screen) {
        layOutViewport(); // lines measured by a page move changed the scroll bar's range, not the picture
        return;
    }
    // A line above the screen, or one too tall to fit, is put with its top at the top of the
    // screen, where reading starts.
    if (top < shown || height >= screen) {
        anchorRow_ = row;
        anchorOffset_ = 0;
        atBottom_ = false;
    } else if (messageRowFrom(row + 1, 1) < 0) {
        atBottom_ = true; // the newest message: the list keeps to the bottom again
    } else {
        // The line's bottom at the screen's bottom, held by the line itself, so the lines above it that
        // come into view and are measured do not move it.
        anchorRow_ = row;
        // Negative on purpose: a line of 80 in a viewport of 600 gives -520, so the screen starts
        // 520 above the line's top and ends exactly at its bottom.
        anchorOffset_ = height - screen;
        atBottom_ = false;
    }
    layOutViewport();
}

void ChatMessageListView::activatePagingRow()
{
    // A request that is still running is not sent a second time.
    if (session_ && !session_->isLoadingHistory())
        session_->loadOlderHistory();
}

void ChatMessageListView::pagingStateChanged()
{
    if (!onPagingRow_ || !session_)
        return;
    if (currentRow() < 0) {
        // No earlier history after all: the oldest message is where the reader goes on from.
        onPagingRow_ = false;
        if (const int first = messageRowFrom(0, 1); first >= 0) {
            // Leaves the paging row for good: `makeCurrent` also announces the message, and the
            // scroll shows it.
            makeCurrent(first);
            scrollIntoView(first);
        }
        return;
    }
    if (session_->isLoadingHistory() != pagingRowLoading_) {
        pagingRowLoading_ = session_->isLoadingHistory();
        announceCurrent(); // "Loading…" and back, read where the reader stands
    }
}

void ChatMessageListView::announceCurrent()
{
    // Without the keyboard focus nothing is told, or a screen reader would be pulled here from
    // where its user is working.
    if (!QAccessible::isActive() || !hasFocus())
        return;
    auto* list = dynamic_cast<ChatListAccessible*>(QAccessible::queryAccessibleInterface(this));
    const int item = list ? list->currentItem() : -1;
    if (item < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child is numbered by accessible item, not by row: the two differ, since separators and
    // dividers are items of their own.
    focus.setChild(item);
    QAccessible::updateAccessibility(&focus);
}

QRect ChatMessageListView::focusRect()
{
    const int row = currentRow();
    if (!hasFocus() || row < 0)
        return {};
    // Empty while the current line is scrolled away, so no ring is drawn then.
    const auto parts = lineParts(row);
    return parts ? parts->row.adjusted(3, 1, -3, -1) : QRect();
}

void ChatMessageListView::paintFocus(QPainter& painter, const QRect& rect) const
{
    // The palette's selection colour, so a dark palette gets its own light mark: a faint wash under the
    // row and a ring around it.
    QColor wash = palette().color(QPalette::Highlight);
    wash.setAlphaF(0.12f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 6, 6);
    painter.restore();
}

// MARK: scrolling rules

void ChatMessageListView::conversationSwitched()
{
    onPagingRow_ = false;
    followedAnchor_.reset(); // another conversation's history: its first anchor is followed again
    if (!session_)
        return;
    shownAt_ = session_->scheduler().now();
    // Hides the lines while the new conversation is filled in. `messagesPlaced` shows them again,
    // and the timer does so after the limit if that signal does not come.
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
    // Only a new anchor moves the list: the same one told again with the next request for history
    // would pull the reader back down to where the last page began.
    if (!session_ || !session_->historyAnchor() || session_->historyAnchor() == followedAnchor_)
        return;
    followedAnchor_ = session_->historyAnchor();
    const int row = rowOfMessage(*session_->historyAnchor());
    if (row < 0)
        return;
    // Puts the top of the anchor's message at the top of the screen. Leaving the bottom state is
    // part of it, since `scrollTop` ignores the anchor while that is set.
    anchorRow_ = row;
    anchorOffset_ = 0;
    atBottom_ = false;
    layOutViewport();
    // The reader asked for the page from the paging row: they go on from the message they were above.
    if (onPagingRow_)
        makeCurrent(row);
}

void ChatMessageListView::scrolled(int value)
{
    if (!adjusting_) {
        // The reader moved the list.  A step moves the picture by exactly its distance from the line now
        // carrying the place, whatever the lines coming into view turn out to measure; a long jump goes to
        // where the scroll bar says.
        const int step = value - shownTop_;
        // A step of 60 pixels just adds 60 to the offset, which may run past the anchor line or
        // below zero; the layout that follows picks a new anchor. Beyond three screens the
        // position is taken from the heights known so far.
        if (std::abs(step) > 3 * std::max(viewport()->height(), 1))
            anchorAt(value);
        else
            anchorOffset_ += step;
        // Set before the layout, which reads it: at the maximum the list holds to the end from
        // then on, even if lines there turn out taller than guessed.
        atBottom_ = value >= verticalScrollBar()->maximum();
        layOutViewport();
    }
    viewport()->update();
    if (value >= verticalScrollBar()->maximum() && session_)
        session_->reachedBottom();
    // Reaching the top asks for older messages, also when the layout and not the reader brought
    // the bar there; `maybePage` holds back what comes too early.
    if (value == verticalScrollBar()->minimum())
        maybePage();
}

void ChatMessageListView::scrollToEnd()
{
    // A state and not a position: lines measured or added afterwards keep the list at its end
    // until the reader or a keyboard move leaves it.
    atBottom_ = true;
    layOutViewport();
    // Told here as well, because a scroll bar already standing at its maximum emits no change.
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
    // A list counts as at its top before the first jump to the end, and a short one does all the
    // time. The wait since it was shown keeps such a list from loading history the moment it
    // opens.
    if (shownAt_.msecsTo(session_->scheduler().now()) > autoPagingAfter.count())
        session_->loadOlderHistory();
}

} // namespace tavren
