#pragma once

#include "forums/ui/ForumBodyDocument.h"

#include <QHash>
#include <QStyledItemDelegate>

#include <functional>

namespace tavren {

class ForumsViewModel;
class ThreadItemModel;

// Paints one message of the thread as a card: guide lines in the indentation, a header with the author,
// the date, "New", the message it answers, the reply button and the menu, then the body (coloured posts on
// a near-black panel, art in the fixed font, prose in the body font).  Heights are kept per message, body,
// width and depth, rendered bodies per text.  Rows on screen carry live widgets over the card (the list
// says which): for those the body text and the two buttons are theirs to draw.
class ForumMessageCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int maxIndentLevels = 8;
    static constexpr int indentStep = 18;
    static constexpr int listPadding = 16;
    static constexpr int buttonWidth = 36;
    static constexpr int buttonHeight = 30;
    static constexpr const char* blockedText = "Post from a blocked member";

    ForumMessageCardDelegate(ForumsViewModel& model, ThreadItemModel& rows, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Whether a row has live widgets over its card; none: no row has.
    std::function<bool(const QModelIndex&)> liveWidgets;

    // The parts of a row of `width` at `top`.
    struct Geometry {
        QRect card;
        QRect header;
        QRect reply;
        QRect menu;
        QRect body; // where the text is laid out
        QRect panel; // the dark panel of a coloured post; empty otherwise
        int indent = 0;
        int guideLines = 0;
    };
    Geometry geometry(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    // Where the body's text is laid out: inside the panel's padding for a coloured post.
    static QRect textRect(const Geometry& parts, bool onPanel);
    // The rendered body of the row's message; null for a blocked author's post.
    const ForumBodyLayout* bodyLayout(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    // The row's height from its laid-out body, measured once per message, body, width and depth; until
    // then the list has an estimate from the text's length.  `measuredNow` tells whether this call did it.
    int measure(
        const QModelIndex& index, const QStyleOptionViewItem& option, bool* measuredNow = nullptr) const;
    int bodyRenders() const { return bodies_.renders(); }
    // The date and its tooltip for a message.
    static QString dateText(const QDateTime& date);
    static QString dateTip(const QDateTime& date, const QDateTime& now);

signals:
    void replyRequested(const QModelIndex& index);
    void menuRequested(const QModelIndex& index, const QPoint& globalPosition);

private:
    struct HeightKey {
        QString id;
        int width = 0;
        int depth = 0;
        bool blocked = false;
        friend bool operator==(const HeightKey&, const HeightKey&) = default;
        friend size_t qHash(const HeightKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.width, key.depth, key.blocked);
        }
    };
    struct Height {
        QString body; // what was measured
        int estimate = -1;
        int exact = -1;
    };

    int headerHeight(const QStyleOptionViewItem& option) const;
    static int rowWidth(const QStyleOptionViewItem& option);
    // The cached heights of the row at this width, emptied when its body is no longer the one measured.
    Height& heightOf(const QModelIndex& index, int width) const;
    int textWidth(const QModelIndex& index, int width) const;
    int exactHeight(const QModelIndex& index, const QStyleOptionViewItem& option, int width) const;
    int estimatedHeight(const QModelIndex& index, const QStyleOptionViewItem& option, int width) const;

    ForumsViewModel& model_;
    ThreadItemModel& rows_;
    mutable ForumBodyCache bodies_;
    mutable QHash<HeightKey, Height> heights_;
};

} // namespace tavren
