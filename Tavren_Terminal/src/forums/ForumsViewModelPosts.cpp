// The composers and the thread reader's actions of ForumsViewModel.

#include "forums/ANSIComposerCodec.h"
#include "forums/ForumBodyReader.h"
#include "forums/ForumTextHelpers.h"
#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"

#include <QTextBoundaryFinder>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype quoteCharacters = 60;

// What counts as blank is decided by ForumTextHelpers::isBlank, not by QString::trimmed. For text
// that is blank throughout, begin runs up to end and the result is empty, which the subject checks
// rely on.
QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && ForumTextHelpers::isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && ForumTextHelpers::isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// Counts graphemes rather than QChars, so the cut never splits a surrogate pair or a letter from
// its combining marks. With "ab" and a count of 60 the finder runs out after two steps, taken
// stays at 2 and the whole text comes back. Only when the full count was reached is the finder's
// position a usable cut point.
QString firstCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    while (taken < count && finder.toNextBoundary() >= 0)
        ++taken;
    return taken < count ? text : text.first(finder.position());
}

} // namespace

// Without a selected forum the answer is no, so the reply button, the reply menu entry and
// sendReply all refuse.
bool ForumsViewModel::postingAllowed() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    return forum && forum->canPost;
}

bool ForumsViewModel::replySendEnabled() const
{
    // The same conditions as in sendReply; change both together, or the button will promise a send
    // that the action refuses.
    return !replyText_.trimmed().isEmpty() && session_->openThreadRootId() && !session_->isPosting()
        && postingAllowed() && session_->isForumsConnected();
}

bool ForumsViewModel::sendReply()
{
    const QString body = replyText_.trimmed();
    const std::optional<QString> root = session_->openThreadRootId();
    if (body.isEmpty() || !root || session_->isPosting() || !postingAllowed()
        || !session_->isForumsConnected())
        return false;
    // Without a chosen message the reply answers the thread's root.
    const QString parent = replyTarget_ ? replyTarget_->id : *root;
    // A refusal by the session returns before anything is cleared, so the text and its target stay
    // for another try.
    if (!session_->reply(parent, body))
        return false;
    replyText_.clear();
    // Drafts are kept by root id; without this the text just sent would remain stored as this
    // thread's draft.
    replyDrafts_.remove(*root);
    replyTarget_.reset();
    emit changed();
    return true;
}

QString ForumsViewModel::replyPlaceholder() const
{
    if (!replyTarget_)
        return u"Reply to this thread\u2026"_s;
    return u"Reply to "_s + replyTarget_->authorName + u"\u2026"_s;
}

QString ForumsViewModel::replyingLabel(const ForumMessage& target)
{
    return u"Replying to "_s + target.authorName;
}

QString ForumsViewModel::replyingQuote(const ForumMessage& target)
{
    // The subject stands in only when there is no body at all; a body that is present but empty
    // gives empty quotation marks. Swapping line breaks for spaces after the cut is one for one,
    // so the quote keeps its length.
    QString text = firstCharacters(target.body ? readerText(target.body) : target.subject, quoteCharacters);
    // One line, however the post was broken.
    text.replace(u'\n', u' ');
    return u"\u201C"_s + text + u"\u201D"_s;
}

bool ForumsViewModel::postEnabled() const
{
    return !trimmedOfBlanks(newSubject).isEmpty() && !newBody.trimmed().isEmpty() && !session_->isPosting()
        && session_->isForumsConnected();
}

bool ForumsViewModel::postNewThread()
{
    // The subject goes out trimmed, while the body is trimmed only to test whether it holds
    // anything.
    const QString subject = trimmedOfBlanks(newSubject);
    const std::optional<QString> forum = session_->selectedForumId();
    if (subject.isEmpty() || newBody.trimmed().isEmpty() || session_->isPosting() || !forum
        || !session_->isForumsConnected())
        return false;
    // A new thread's body goes out as written, leading and trailing lines included.
    if (!session_->postThread(*forum, subject, newBody))
        return false;
    // Reached only once the session took the post; until then the composer stays open with subject
    // and body untouched.
    setComposingNewThread(false);
    return true;
}

QString ForumsViewModel::newThreadTitle() const
{
    const std::optional<ForumNode> forum = session_->selectedForum();
    return u"New Thread in "_s + (forum ? forum->name : QString());
}

