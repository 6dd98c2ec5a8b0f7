/*
 * Carries out the actions of a message list against the session that a target resolves to.
 * Deleting, moving and marking first change the session's list and tell the owner's callback, then
 * hand a request to whenConnected, which runs or queues it. An answer is built at once from the
 * selected message, or is kept as pending until selectedEmailChanged brings the right one. Dialogs
 * are driven by optional fields with a change signal each. A report takes two steps: fileReport
 * notes that it was filed, and reportSheetClosed then raises the alert.
 */
#include "mail/MailActions.h"

#include "mail/ComposeBuilders.h"
#include "mail/MailSession.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A request of `session` for the rule below; the session runs its own queue, but a request sent now
// must not outlive it either.
std::function<void()> mailRequest(MailSession& session, std::function<void(MailSession&)> request)
{
    // The pointer is tested when the request runs, which may be long after it was queued; if the
    // session is gone by then, nothing happens.
    return [weak = QPointer<MailSession>(&session), request = std::move(request)] {
        if (weak)
            request(*weak);
    };
}

} // namespace

MailActions::MailActions(QObject* parent)
    : QObject(parent)
{
}

MailActions::~MailActions()
{
    QObject::disconnect(pendingWatch_);
}

// MARK: operations

void MailActions::deleteMessage(const MailTarget& target)
{
    MailSession* session = target.openSession();
    if (!session)
        return;
    removeFromList(target, *session);
    const qint64 id = target.email.id;
    whenConnected(*session, mailRequest(*session, [id](MailSession& s) { s.deleteEmail(id); }));
}

void MailActions::move(const MailTarget& target, const QString& folder)
{
    MailSession* session = target.openSession();
    if (!session)
        return;
    removeFromList(target, *session);
    const qint64 id = target.email.id;
    whenConnected(*session, mailRequest(*session, [id, folder](MailSession& s) { s.moveEmail(id, folder); }));
}

void MailActions::removeFromList(const MailTarget& target, MailSession& session)
{
    QList<ClientEmail> list = session.emailList();
    // An id that is not in the list removes nothing, yet onRemoved is still told and the caller
    // still sends its request.
    list.removeIf([id = target.email.id](const ClientEmail& email) { return email.id == id; });
    session.setEmailList(std::move(list));
    // An owner may have set an empty function, and calling one would throw.
    if (onRemoved)
        onRemoved(target);
}

void MailActions::setUnread(const MailTarget& target, bool unread)
{
    MailSession* session = target.openSession();
    if (!session)
        return;
    QList<ClientEmail> list = session->emailList();
    const auto entry = std::find_if(list.begin(), list.end(),
        [id = target.email.id](const ClientEmail& email) { return email.id == id; });
    // The entry may have left the list since the target was made; the callback and the request go
    // ahead all the same.
    if (entry != list.end()) {
        *entry = entry->withUnread(unread);
        session->setEmailList(std::move(list));
    }
    if (onUnreadChanged)
        onUnreadChanged(target, unread);
    const qint64 id = target.email.id;
    whenConnected(
        *session, mailRequest(*session, [id, unread](MailSession& s) { s.markUnread(id, unread); }));
}

void MailActions::compose(const MailTarget& target, PendingCompose kind)
{
    MailSession* session = target.openSession();
    if (!session)
        return;
    if (session->selectedEmail() && session->selectedEmail()->id == target.email.id) {
        makeCompose(*session->selectedEmail(), kind, *session);
        return;
    }
    // The pending answer and its watch must stand before the request goes out, because
    // whenConnected may run it within this call.
    pending_ = Pending { target, kind };
    emit pendingChanged();
    watchForMessage(target, *session);
    const qint64 id = target.email.id;
    whenConnected(*session, mailRequest(*session, [id](MailSession& s) { s.markRead(id); }));
}

// The wait ignores no message and other messages, takes the first one with the target's id, and ends.
void MailActions::watchForMessage(const MailTarget& target, MailSession& session)
{
    // One watch runs at a time, so the earlier one is released before its handle is overwritten.
    // On the first call the handle is empty, and disconnect merely returns false.
    QObject::disconnect(pendingWatch_);
    pendingWatch_ = connect(&session, &MailSession::selectedEmailChanged, this,
        [this, target, weak = QPointer<MailSession>(&session)] {
            if (weak && weak->selectedEmail() && weak->selectedEmail()->id == target.email.id)
                messageArrived(target, *weak);
        });
}

void MailActions::messageArrived(const MailTarget& target, MailSession& session)
{
    // The watch is released first, so a further selection change while the answer is being built
    // does not lead here again.
    QObject::disconnect(pendingWatch_);
    if (!pending_ || pending_->target.id() != target.id())
        return; // a later compose request took its place
    // The kind is copied out because reset destroys the pending entry; listeners to pendingChanged
    // then find the wait already over.
    const PendingCompose kind = pending_->kind;
    pending_.reset();
    emit pendingChanged();
    makeCompose(*session.selectedEmail(), kind, session);
}

void MailActions::makeCompose(const ClientEmailDetail& detail, PendingCompose kind, MailSession& session)
{
    switch (kind) {
    case PendingCompose::reply:
        setCompose(Compose { &session, makeReply(detail) });
        break;
    case PendingCompose::replyAll:
        setCompose(Compose { &session, makeReplyAll(detail, session.ownAddresses()) });
        break;
    case PendingCompose::forward:
        setCompose(Compose { &session, makeForward(detail) });
        break;
    }
}

