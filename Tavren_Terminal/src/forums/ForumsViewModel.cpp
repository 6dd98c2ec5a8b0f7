/*
 * Supplies the forum window's panes with what they show and carries their actions to a
 * ForumsSession. Forum, thread and search state lives in the session and is read from it on
 * demand; kept here are the pane's own matters, such as reply drafts, the search field and the
 * targets of open dialogs. The pane's kind decides navigation: a split selects in place, while
 * other panes also push the next one through homePush. appear() must run when the pane is shown,
 * because draft keeping starts from the thread it records. Changes to the local state are
 * announced with changed().
 */
#include "forums/ForumsViewModel.h"

#include "forums/ForumsSession.h"

#include <QLocale>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The session is used without a check from here on, so it must outlive this object. Passing this
// as context ends both connections when the view model is destroyed.
ForumsViewModel::ForumsViewModel(ForumsSession& session, ForumsPane pane, QObject* parent)
    : QObject(parent)
    , session_(&session)
    , pane_(std::move(pane))
{
    QObject::connect(&session, &ForumsSession::openThreadChanged, this, [this] { openThreadChanged(); });
    QObject::connect(&session, &ForumsSession::searchChanged, this, [this] {
        // The session ended the search itself (another forum): the field follows.
        if (!session_->searchResults() && session_->lastSearchQuery().isEmpty())
            emit changed();
    });
}

// MARK: the window

QString ForumsViewModel::windowTitle() const
{
    return session_->favorite().name + u" Forums"_s;
}

// The first match wins, from the most specific cause to the least: a refused certificate, a
// connection error, a reconnect under way, and last the plain lack of a connection. No banner
// means the forums are connected.
std::optional<ForumsBanner> ForumsViewModel::banner() const
{
    // Not "Reconnecting…": nothing is retried until the board's certificate is dealt with.
    if (const std::optional<QString>& refusal = session_->certificateRefusal())
        return ForumsBanner { *refusal, u"exclamationmark.triangle.fill"_s, ForumsBanner::Tone::Red, true };
    if (const std::optional<QString>& error = session_->connectionError())
        return ForumsBanner { *error, u"exclamationmark.triangle.fill"_s, ForumsBanner::Tone::Red,
            session_->hasGivenUp() };
    if (session_->isReconnecting())
        return ForumsBanner { u"Reconnecting\u2026"_s, u"arrow.triangle.2.circlepath"_s,
            ForumsBanner::Tone::Orange };
    if (!session_->isForumsConnected())
        return ForumsBanner { u"Connecting\u2026"_s, u"antenna.radiowaves.left.and.right"_s,
            ForumsBanner::Tone::Secondary };
    return std::nullopt;
}

// The error belongs to the session, which pushed panes share, so the root pane alone shows it.
bool ForumsViewModel::showsServerError() const
{
    return pane_.isRoot() && session_->lastError().has_value();
}

void ForumsViewModel::dismissServerError()
{
    session_->clearLastError();
}

void ForumsViewModel::appear()
{
    // Recorded before anything is opened below, so that openThreadChanged() sees the switch as a
    // change from the thread that was open until now.
    draftThreadId_ = session_->openThreadRootId();
    if (!pane_.isRoot()) {
        // Asking for what is already there costs nothing: selectForum() returns early for the same
        // forum, and an open thread is left alone, since openThread() would empty its messages and
        // fetch them again.
        if (pane_.kind == ForumsPane::Kind::Threads)
            session_->selectForum(pane_.id);
        else if (session_->openThreadRootId() != pane_.id)
            session_->openThread(pane_.id);
        return;
    }
    if (session_->isForumsConnected()) {
        session_->requestTree();
        session_->refresh();
    }
}

// Swaps the reply text along with the thread. With "hello" typed in thread A, opening B stores it
// under A and shows B's draft or an empty field; going back to A brings "hello" back.
void ForumsViewModel::openThreadChanged()
{
    const std::optional<QString> now = session_->openThreadRootId();
    if (draftThreadId_ == now)
        return;
    if (draftThreadId_) {
        // An emptied field removes the stored draft, or the old text would return on the next
        // visit.
        if (replyText_.isEmpty())
            replyDrafts_.remove(*draftThreadId_);
        else
            replyDrafts_.insert(*draftThreadId_, replyText_);
    }
    replyText_ = now ? replyDrafts_.value(*now) : QString();
    // The message being replied to belongs to the thread just left.
    replyTarget_.reset();
    draftThreadId_ = now;
    emit changed();
}

void ForumsViewModel::push(ForumsPush::Kind kind, const QString& id)
{
    // Without a homePush handler, navigation is silently skipped; the session's selection has
    // changed all the same.
    if (homePush)
        homePush({ kind, session_->id(), id });
}

