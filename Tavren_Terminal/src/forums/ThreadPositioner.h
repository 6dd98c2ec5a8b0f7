#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

class ForumsSession;

// Where the thread reader's list stands: a thread opens at its first unread message (again shortly after,
// while the list settles), late arrivals within the first 1.5 s re-apply that, and any later change in the
// number of messages brings the session's newest message to the centre.  The view carries out the scrolls;
// time comes from the session's scheduler.
class ThreadPositioner : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds settleWindow { 1500 };
    static constexpr std::chrono::milliseconds rescrollDelays[]
        = { std::chrono::milliseconds(50), std::chrono::milliseconds(300), std::chrono::milliseconds(600) };

    explicit ThreadPositioner(ForumsSession& session, QObject* parent = nullptr);

    // The row of this message id goes to the top of the list, at once.
    std::function<void(const QString& id)> scrollToTop;
    // The row of this message id goes to the centre, animated.
    std::function<void(const QString& id)> scrollToCentre;

    // The list became visible.
    void listShown();
    // The first unread row in reading order, else the root; none without messages.
    std::optional<QString> firstUnreadId() const;

private:
    void messagesChanged();
    void position();
    void scrollToFirstUnread();

    ForumsSession& session_;
    std::optional<QString> positionedThreadId_;
    bool positioned_ = false;
    QDateTime positionedAt_;
    qsizetype messageCount_ = 0;
};

} // namespace tavren
