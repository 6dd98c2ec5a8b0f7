#pragma once

#include "boardsession/ReportTarget.h"
#include "mail/ClientEmailDetail.h"
#include "mail/ComposeEmailState.h"
#include "mail/MailFolder.h"
#include "mail/MailRowItems.h"
#include "mail/MailTarget.h"
#include "mail/PendingCompose.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

class MailSession;

// The message actions of one message list (the mail window's, the home window's inbox): delete, move, mark
// read or unread, reply, reply all and forward, and the requests for the "More" dialog, the move sheet, the
// report sheet and the block confirmation that its MailActionsHost presents.
//
// Every operation changes the session's list at once and then sends its request, now while the board is
// connected, else when it next is; none of them shows an error.  A target whose session cannot be had
// makes everything do nothing, except the "More" request, which needs no session.  Main thread only.
class MailActions final : public QObject {
    Q_OBJECT

public:
    struct Compose {
        QPointer<MailSession> session;
        ComposeEmailState state;
    };

    struct Report {
        QPointer<MailSession> session;
        ReportTarget target;
        // Whom "also block" blocks: the entry's board user name.  `target.name` may be the sender's internet
        // address, which names nobody on the board.
        QString sender;
    };

    struct Block {
        QPointer<MailSession> session;
        QString name;
    };

    struct Pending {
        MailTarget target;
        PendingCompose kind;
    };

    // A destination of the "Move to" menu and the move sheet; within one list identified by `folder`.
    struct MoveTarget {
        QString title;
        QString symbol;
        QString folder;
        friend bool operator==(const MoveTarget&, const MoveTarget&) = default;
    };

    explicit MailActions(QObject* parent = nullptr);
    ~MailActions() override;

    // MARK: operations
    void deleteMessage(const MailTarget& target);
    void move(const MailTarget& target, const QString& folder);
    void setUnread(const MailTarget& target, bool unread);
    // Opens the answer at once when the message is the one on show; otherwise asks the board for it and
    // opens the answer when it arrives, unless a later compose request came first.  No time limit.
    void compose(const MailTarget& target, PendingCompose kind);

    // What a row item, hover button or "More" button does for `target`.  The selection's delete and the
    // submenu belong to the row, which has the selection and the menu; they do nothing here.
    void perform(MailRowAction action, const MailTarget& target);

    // MARK: requests (each sets one of the fields below)
    void requestMore(const MailTarget& target);
    void requestMove(const MailTarget& target);
    void requestReport(const MailTarget& target);
    void requestBlock(const MailTarget& target);

    // MARK: what the host presents; each dialog clears its field when it closes
    const std::optional<MailTarget>& more() const { return more_; }
    void setMore(std::optional<MailTarget> target);
    const std::optional<MailTarget>& move() const { return move_; }
    void setMove(std::optional<MailTarget> target);
    // A compose window to open; any owner may set one.  Each value set opens exactly one window.
    const std::optional<Compose>& compose() const { return compose_; }
    void setCompose(std::optional<Compose> compose);
    const std::optional<Report>& report() const { return report_; }
    void setReport(std::optional<Report> report);
    const std::optional<Block>& block() const { return block_; }
    void setBlock(std::optional<Block> block);
    bool reportSent() const { return reportSent_; }
    void setReportSent(bool shown);
    // The report went out at once (false: it waits for the board), as the "Report Sent" alert tells.
    bool reportSentNow() const { return reportSentNow_; }
    // A report was sent from the sheet that is open now.
    bool reportFiled() const { return reportFiled_; }

    // The report sheet's Send: the report and then, when asked, the block of the sender, now or on
    // connection, in that order.
    void fileReport(const Report& report, const QString& reason, const QString& note, bool alsoBlock);
    // The report sheet closed, however: a filed report shows "Report Sent".
    void reportSheetClosed();
    // The block confirmation's Block, on the session it was shown for.
    static void blockSender(MailSession* session, const QString& name);

    // MARK: the answer that waits for its message
    const std::optional<Pending>& pending() const { return pending_; }
    // Connected while the wait runs; a finished wait keeps its released handle until replaced.
    const QMetaObject::Connection& pendingWatch() const { return pendingWatch_; }

    // Told after an entry left the session's list.
    std::function<void(const MailTarget&)> onRemoved = [](const MailTarget&) {};
    // Told after an entry's read state changed, with the new unread state.
    std::function<void(const MailTarget&, bool unread)> onUnreadChanged = [](const MailTarget&, bool) {};

    // Inbox, Junk and Trash, then the custom folders in their order, less the current folder; never "sent".
    static QList<MoveTarget> moveTargets(
        const QList<MailFolder>& customFolders, const QString& currentFolder);

    // The one rule for every request to the board: sent now while the board is connected, else appended to
    // the session's `onConnected`, which runs in order once it connects.  Kept, never dropped offline.
    static void whenConnected(MailSession& session, std::function<void()> request);

signals:
    void moreChanged();
    void moveChanged();
    void composeChanged();
    void reportChanged();
    void blockChanged();
    void reportSentChanged();
    void pendingChanged();

private:
    void removeFromList(const MailTarget& target, MailSession& session);
    void makeCompose(const ClientEmailDetail& detail, PendingCompose kind, MailSession& session);
    void watchForMessage(const MailTarget& target, MailSession& session);
    void messageArrived(const MailTarget& target, MailSession& session);

    std::optional<MailTarget> more_;
    std::optional<MailTarget> move_;
    std::optional<Compose> compose_;
    std::optional<Report> report_;
    std::optional<Block> block_;
    bool reportSent_ = false;
    bool reportSentNow_ = true;
    bool reportFiled_ = false;
    std::optional<Pending> pending_;
    QMetaObject::Connection pendingWatch_;
};

} // namespace tavren
