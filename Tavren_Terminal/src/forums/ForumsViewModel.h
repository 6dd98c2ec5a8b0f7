#pragma once

#include "boardsession/ReportTarget.h"
#include "forums/ForumModel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

class ForumsSession;

// Which part of the forums one view shows: the whole front end in three columns (the forums window, the
// home window's boards tab), or one level of the home window's navigation.
struct ForumsPane {
    enum class Kind { Split, Forums, Threads, Thread };
    Kind kind = Kind::Split;
    QString id; // the forum of Threads, the root message of Thread

    static ForumsPane split() { return {}; }
    static ForumsPane forums() { return { Kind::Forums, {} }; }
    static ForumsPane threads(const QString& forumId) { return { Kind::Threads, forumId }; }
    static ForumsPane thread(const QString& rootId) { return { Kind::Thread, rootId }; }
    bool isRoot() const { return kind == Kind::Split || kind == Kind::Forums; }
    friend bool operator==(const ForumsPane&, const ForumsPane&) = default;
};

// The next level a view pushes in the home window; the home window maps it to its own route.
struct ForumsPush {
    enum class Kind { Forum, Thread };
    Kind kind = Kind::Forum;
    QUuid sessionId;
    QString id;
    friend bool operator==(const ForumsPush&, const ForumsPush&) = default;
};

// How the connection banner looks; none while connected.
struct ForumsBanner {
    enum class Tone { Red, Orange, Secondary };
    QString text;
    QString symbol;
    Tone tone = Tone::Secondary;
    bool offersTryAgain = false; // the schedule gave up
    friend bool operator==(const ForumsBanner&, const ForumsBanner&) = default;
};

// One entry of a message's menu (the card's context menu and its ellipsis menu).
struct ForumMessageMenuItem {
    enum class Action { reply, edit, remove, divider, report, block, unblock };
    Action action = Action::reply;
    QString title;
    bool enabled = true;
    bool destructive = false;
    friend bool operator==(const ForumMessageMenuItem&, const ForumMessageMenuItem&) = default;
};

// What one thread row shows.
struct ForumThreadRowFace {
    bool showsUnread = false; // the dot, the bold subject and the count
    QString unreadText; // N + " new"
    QString subject;
    bool showsReplyArrow = false;
    QString who; // the last author, or the thread's author
    bool whoIsAccent = false; // the user's own thread, without replies shown
    QDateTime time;
    std::optional<qint64> replyCount; // shown when at least 1
    std::optional<QString> preview;
    friend bool operator==(const ForumThreadRowFace&, const ForumThreadRowFace&) = default;
};