void ForumsViewModel::startEdit(const ForumMessage& message)
{
    // Filled before the target is set, so that whatever reacts to the new target already finds the
    // text. A message without a body starts empty, and saving stays disabled until something is
    // typed.
    editText = message.body.value_or(QString());
    setEditTarget(message);
}

bool ForumsViewModel::saveEnabled() const
{
    return editTarget_ && !editText.trimmed().isEmpty() && session_->isForumsConnected();
}

bool ForumsViewModel::saveEdit()
{
    if (!editTarget_ || editText.trimmed().isEmpty() || !session_->isForumsConnected())
        return false;
    if (!session_->editMessage(editTarget_->id, editText))
        return false;
    // The target supplies the id for the request, so it is cleared only after the session accepted
    // the edit.
    setEditTarget(std::nullopt);
    return true;
}

bool ForumsViewModel::editLosesCodes() const
{
    // Looks at the stored body and not at editText, so the answer stays the same while the user
    // types.
    return editTarget_ && ANSIComposerCodec::losesCodes(editTarget_->body.value_or(QString()));
}

std::vector<ForumMessageMenuItem> ForumsViewModel::messageMenu(const ForumMessage& message) const
{
    using Action = ForumMessageMenuItem::Action;
    // Reply is always listed and merely disabled where posting is not allowed.
    std::vector<ForumMessageMenuItem> items { { Action::reply, u"Reply to This Message"_s,
        postingAllowed() } };
    // A sysop looking at another local member's post gets both groups: reply, edit, delete,
    // divider, report, block.
    if (message.isOwn || session_->isSysop()) {
        items.push_back({ Action::edit, u"Edit\u2026"_s });
        items.push_back({ Action::remove, u"Delete"_s, true, true });
    }
    // Own posts and members of other systems cannot be reported or blocked here.
    if (message.isOwn || message.authorOrigin)
        return items;
    // Added only after the early return above, so a divider always has an entry below it.
    items.push_back({ Action::divider, {} });
    if (message.isBlocked) {
        items.push_back({ Action::unblock, u"Unblock "_s + message.authorName });
    } else {
        items.push_back({ Action::report, u"Report\u2026"_s });
        items.push_back({ Action::block, u"Block "_s + message.authorName + u"\u2026"_s, true, true });
    }
    return items;
}

// Edit, delete, report and block only set the state that their sheet or question is shown from;
// unblocking goes to the session at once, without asking.
void ForumsViewModel::perform(ForumMessageMenuItem::Action action, const ForumMessage& message)
{
    using Action = ForumMessageMenuItem::Action;
    switch (action) {
    case Action::reply:
        // Checked again because the forum's state may have changed since the menu was built.
        if (!postingAllowed())
            return;
        replyTarget_ = message;
        emit changed();
        break;
    case Action::edit:
        startEdit(message);
        break;
    case Action::remove:
        setDeleteTarget(message);
        break;
    case Action::report:
        // The sheet shows the post as the reader does, not its colour codes.
        setReportTarget(ReportTarget::forForumPost(message.id, message.subject,
            message.body ? std::optional<QString>(readerText(message.body)) : std::nullopt,
            message.authorName));
        break;
    case Action::block:
        setBlockTarget(message.authorName);
        break;
    case Action::unblock:
        session_->setBlocked(false, message.authorName);
        break;
    case Action::divider:
        break;
    }
}

QString ForumsViewModel::readerText(const std::optional<QString>& body)
{
    if (!body)
        return {};
    // Kept in a named variable because the view passed to the reader points into its bytes.
    const QByteArray utf8 = body->toUtf8();
    const ForumBody read
        = ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    QString text = QString::fromUcs4(read.text.data(), qsizetype(read.text.size()));
    // Must run before the controls are removed only in the sense that pairs become one break; a
    // carriage return standing alone is dropped below, so "a\rb" becomes "ab".
    text.replace(u"\r\n"_s, u"\n"_s);
    // Other controls would show as boxes.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; });
    return text;
}

std::optional<QString> ForumsViewModel::parentAuthor(const ForumMessage& message) const
{
    // None means either that the message answers nothing or that its parent is not among the
    // thread's messages.
    if (!message.parentId)
        return std::nullopt;
    for (const ForumMessage& other : session_->threadMessages())
        if (other.id == *message.parentId)
            return other.authorName;
    return std::nullopt;
}

} // namespace tavren
