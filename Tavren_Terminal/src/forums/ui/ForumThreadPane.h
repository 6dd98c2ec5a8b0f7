#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace tavren {

class ForumMessageCardDelegate;
class ForumReplyBar;
class ForumThreadListView;
class ForumsViewModel;
class ThreadItemModel;
class ThreadPositioner;

// The open thread: its messages as nested cards in reading order, opened at the first unread one and
// following new replies, then below a divider the reply bar, or "Read only" in a forum that takes no posts.
class ForumThreadPane : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* readOnlyText = "Read only";

    explicit ForumThreadPane(ForumsViewModel& model, QWidget* parent = nullptr);

    ForumThreadListView* list() const { return list_; }
    ThreadItemModel& rows() const { return *rows_; }
    ForumMessageCardDelegate& cards() const { return *cards_; }
    ThreadPositioner& positioner() const { return *positioner_; }
    ForumReplyBar* replyBar() const { return replyBar_; }
    QLabel* readOnly() const { return readOnly_; }
    // The message ids of the rows whose top edges are in view, top first.
    QStringList visibleMessageIds() const;
    // The items the message's menu shows, as a menu at the position.
    void showMenu(int row, const QPoint& globalPosition);
    // Reply to This Message: the reply composer answers the row's message and takes the focus.
    void reply(int row);
    // Where a web link a body lets out goes: the desktop's browser unless a test says otherwise.
    void setLinkOpener(std::function<void(const QUrl&)> opener) { openLink_ = std::move(opener); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateFooter();
    // The message menu for a right click, which only a card's header offers.
    void headerMenu(const QPoint& at);
    void scrollToTop(const QString& id);
    void scrollToCentre(const QString& id);
    void stepTowardsCentre(qreal progress);

    ForumsViewModel& model_;
    ThreadItemModel* rows_ = nullptr;
    ForumMessageCardDelegate* cards_ = nullptr;
    ThreadPositioner* positioner_ = nullptr;
    ForumThreadListView* list_ = nullptr;
    ForumReplyBar* replyBar_ = nullptr;
    QLabel* readOnly_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    QPersistentModelIndex centreTarget_;
    int centreFrom_ = 0;
    std::function<void(const QUrl&)> openLink_;
};

} // namespace tavren
