#pragma once

#include "boardsession/ui/ChatRichTextDocument.h"
#include "chat/ChatListGeometry.h"
#include "chat/ChatListModel.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/ChatRowPainter.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

class BusyIndicator;

class AttachmentCardView;
class AttachmentThumbnails;
class ChatSession;
class LinkPreviewCardView;
class LinkPreviewPictures;

// A stretch of selected body text inside one message: block and character position at both ends, in the
// order the mouse made them.
struct ChatTextSelection {
    QUuid messageId;
    int anchorBlock = 0;
    int anchorPosition = 0;
    int block = 0;
    int position = 0;

    // Both ends as (block, position), the earlier first.
    std::pair<std::pair<int, int>, std::pair<int, int>> ordered() const
    {
        const std::pair<int, int> start(anchorBlock, anchorPosition), end(block, position);
        return start < end ? std::pair(start, end) : std::pair(end, start);
    }
};

// The conversation as a scrolling column of lines: day separators, the unread divider, the paging row and
// the messages in the bubble or classic layout.  Only the lines on screen are laid out and painted; every
// other line stands in with an estimated height until it comes into view, and the place the reader looks
// at is held as a line and an offset into it, so a measurement replacing an estimate, or a line above
// growing, never moves what is on screen; at the bottom the list stays at the bottom.  It keeps to the
// bottom when lines are appended, keeps the reader's place when older history comes in front, pages in
// older history by itself only some time after the conversation was shown, and tells the session when the
// newest line is reached.  Every delay runs on the session's scheduler with the view as context.
class ChatMessageListView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstScrollDelay { 100 };
    static constexpr std::chrono::milliseconds settleLimit { 300 };
    static constexpr std::chrono::milliseconds appendScrollDelay { 50 };
    static constexpr std::chrono::milliseconds autoPagingAfter { 1500 };
    static constexpr int horizontalPadding = 12;

    explicit ChatMessageListView(ChatSession& session, QWidget* parent = nullptr);
    ~ChatMessageListView() override;

    ChatListModel& entries() { return model_; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    void setClassicLayout(bool classic);
    void setMyAvatar(const std::optional<QString>& avatar);
    // Where an attachment card's preview goes: the window's picture preview.
    void setPreviewHandler(std::function<void(const QByteArray&, const QString&)> handler);
    // The window's delete, report and block for a message's attachment card; asked once per card made.
    void setCardActions(std::function<AttachmentCardActions(const ClientChatMessage&)> actions);
    bool isSettling() const { return settling_; }
    bool isAtBottom() const;
    // The widget a hover toolbar is placed on, over a row (the rows' coordinates are its own).
    QWidget* overlayParent() const;

    // The height a line takes at the current width; cached per message, width, size and layout.
    int lineHeight(int row) const;
    // The line's place in the viewport, laid out first when it is on screen; empty when it is not.
    QRect lineRect(int row);
    int rowOfMessage(const QUuid& messageId) const;
    // Where the parts of a line on screen are (avatar, text blocks, reaction chips, cards), in viewport
    // coordinates; none when the line is not on screen.
    std::optional<ChatRowHits> lineParts(int row);
    // How many lines were measured rather than found in the cache, for the tests and benchmarks that show
    // a live line costs one measurement, not a pass over the list.
    quint64 measuredLines() const { return measured_; }
    // The lines on screen, top to bottom, after laying them out.
    QList<int> visibleRows();
    std::optional<QUuid> hoveredMessage() const { return hovered_; }

    // The keyboard's place among the messages: the arrows, Home, End and the page keys move it from
    // message to message, the Menu key and Shift+F10 open its menu, and a screen reader is told of each
    // move.  It is held by the message's id, so lines arriving or paged in keep it on the same message; a
    // message that went away leaves none.  Above the oldest message it can stand on the paging row, where
    // Return and Space ask for earlier history as a click does; when that history comes in, or the row
    // goes, the place moves to the message that was the oldest.
    std::optional<QUuid> currentMessage() const;
    bool pagingRowIsCurrent() const { return currentRow() == 0 && onPagingRow_; }
    // Asks for earlier history as a click on the paging row does; nothing while it is loading.
    void activatePagingRow();
    // The current line (a message's or the paging row), or -1.
    int currentRow() const;
    // Makes the message current and scrolls it into view; false when it is not in the list.
    bool setCurrentMessage(const QUuid& messageId);

    const std::optional<ChatTextSelection>& selection() const { return selection_; }
    QString selectedText() const;
    // Puts the selected text on the clipboard, as Ctrl+C does; false when nothing is selected.
    bool copySelection();

signals:
    void messageContextMenuRequested(const QUuid& messageId, const QPoint& globalPos);
    // rowRect in the list's viewport coordinates; a null id when the hover ended.
    void messageHovered(const QUuid& messageId, const QRect& rowRect);
    // The reaction's name, as the board knows it (the chip shows its emoji).
    void reactionChipClicked(const QUuid& messageId, const QString& emoji);
    void attachmentPreviewRequested(const QUuid& messageId); // the card's onPreview
    // The user clicked their own avatar; the window opens the picker.
    void ownAvatarClicked();

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ChatRowPainter;
    struct HeightKey {
        QUuid id;
        int width;
        int size;
        bool classic;
        int above; // what stands above the message belongs to its neighbours
        int revision;
        friend bool operator==(const HeightKey&, const HeightKey&) = default;
        friend size_t qHash(const HeightKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.width, key.size, key.classic, key.above, key.revision);
        }
    };
    // A message's body as one row shows it: looked up by the message and how it is drawn, so a repaint
    // costs no key made of the whole text.
    struct BodyKey {
        QUuid id;
        int revision;
        int listRevision;
        int size;
        bool classic;
        ChatRowContent::Body body;
        ChatRowColour colour;
        bool italic;
        bool edited;
        friend bool operator==(const BodyKey&, const BodyKey&) = default;
        friend size_t qHash(const BodyKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.revision, key.listRevision, key.size, key.classic,
                int(key.body), int(key.colour), key.italic, key.edited);
        }
    };
    struct RowBody {
        QString text; // what it was made of: a row whose words differ under the same key is made again
        std::shared_ptr<const ChatBodyDocument> document;
    };
    struct RowCards {
        AttachmentCardView* attachment = nullptr;
        QList<LinkPreviewCardView*> previews;
        quint64 lastUse = 0;
    };

    // Laying out.
    void invalidateLayout();
    void ensureLaidOut();
    void layOutViewport();
    bool measure(int row);
    int estimate(int row) const;
    void applyScrollBar();
    void anchorAt(qint64 y);
    qint64 scrollTop() const;
    void placeCards(const QList<int>& rows);
    // The turning indicator over the paging row while older history loads.
    void placePagingIndicator(const QList<int>& rows);
    void changed(int first, int last);
    void messageChanged(const QUuid& messageId);
    void cardsResized();

    // The model's rows.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void modelReset();

    // Rows' pieces.
    AttachmentCardView* attachmentCard(const ClientChatMessage& message);
    LinkPreviewCardView* previewCard(const ClientChatMessage& message, int index);
    std::shared_ptr<const ChatBodyDocument> plainBody(
        const QString& text, const QFont& font, const QColor& colour, bool italic) const;
    std::shared_ptr<const ChatBodyDocument> rowBody(const ClientChatMessage& message,
        const ChatRowContent& content, const QFont& font, const ChatTextColours& colours,
        qreal editedSize) const;
    std::optional<ChatRowHits> hitsAt(QPoint position, int* row = nullptr);
    std::optional<std::pair<int, int>> textPosition(const ChatRowHits& hits, QPoint position) const;
    void setHovered(const std::optional<QUuid>& messageId, const QRect& rect);

    // The keyboard's place.
    enum class CursorMove { previous, next, first, last, pageUp, pageDown };
    static std::optional<CursorMove> cursorMove(const QKeyEvent* event);
    static bool isActivation(const QKeyEvent* event);
    void moveCursor(CursorMove move);
    int cursorTarget(CursorMove move, int from);
    // The first message line from `row` on, walking by `step`; -1 when there is none.
    int messageRowFrom(int row, int step) const;
    // The same, with the paging row as a place too.
    int cursorRowFrom(int row, int step) const;
    // The paging row went, or its words changed, while the cursor stood on it.
    void pagingStateChanged();
    int newestRowOnScreen();
    void makeCurrent(int row);
    void scrollIntoView(int row);
    void announceCurrent();
    // Where the current message's focus mark goes, in viewport coordinates; empty when none is shown.
    QRect focusRect();
    void paintFocus(QPainter& painter, const QRect& rect) const;

    // Scrolling rules.
    void conversationSwitched();
    void messagesPlaced();
    void messagesAppended();
    void anchorMoved();
    void scrolled(int value);
    void scrollToEnd();
    void setSettling(bool settling);
    void maybePage();

    QPointer<ChatSession> session_;
    ChatListModel model_;
    ChatListGeometry geometry_;
    double fontSize_ = 12;
    bool classic_ = false;
    bool settling_ = false;
    std::optional<QString> myAvatar_;
    QDateTime shownAt_;
    std::function<void(const QByteArray&, const QString&)> previewHandler_;
    std::function<AttachmentCardActions(const ClientChatMessage&)> cardActions_;

    // The reader's place: a line and how far into it the viewport's top edge is, or the bottom.
    int anchorRow_ = 0;
    int anchorOffset_ = 0; // negative while lines above the anchor are coming into view
    int shownTop_ = 0; // the scroll bar's value as last set here
    bool atBottom_ = true;
    bool dirty_ = true;
    bool adjusting_ = false;
    int laidOutWidth_ = -1;

    // Laid-out bodies of a few screens around the reader; heights outlive them in `heights_`.
    static constexpr int keptBodies = 400;
    mutable ChatRichTextCache richText_ { keptBodies };
    mutable QCache<QString, std::shared_ptr<const ChatBodyDocument>> plainText_ { keptBodies };
    mutable QCache<BodyKey, RowBody> rowBodies_ { keptBodies };
    mutable QHash<HeightKey, int> heights_;
    // The rows' times by UTC milliseconds, written for the local day `timeTextsDay_` (a Julian day).
    mutable QHash<qint64, QString> timeTexts_;
    mutable qint64 timeTextsDay_ = 0;
    QHash<QUuid, int> revisions_;
    int revision_ = 0;
    mutable quint64 measured_ = 0;

    AttachmentThumbnails* thumbnails_;
    LinkPreviewPictures* previewPictures_;
    QHash<QUuid, RowCards> cards_;
    BusyIndicator* pagingBusy_ = nullptr;
    quint64 useCounter_ = 0;

    std::optional<QUuid> hovered_;
    mutable std::optional<QUuid> current_;
    mutable int currentRow_ = -1; // where the current message stood when last looked up
    bool onPagingRow_ = false; // the cursor stands on the paging row rather than on `current_`
    bool pagingRowLoading_ = false; // what the paging row said when the cursor came or last looked
    std::optional<QUuid> followedAnchor_; // the history anchor the list last scrolled to
    std::optional<ChatTextSelection> selection_;
    bool selecting_ = false;
    std::optional<QPoint> pressedAt_;
};

} // namespace tavren
