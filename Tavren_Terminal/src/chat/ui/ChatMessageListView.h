#pragma once

#include "chat/ChatListModel.h"
#include "chat/ui/ChatRichTextDocument.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QUuid>

namespace tavren {

class ChatSession;
class Scheduler;

// The conversation as a scrolling list of lines: day separators, the unread divider, the paging row and the
// messages, drawn by the list's delegate from `ChatListModel`.  It keeps to the bottom when lines are
// appended, keeps the reader's place when older history comes in front, pages in older history by itself
// only some time after the conversation was shown, and tells the session when the newest line is reached.
// Every delay runs on the session's scheduler with the view as context.
class ChatMessageListView : public QListView {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstScrollDelay { 100 };
    static constexpr std::chrono::milliseconds settleLimit { 300 };
    static constexpr std::chrono::milliseconds appendScrollDelay { 50 };
    static constexpr std::chrono::milliseconds autoPagingAfter { 1500 };

    explicit ChatMessageListView(ChatSession& session, QWidget* parent = nullptr);

    ChatListModel& entries() { return model_; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    void setClassicLayout(bool classic);
    bool isSettling() const { return settling_; }
    bool isAtBottom() const;
    // The height a line takes at the current width; cached per message, width, size and layout.
    int lineHeight(int row) const;
    // How many lines were measured rather than found in the cache, for the tests and benchmarks that show
    // a live line costs one measurement, not a pass over the list.
    quint64 measuredLines() const { return measured_; }
    QWidget* overlayParent(); // the viewport

signals:
    void messageContextMenuRequested(const QUuid& messageId, const QPoint& globalPos);
    void messageHovered(
        const QUuid& messageId, const QRect& rowRect); // viewport coords; null id = hover ended
    void reactionChipClicked(const QUuid& messageId, const QString& emoji);
    void attachmentPreviewRequested(const QUuid& messageId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class ChatLineDelegate;
    struct HeightKey {
        QUuid id;
        int width;
        int size;
        bool classic;
        friend bool operator==(const HeightKey&, const HeightKey&) = default;
        friend size_t qHash(const HeightKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.width, key.size, key.classic);
        }
    };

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
    double fontSize_ = 12;
    bool classic_ = false;
    bool settling_ = false;
    QDateTime shownAt_;
    mutable ChatRichTextCache richText_;
    mutable QHash<HeightKey, int> heights_;
    mutable quint64 measured_ = 0;
};

} // namespace tavren