void MailActions::perform(MailRowAction action, const MailTarget& target)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when an action is added.
    switch (action) {
    case MailRowAction::reply:
        compose(target, PendingCompose::reply);
        break;
    case MailRowAction::replyAll:
        compose(target, PendingCompose::replyAll);
        break;
    case MailRowAction::forward:
        compose(target, PendingCompose::forward);
        break;
    case MailRowAction::toggleRead:
        // The new state is the opposite of the mark in the target's own copy, not of the one in
        // the session's current list.
        setUnread(target, !target.email.isUnread);
        break;
    case MailRowAction::requestMove:
        requestMove(target);
        break;
    case MailRowAction::report:
        requestReport(target);
        break;
    case MailRowAction::block:
        requestBlock(target);
        break;
    case MailRowAction::remove:
        deleteMessage(target);
        break;
    case MailRowAction::more:
        requestMore(target);
        break;
    case MailRowAction::moveMenu:
    case MailRowAction::removeSelection:
    case MailRowAction::divider:
        break;
    }
}

// MARK: requests

void MailActions::requestMore(const MailTarget& target)
{
    setMore(target);
}

void MailActions::requestMove(const MailTarget& target)
{
    // The session is only tested here. The field keeps the target, and move looks the session up
    // again when the user has chosen a folder.
    if (target.openSession())
        setMove(target);
}

void MailActions::requestReport(const MailTarget& target)
{
    MailSession* session = target.openSession();
    if (!session)
        return;
    const ClientEmail& email = target.email;
    // Unlike a move, a report keeps the session found now, so it goes out on that one or, if the
    // session has been destroyed, not at all.
    setReport(Report { session, ReportTarget::forMail(email), email.fromUsername });
}

void MailActions::requestBlock(const MailTarget& target)
{
    if (MailSession* session = target.openSession())
        setBlock(Block { session, target.email.fromUsername });
}

// MARK: presented fields

void MailActions::setMore(std::optional<MailTarget> target)
{
    more_ = std::move(target);
    emit moreChanged();
}

void MailActions::setMove(std::optional<MailTarget> target)
{
    move_ = std::move(target);
    emit moveChanged();
}

void MailActions::setCompose(std::optional<Compose> compose)
{
    // Compared before the move below, which leaves the argument unfit to read. Setting a state
    // with the same id replaces the value without a signal, and clearing an empty field is silent
    // too; a new id is announced.
    const bool changed
        = compose_.has_value() != compose.has_value() || (compose && compose_->state.id != compose->state.id);
    compose_ = std::move(compose);
    if (changed)
        emit composeChanged();
}

void MailActions::setReport(std::optional<Report> report)
{
    report_ = std::move(report);
    emit reportChanged();
}

void MailActions::setBlock(std::optional<Block> block)
{
    block_ = std::move(block);
    emit blockChanged();
}

void MailActions::setReportSent(bool shown)
{
    if (reportSent_ == shown)
        return;
    reportSent_ = shown;
    emit reportSentChanged();
}

// MARK: reports and blocks

void MailActions::fileReport(const Report& report, const QString& reason, const QString& note, bool alsoBlock)
{
    // Without its session nothing can go out, and the alert would say it had.
    if (!report.session)
        return;
    reportFiled_ = true;
    MailSession& session = *report.session;
    // Read just before whenConnected makes the same test, so it records whether the report is sent
    // now or queued.
    reportSentNow_ = session.isMailConnected();
    // One action, so that the block never goes out without the report before it.
    whenConnected(session,
        mailRequest(session,
            [target = report.target, sender = report.sender, reason, note,
                block = alsoBlock && report.target.canBlock](MailSession& s) {
                s.report(target, reason, note);
                if (block && !sender.isEmpty())
                    s.setBlocked(sender, true);
            }));
}

void MailActions::reportSheetClosed()
{
    if (!reportFiled_)
        return;
    // Cleared before the alert is shown, so a later sheet closed without sending shows none.
    reportFiled_ = false;
    setReportSent(true);
}

void MailActions::blockSender(MailSession* session, const QString& name)
{
    // The pointer a Block holds turns null when its session is destroyed while the confirmation is
    // open.
    if (!session)
        return;
    whenConnected(*session, mailRequest(*session, [name](MailSession& s) { s.setBlocked(name, true); }));
}

// MARK: rules

QList<MailActions::MoveTarget> MailActions::moveTargets(
    const QList<MailFolder>& customFolders, const QString& currentFolder)
{
    QList<MoveTarget> targets { { u"Inbox"_s, u"tray"_s, u"inbox"_s },
        { u"Junk"_s, u"xmark.bin"_s, u"junk"_s }, { u"Trash"_s, u"trash"_s, u"trash"_s } };
    for (const MailFolder& folder : customFolders)
        targets.append({ folder.name, u"folder"_s, folder.name });
    // Filtering after the custom folders are added makes the rule cover them too. With "junk"
    // current, Inbox, Trash and the custom folders remain; the comparison is case-sensitive.
    targets.removeIf([&](const MoveTarget& target) {
        return target.folder == currentFolder || target.folder == u"sent"_s;
    });
    return targets;
}

void MailActions::whenConnected(MailSession& session, std::function<void()> request)
{
    // A connected session runs the request before this returns, so callers make their local
    // changes first. Otherwise the function outlives the call and must own what it captures.
    if (session.isMailConnected())
        request();
    else
        session.onConnected.append(std::move(request));
}

} // namespace tavren