// MARK: the forum tree

std::optional<QString> ForumsViewModel::treeSelection() const
{
    // Other panes show the choice by pushing a pane, so no row stays highlighted there.
    if (pane_.kind != ForumsPane::Kind::Split)
        return std::nullopt;
    return session_->selectedForumId();
}

void ForumsViewModel::chooseForum(const QString& forumId)
{
    if (pane_.kind == ForumsPane::Kind::Forums) {
        // Choosing the forum already selected loads it again and pushes its pane again.
        session_->clearForumSelection();
        session_->selectForum(forumId);
        push(ForumsPush::Kind::Forum, forumId);
        return;
    }
    session_->selectForum(forumId);
}

QString ForumsViewModel::forumSymbol(const ForumNode& forum)
{
    return forum.readOnly ? u"lock"_s : u"text.bubble"_s;
}

QString ForumsViewModel::forumHint(const ForumNode& forum)
{
    return forum.readOnly ? u"Read only"_s : QString();
}

std::optional<QString> ForumsViewModel::forumBadge(const ForumNode& forum)
{
    if (forum.unread < 1)
        return std::nullopt;
    return QString::number(forum.unread);
}

// MARK: the thread list

QString ForumsViewModel::threadListTitle() const
{
    if (std::optional<ForumNode> forum = session_->selectedForum())
        return forum->name;
    return u"Threads"_s;
}

// Also false when the selected forum is not in the tree. A read-only forum can still allow
// posting, so canPost decides and not readOnly.
bool ForumsViewModel::newThreadEnabled() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    return forum && forum->canPost && session_->isForumsConnected();
}

bool ForumsViewModel::markAllReadEnabled() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    return forum && forum->unread != 0;
}

void ForumsViewModel::markAllRead()
{
    if (const std::optional<QString>& forum = session_->selectedForumId())
        session_->markAllRead(*forum);
}

void ForumsViewModel::startNewThread()
{
    // Both fields are emptied before the composer opens, so a listener to changed() finds them
    // blank.
    newSubject.clear();
    newBody.clear();
    setComposingNewThread(true);
}

std::optional<QString> ForumsViewModel::forumDescription() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    if (!forum || forum->description.isEmpty())
        return std::nullopt;
    return forum->description;
}

std::optional<QString> ForumsViewModel::readOnlyNote() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    if (!forum || !forum->readOnly)
        return std::nullopt;
    return forum->canPost ? u"Read only (you can post as sysop)"_s : u"Read only"_s;
}

// With 50 rows loaded of 120 the button shows; it goes once the list has caught up with the total.
bool ForumsViewModel::showsLoadOlder() const
{
    return session_->threads().size() < session_->totalThreads();
}

bool ForumsViewModel::loadOlderEnabled() const
{
    return showsLoadOlder() && !session_->isLoadingThreads();
}

void ForumsViewModel::loadOlder()
{
    session_->loadOlderThreads();
}

// Selecting a forum empties the list at once, so the loading flag is what keeps "no threads" from
// showing before the answer is in.
bool ForumsViewModel::showsNoThreads() const
{
    return session_->threads().isEmpty() && !session_->isLoadingThreads();
}

ForumThreadRowFace ForumsViewModel::rowFace(const ForumMessage& thread)
{
    ForumThreadRowFace face;
    face.showsUnread = thread.unread >= 1;
    if (face.showsUnread)
        face.unreadText = QString::number(thread.unread) + u" new"_s;
    face.subject = thread.subject;
    const bool hasReplies = thread.replyCount.value_or(0) >= 1;
    // The arrow stands for "last reply by", so it needs both a reply and the name of its author.
    face.showsReplyArrow = hasReplies && thread.lastAuthorName;
    face.who = face.showsReplyArrow ? *thread.lastAuthorName : thread.authorName;
    // isOwn speaks of the thread's author. Once the row names the last replier instead, it says
    // nothing about the name shown, so the accent is dropped.
    face.whoIsAccent = !face.showsReplyArrow && thread.isOwn;
    face.time = thread.lastReplyAt.value_or(thread.date);
    // A count of zero is left unset and not shown as 0.
    if (hasReplies)
        face.replyCount = thread.replyCount;
    if (thread.preview && !thread.preview->isEmpty())
        face.preview = thread.preview;
    return face;
}

