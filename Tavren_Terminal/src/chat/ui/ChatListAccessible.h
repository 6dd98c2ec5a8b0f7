#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace tavren {

class ChatMessageListView;

// The message list as a screen reader finds it: a list whose items are the painted lines, each read as
// its accessibility text (a message's author, time and body; a day separator and the unread divider by
// their labels).  The items are gathered from the list's model when first asked for and again after the
// model changed.
class ChatListAccessible : public QAccessibleWidget {
public:
    explicit ChatListAccessible(ChatMessageListView* view);
    ~ChatListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;

    QString itemText(int index) const;

private:
    void gather() const;
    void forget();

    QObject watcher_;
    mutable bool gathered_ = false;
    mutable QStringList items_;
    mutable QHash<int, QAccessible::Id> children_;
};

// Makes every chat message list answer screen readers with a ChatListAccessible; safe to call again.
void installChatListAccessibility();

} // namespace tavren
