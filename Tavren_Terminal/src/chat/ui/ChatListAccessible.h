#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace tavren {

class ChatMessageListView;

// The message list as a screen reader finds it: a list whose items are the painted lines, each read as
// its accessibility text (a message's author, time and body; a day separator and the unread divider by
// their labels; the paging row as a button).  The items are gathered from the list's model when first asked
// for and again after the model changed.  The list's current line is the focused and selected item, and the
// one a reader is told of when the keyboard moves it.
class ChatListAccessible : public QAccessibleWidget {
public:
    explicit ChatListAccessible(ChatMessageListView* view);
    ~ChatListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    QAccessibleInterface* focusChild() const override;

    QString itemText(int index) const;
    // The item that reads the list's current line (a message or the paging row), or -1.
    int currentItem() const;
    bool isPagingItem(int index) const;
    void pressPagingRow();
    bool listHasFocus() const;
    // Where the item's line is on screen; empty while it is scrolled away.
    QRect itemRect(int index) const;

private:
    void gather() const;
    void forget();

    QObject watcher_;
    mutable bool gathered_ = false;
    mutable QStringList items_;
    mutable QList<int> itemRows_; // the line each item belongs to
    mutable QList<int> messageItems_; // each line's own item (a message's, the paging row's), or -1
    mutable QHash<int, QAccessible::Id> children_;
};

// Makes every chat message list answer screen readers with a ChatListAccessible; safe to call again.
void installChatListAccessibility();

} // namespace tavren