QString ForumsViewModel::timeText(const QDateTime& time)
{
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

std::optional<QString> ForumsViewModel::threadSelection() const
{
    if (pane_.kind != ForumsPane::Kind::Split)
        return std::nullopt;
    return session_->openThreadRootId();
}

void ForumsViewModel::chooseThread(const QString& rootId)
{
    // Opened before the push, so that appear() in the pushed pane finds the thread already open
    // and does not request it a second time.
    session_->openThread(rootId);
    if (pane_.kind != ForumsPane::Kind::Split)
        push(ForumsPush::Kind::Thread, rootId);
}

void ForumsViewModel::clearThreadSelection()
{
    // Outside a split, a list losing its selection must not close the thread that a pushed pane is
    // showing.
    if (pane_.kind == ForumsPane::Kind::Split)
        session_->closeThread();
}

// MARK: search

void ForumsViewModel::setSearchText(const QString& text)
{
    if (searchText_ == text)
        return;
    searchText_ = text;
    // Emptying the field ends the search at once, whereas typed text waits for submitSearch(); no
    // request goes out per keystroke.
    if (searchText_.isEmpty())
        session_->endSearch();
    emit changed();
}

void ForumsViewModel::submitSearch()
{
    if (searchText_.isEmpty())
        session_->endSearch();
    else
        session_->search(searchText_);
}

bool ForumsViewModel::showsSearchResults() const
{
    return session_->searchResults().has_value();
}

QString ForumsViewModel::searchHeader() const
{
    // Quotes the query that was submitted, as the field may have been edited since.
    return u"Results for \u201C"_s + session_->lastSearchQuery() + u"\u201D"_s;
}

void ForumsViewModel::chooseSearchResult(const ForumMessage& result)
{
    // A reply's parent may itself be a reply; the board's answer names the real root (the session adopts it).
    const QString rootId = result.parentId.value_or(result.id);
    session_->openThread(rootId);
    if (pane_.kind != ForumsPane::Kind::Split)
        push(ForumsPush::Kind::Thread, rootId);
}

// MARK: drafts

void ForumsViewModel::setComposingNewThread(bool composing)
{
    if (composingNewThread_ == composing)
        return;
    composingNewThread_ = composing;
    emit changed();
}

// MARK: dialogs

void ForumsViewModel::setDeleteTarget(std::optional<ForumMessage> target)
{
    deleteTarget_ = std::move(target);
    emit changed();
}

void ForumsViewModel::confirmDelete()
{
    // Just sends the request: the message stays on screen until the board's "deleted" event
    // removes it.
    if (deleteTarget_)
        session_->deleteMessage(deleteTarget_->id);
    setDeleteTarget(std::nullopt);
}

void ForumsViewModel::cancelDelete()
{
    setDeleteTarget(std::nullopt);
}

void ForumsViewModel::setEditTarget(std::optional<ForumMessage> target)
{
    editTarget_ = std::move(target);
    emit changed();
}

void ForumsViewModel::setReportTarget(std::optional<ReportTarget> target)
{
    reportTarget_ = std::move(target);
    // Clears the outcome of an earlier report, so that closing this sheet unused does not announce
    // the old one.
    reportFiled_ = false;
    reportWentOut_ = false;
    emit changed();
}

// Comes between setReportTarget() and reportSheetClosed(). The outcome is only stored here, and
// the alert waits until the sheet has closed.
void ForumsViewModel::sendReport(const QString& reason, const QString& note, bool alsoBlock)
{
    if (!reportTarget_)
        return;
    reportWentOut_ = session_->report(*reportTarget_, reason, note);
    // The user is blocked only along with a report that went out, so a failed send does not leave
    // half of the request done.
    if (alsoBlock && reportWentOut_)
        session_->setBlocked(true, reportTarget_->name);
    // Set even if the send failed: it means the user submitted the sheet, so closing it has a
    // result to tell.
    reportFiled_ = true;
}

void ForumsViewModel::reportSheetClosed()
{
    // Taking the flag and clearing it in one step means a second close announces nothing. A sheet
    // closed without submitting raises no alert; one submitted while offline ends in
    // reportNotSent_.
    const bool filed = std::exchange(reportFiled_, false);
    reportTarget_.reset();
    if (filed) {
        // Only a report that went out is acknowledged as sent.
        if (reportWentOut_)
            reportSent_ = true;
        else
            reportNotSent_ = QString::fromLatin1(notSentText);
    }
    reportWentOut_ = false;
    emit changed();
}

void ForumsViewModel::dismissReportAlert()
{
    reportSent_ = false;
    reportNotSent_.reset();
    emit changed();
}

void ForumsViewModel::setBlockTarget(std::optional<QString> user)
{
    blockTarget_ = std::move(user);
    emit changed();
}

// Takes the name as an argument and not from blockTarget_, so it works even if blockClosed() has
// already cleared the target.
void ForumsViewModel::confirmBlock(const QString& user)
{
    session_->setBlocked(true, user);
}

void ForumsViewModel::blockClosed()
{
    setBlockTarget(std::nullopt);
}

} // namespace tavren
