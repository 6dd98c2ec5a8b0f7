/*
 * Finds, starts and ends the mail sessions that inbox row actions use. Each backgroundSession call
 * stamps the board's last use and schedules one more closeIfIdle; earlier ones are not cancelled
 * but check the stamp when they fire. started_ and lastAction_ share the favourite's id as key,
 * and the destructor goes through them to close what is still pending. mailTarget packs both
 * session lookups into closures that give null once this object is gone.
 */
#include "home/HomeMailSessions.h"

#include "app/AppState.h"
#include "mail/MailSession.h"
#include "platform/Scheduler.h"

namespace tavren {

HomeMailSessions::HomeMailSessions(
    AppState& state, std::function<void(const QUuid&)> endMail, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , state_(&state)
    , endMail_(std::move(endMail))
    , scheduler_(scheduler ? *scheduler : Scheduler::system())
{
}

HomeMailSessions::~HomeMailSessions()
{
    if (!state_ || state_->isTerminating())
        return;
    // The closes scheduled on this object die with it; what they would have ended ends now.
    const QHash<QUuid, QUuid> started = started_;
    // The loop walks a local copy, so a close that leads back into this object cannot disturb the
    // iteration.
    for (auto each = started.constBegin(); each != started.constEnd(); ++each) {
        AppMailSession* session = state_->mailSession(each.value());
        if (lastAction_.contains(each.key()) && session && session->isBackground)
            state_->closeMailSession(each.value());
    }
}

MailSession* HomeMailSessions::existingSession(const QUuid& favoriteID) const
{
    if (!state_)
        return nullptr;
    AppMailSession* found = state_->mailSessions().findFirst(
        [&](const AppMailSession& session) { return session.favorite().id == favoriteID; });
    // A session of another AppMailSession class makes the cast null, which callers see as no
    // session.
    return qobject_cast<MailSession*>(found);
}

MailSession* HomeMailSessions::backgroundSession(const Favorite& favorite)
{
    if (!state_)
        return nullptr;
    const std::optional<QUuid> id = state_->createMailSession(favorite, std::nullopt, std::nullopt, true);
    // Without an id, neither a stamp nor a pending close is recorded.
    if (!id)
        return nullptr;
    lastAction_.insert(favorite.id, scheduler_.now());
    scheduleIdleClose(favorite.id, *id);
    return qobject_cast<MailSession*>(state_->mailSession(*id));
}

void HomeMailSessions::scheduleIdleClose(const QUuid& favoriteID, const QUuid& sessionID)
{
    started_.insert(favoriteID, sessionID);
    scheduler_.schedule(
        idleClose, this, [this, favoriteID, sessionID] { closeIfIdle(favoriteID, sessionID); });
}

void HomeMailSessions::closeIfIdle(const QUuid& favoriteID, const QUuid& sessionID)
{
    const auto last = lastAction_.constFind(favoriteID);
    // Uses at 0 s and 40 s schedule two calls: the one at 60 s finds 20 s elapsed and returns, the
    // one at 100 s finds 60000 ms and goes on.
    if (last == lastAction_.constEnd() || last->msecsTo(scheduler_.now()) < qint64(idleClose.count()) * 1000)
        return;
    AppMailSession* session = state_ ? state_->mailSession(sessionID) : nullptr;
    if (!session || !session->isBackground)
        return;
    // Both entries go before endMail_ runs, so code reached from it finds the board already
    // forgotten.
    lastAction_.remove(favoriteID);
    started_.remove(favoriteID);
    if (endMail_)
        endMail_(sessionID);
}

MailTarget HomeMailSessions::mailTarget(const home::RecentMail& entry)
{
    MailSession* open = existingSession(entry.favorite.id);
    MailTarget target;
    target.email = home::entryEmail(entry, open ? &open->emailList() : nullptr, scheduler_.now());
    target.folder = home::inboxFolder;
    target.board = entry.favorite.id;
    target.me = open ? open->username() : QString();
    // Both are asked at the time of the action, not now: the board's session may come or go meanwhile.
    QPointer<HomeMailSessions> self(this);
    const QUuid boardID = entry.favorite.id;
    target.existing
        = [self, boardID]() -> MailSession* { return self ? self->existingSession(boardID) : nullptr; };
    const Favorite favorite = entry.favorite;
    target.open
        = [self, favorite]() -> MailSession* { return self ? self->backgroundSession(favorite) : nullptr; };
    return target;
}

} // namespace tavren