// The state one forums view keeps for itself (drafts, dialogs, the search field) and every decision of what
// it shows, so that tests drive the view's dialogs headless.  The widgets read it and forward the user's
// choices to it; it calls the session.  Several views may show one session at a time.
class ForumsViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* notSentText = "Not connected to the board. The report was not sent.";
    static constexpr const char* serverErrorTitle = "Server Error";
    static constexpr const char* deleteQuestion = "Delete this message?";

    ForumsViewModel(ForumsSession& session, ForumsPane pane, QObject* parent = nullptr);

    ForumsSession& session() const { return *session_; }
    const ForumsPane& pane() const { return pane_; }
    // The home window's push; empty outside it.
    std::function<void(const ForumsPush&)> homePush;

    // MARK: the window
    QString windowTitle() const;
    std::optional<ForumsBanner> banner() const;
    // The "Server Error" alert, only in the root panes.
    bool showsServerError() const;
    void dismissServerError();
    // Each time the view appears.
    void appear();

    // MARK: the forum tree
    // The row the tree shows selected: the selected forum in the split layout, none elsewhere.
    std::optional<QString> treeSelection() const;
    void chooseForum(const QString& forumId);
    static QString forumSymbol(const ForumNode& forum);
    static QString forumHint(const ForumNode& forum);
    static std::optional<QString> forumBadge(const ForumNode& forum);

    // MARK: the thread list
    QString threadListTitle() const;
    bool newThreadEnabled() const;
    bool markAllReadEnabled() const;
    void markAllRead();
    void startNewThread();
    std::optional<QString> forumDescription() const;
    std::optional<QString> readOnlyNote() const;
    bool showsLoadOlder() const;
    bool loadOlderEnabled() const;
    void loadOlder();
    bool showsNoThreads() const;
    static ForumThreadRowFace rowFace(const ForumMessage& thread);
    static QString timeText(const QDateTime& time);
    std::optional<QString> threadSelection() const;
    void chooseThread(const QString& rootId);
    // The list's selection became none.
    void clearThreadSelection();

    // MARK: search
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    void submitSearch();
    bool showsSearchResults() const;
    QString searchHeader() const;
    void chooseSearchResult(const ForumMessage& result);

    // MARK: drafts
    const QString& replyText() const { return replyText_; }
    void setReplyText(const QString& text) { replyText_ = text; }
    const std::optional<ForumMessage>& replyTarget() const { return replyTarget_; }
    void setReplyTarget(std::optional<ForumMessage> target) { replyTarget_ = std::move(target); }
    bool isComposingNewThread() const { return composingNewThread_; }
    void setComposingNewThread(bool composing);
    QString newSubject;
    QString newBody;

    // MARK: the composers (reply, new thread, edit); each action checks its conditions again when it runs
    // and reports whether the request went out, so that no text is cleared for a request that never went.
    static constexpr const char* keepsOnlyColoursText
        = "Saving a change keeps only the 16 text colours of this post.";
    // A forum is selected and takes posts.
    bool postingAllowed() const;
    bool replySendEnabled() const;
    bool sendReply();
    QString replyPlaceholder() const;
    // The quoted line above the reply composer: "Replying to " and the author, and the body as the reader
    // shows it (the subject without a body), cut after 60 characters.
    static QString replyingLabel(const ForumMessage& target);
    static QString replyingQuote(const ForumMessage& target);
    bool postEnabled() const;
    bool postNewThread();
    QString newThreadTitle() const;
    QString editText;
    // Opens the edit sheet with the message's body.
    void startEdit(const ForumMessage& message);
    bool saveEnabled() const;
    bool saveEdit();
    // Saving after a change would drop codes the composer does not keep (backgrounds, blinking, ...).
    bool editLosesCodes() const;

    // MARK: the thread reader
    std::vector<ForumMessageMenuItem> messageMenu(const ForumMessage& message) const;
    void perform(ForumMessageMenuItem::Action action, const ForumMessage& message);
    // A body as the reader shows it in one line of plain text: colour codes and controls gone.
    static QString readerText(const std::optional<QString>& body);
    // The author of the message that `message` answers, when that message is in the open thread.
    std::optional<QString> parentAuthor(const ForumMessage& message) const;

    // MARK: dialogs (each shown while its field is set; the cards that set them come with the thread reader)
    const std::optional<ForumMessage>& deleteTarget() const { return deleteTarget_; }
    void setDeleteTarget(std::optional<ForumMessage> target);
    void confirmDelete();
    void cancelDelete();
    const std::optional<ForumMessage>& editTarget() const { return editTarget_; }
    void setEditTarget(std::optional<ForumMessage> target);
    const std::optional<ReportTarget>& reportTarget() const { return reportTarget_; }
    void setReportTarget(std::optional<ReportTarget> target);
    // Send on the report sheet: the report, then the block when asked for.
    void sendReport(const QString& reason, const QString& note, bool alsoBlock);
    // However the report sheet closed.
    void reportSheetClosed();
    bool showsReportSent() const { return reportSent_; }
    const std::optional<QString>& reportNotSent() const { return reportNotSent_; }
    void dismissReportAlert();
    const std::optional<QString>& blockTarget() const { return blockTarget_; }
    void setBlockTarget(std::optional<QString> user);
    void confirmBlock(const QString& user);
    void blockClosed();

signals:
    // After any change of what the view shows that the session's own signals do not carry.
    void changed();

private:
    void openThreadChanged();
    void push(ForumsPush::Kind kind, const QString& id);

    ForumsSession* session_;
    ForumsPane pane_;
    QString searchText_;
    QString replyText_;
    QHash<QString, QString> replyDrafts_;
    std::optional<QString> draftThreadId_;
    std::optional<ForumMessage> replyTarget_;
    bool composingNewThread_ = false;
    std::optional<ForumMessage> deleteTarget_;
    std::optional<ForumMessage> editTarget_;
    std::optional<ReportTarget> reportTarget_;
    bool reportFiled_ = false;
    bool reportWentOut_ = false;
    bool reportSent_ = false;
    std::optional<QString> reportNotSent_;
    std::optional<QString> blockTarget_;
};

} // namespace tavren
