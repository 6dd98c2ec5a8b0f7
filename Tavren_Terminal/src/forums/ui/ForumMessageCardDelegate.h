#pragma once

#include "forums/ui/ForumBodyDocument.h"

#include <QHash>
#include <QStyledItemDelegate>

namespace tavren {

class ForumsViewModel;
class ThreadItemModel;

// Paints one message of the thread as a card: guide lines in the indentation, a header with the author,
// the date, "New", the message it answers, the reply button and the menu, then the body (coloured posts on
// a near-black panel, art in the fixed font, prose in the body font).  Heights are kept per message, body
// and width, rendered bodies per text.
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
    int bodyRenders() const { return bodies_.renders(); }
    // The date and its tooltip for a message.
    static QString dateText(const QDateTime& date);
    static QString dateTip(const QDateTime& date, const QDateTime& now);

signals:
    void replyRequested(const QModelIndex& index);
    void menuRequested(const QModelIndex& index, const QPoint& globalPosition);
    void linkActivated(const QString& url);

private:
    const ForumBodyLayout* bodyOf(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    int headerHeight(const QStyleOptionViewItem& option) const;
    static int rowWidth(const QStyleOptionViewItem& option);
    QString heightKey(const QModelIndex& index, int width) const;
    int textWidth(const QModelIndex& index, int width) const;
    int exactHeight(const QModelIndex& index, const QStyleOptionViewItem& option, int width) const;
    int estimatedHeight(const QModelIndex& index, const QStyleOptionViewItem& option, int width) const;
    // Measures a painted row and, when it differs from its estimate, has the list lay it out again.
    void settleHeight(const QModelIndex& index, const QStyleOptionViewItem& option) const;

    ForumsViewModel& model_;
    ThreadItemModel& rows_;
    mutable ForumBodyCache bodies_;
    mutable QHash<QString, int> heights_; // measured rows, by id, body, width and depth
};

} // namespace tavren
