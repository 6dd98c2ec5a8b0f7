#pragma once

#include "app/AppForumsSession.h"
#include "app/ForumsThreadOpener.h"
#include "boardsession/BoardSessionLifecycle.h"
#include "boardsession/BoardTransport.h"
#include "boardsession/ReportTarget.h"
#include "connections/PacketClient.h"
#include "connections/TelnetClient.h" // completes PacketClient
#include "forums/ForumEventDecoder.h"
#include "forums/ForumModel.h"
#include "forums/ForumThreadList.h"
#include "platform/Scheduler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace tavren {

// What a forums session uses of the rest of the application; each takes the application's own when empty.
struct ForumsSessionServices {
    std::unique_ptr<BoardTransport> transport; // TelnetBoardTransport when empty
    Scheduler* scheduler = nullptr; // Scheduler::system() when empty; also the decoding time of messages
};

// The forums of one board: a forums-only Telnet login of its own, TVP packets after the marker, JSON
// requests out and events in, and the state the forums window shows (the tree, the selected forum's threads,
// the open thread, search results, the connection).  After an unplanned loss it reconnects with waits of
// 2, 4, 8, 16 and then 30 s and gives up after ten attempts; a refused login is not retried.
//
// Everything runs on the main thread and every signal is emitted there.  The connection and time come in
// through `Services`, so that tests script the board and step time.
class ForumsSession final : public AppForumsSession, public ForumsThreadOpener {
    Q_OBJECT

public:
    static constexpr int maxReconnectAttempts = BoardSessionLifecycle::maxReconnectAttempts;
    static constexpr std::chrono::milliseconds logoffCloseDelay = BoardSessionLifecycle::closeDelay;
    static constexpr const char* loginFailedText = "Login failed. Please update your credentials.";
    static constexpr const char* unknownErrorText = "Unknown server error";

    using Services = ForumsSessionServices;

    ForumsSession(Favorite favorite, QString username, QString password, Services services = {},
        QObject* parent = nullptr);
    ~ForumsSession() override;

    const QString& username() const { return username_; }

    // MARK: connection (ForumsSession.cpp)
    bool isConnected() const override;
    // From `connect` until the session is refused, gives up or is ended: connecting, logged in or waiting
    // to reconnect.
    bool isConnecting() const override;
    void connect() override;
    void disconnect() override;
    void handlePreMagicData(const QByteArray& chunk);
    void scheduleReconnect();

    bool isInPacketMode() const { return packetClient_ != nullptr; }
    bool isForumsConnected() const { return isForumsConnected_; }
    const std::optional<QString>& connectionError() const { return connectionError_; }
    bool isReconnecting() const { return lifecycle_.isReconnecting(); }
    // While the board's certificate stands refused, the sentence that says so; nothing is retried until
    // that board's stored certificates change or `connect` is called.
    const std::optional<QString>& certificateRefusal() const { return lifecycle_.certificateRefusal(); }
    int reconnectAttempt() const { return lifecycle_.reconnectAttempt(); }
    // Ten attempts failed; the window offers "Try Again" (a new `connect()`).
    bool hasGivenUp() const { return lifecycle_.hasGivenUp() && !isForumsConnected_; }
    bool isIntentionallyDisconnected() const { return lifecycle_.isIntentionallyDisconnected(); }

    // ForumsThreadOpener: now when connected, else once the next forum tree arrives.
    void open(const QString& forum, const QString& thread) override;
    std::optional<std::pair<QString, QString>> threadToOpen() const override { return openOnConnect_; }
    bool autoSelectsFirstForum() const { return autoSelectsFirstForum_; }

    // MARK: requests (ForumsSessionRequests.cpp).  Those that return a flag say whether the request went
    // out; without a packet connection nothing is sent.
    bool requestTree();
    void refresh();
    bool loadThreads();
    bool loadOlderThreads();
    void selectForum(const QString& forumId);
    void clearForumSelection();
    bool openThread(const QString& rootId);
    bool postThread(const QString& forumId, const QString& subject, const QString& body);
    bool reply(const QString& parentId, const QString& body);
    bool markAllRead(const QString& forumId);
    bool search(const QString& query);
    bool editMessage(const QString& id, const QString& body);
    bool deleteMessage(const QString& id);
    bool setBlocked(bool blocked, const QString& user);
    bool report(const ReportTarget& target, const QString& reason, const QString& note);

    // MARK: events (ForumsSessionEvents.cpp)
    void handlePacket(PacketClient::PacketType type, const QByteArray& payload);
    void handleEvent(const QJsonObject& event);

    // MARK: state
    const QList<ForumConferenceNode>& conferences() const { return conferences_; }
    const std::optional<QString>& selectedForumId() const { return selectedForumId_; }
    // The listed forum with the selected id; none when nothing is selected or the tree does not hold it.
    std::optional<ForumNode> selectedForum() const;
    const ForumThreadList& threads() const { return threads_; }
    ForumThreadList& threadModel() { return threads_; }
    bool containsThread(const QString& id) const { return threads_.contains(id); }
    qint64 totalThreads() const { return totalThreads_; }
    bool isLoadingThreads() const { return isLoadingThreads_; }
    const QList<ForumMessage>& threadMessages() const { return threadMessages_; }
    const std::optional<QString>& openThreadRootId() const { return openThreadRootId_; }
    // The thread list's own changes: back to no open thread, no search.
    void closeThread();
    const std::optional<QList<ForumMessage>>& searchResults() const { return searchResults_; }
    const QString& lastSearchQuery() const { return lastSearchQuery_; }
    void endSearch();
    const std::optional<QString>& lastError() const { return lastError_; }
    // The window clears the error once its alert is dismissed; the session never does.
    void clearLastError();
    bool isPosting() const { return isPosting_; }
    // The session's time, which the forums views also wait on.
    Scheduler& scheduler() const { return *scheduler_; }
    bool isSysop() const { return isSysop_; }

signals:
    void connectionStateChanged(); // isForumsConnected, connectionError, isReconnecting, hasGivenUp
    void conferencesChanged(); // conferences, isSysop
    void selectedForumChanged();
    void totalThreadsChanged();
    void isLoadingThreadsChanged();
    void threadMessagesChanged();
    void openThreadChanged();
    void searchChanged(); // searchResults, lastSearchQuery
    void lastErrorChanged();
    void isPostingChanged();
    // Every JSON event the board sent, before it is applied (the developer probe prints them).
    void eventReceived(const QJsonObject& event);

private:
    // connection
    void connectionLost();
    void connectionFailed();
    void refuseLogin();
    void enterPacketMode(const QByteArray& rest);
    void feedPacketClient(QByteArrayView bytes);
    void dropPacketClient();
    void setConnectionError(std::optional<QString> error);
    // requests
    bool sendJson(const QJsonObject& object);
    // events
    struct PendingEvent {
        bool ready = false;
        bool readOffThread = false;
        ForumDecodedEvent decoded;
    };
    void applyPendingEvents();
    static void releaseOffThread(std::shared_ptr<PendingEvent> applied);
    QList<ForumMessage> messagesOf(const QJsonObject& event, QLatin1StringView member) const;
    std::optional<ForumMessage> messageOf(const QJsonObject& event) const;
    void handleForumTree(const QJsonObject& event);
    void handleThreadList(const QJsonObject& event);
    void handleThreadMessages(const QJsonObject& event);
    void handlePosted(const QJsonObject& event);
    void handleNewMessage(const QJsonObject& event);
    void handleReadState(const QJsonObject& event);
    void handleSearchResults(const QJsonObject& event);
    void handleEdited(const QJsonObject& event);
    void handleBlocks();
    void handleDeleted(const QJsonObject& event);
    void handleError(const QJsonObject& event);
    void applyReplyToThreadList(const QString& rootId, const ForumMessage& reply);
    void appendThreadMessage(const ForumMessage& message);
    void changeForumUnread(const QString& forumId, const std::function<qint64(qint64)>& change);
    // local state
    void setLoadingThreads(bool loading);
    void setPosting(bool posting);
    void setTotalThreads(qint64 total);
    void setThreadMessages(QList<ForumMessage> messages);
    void setOpenThreadRootId(std::optional<QString> id);
    void setSearchResults(std::optional<QList<ForumMessage>> results);

    QString username_;
    QString password_;
    std::shared_ptr<BoardTransport> transport_;
    Scheduler* scheduler_;
    BoardSessionLifecycle lifecycle_;
    std::unique_ptr<PacketClient> packetClient_;
    bool isForumsConnected_ = false;
    bool hasStarted_ = false;
    std::optional<QString> connectionError_;

    QList<ForumConferenceNode> conferences_;
    std::optional<QString> selectedForumId_;
    ForumThreadList threads_;
    qint64 totalThreads_ = 0;
    bool isLoadingThreads_ = false;
    QList<ForumMessage> threadMessages_;
    std::optional<QString> openThreadRootId_;
    std::optional<QList<ForumMessage>> searchResults_;
    QString lastSearchQuery_;
    std::optional<QString> lastError_;
    bool isPosting_ = false;
    bool isSysop_ = false;
    bool autoSelectsFirstForum_ = true;
    std::optional<std::pair<QString, QString>> openOnConnect_;
    qint64 openThreadUnreadHint_ = 0;
    QSet<QString> appliedReplies_; // replies already counted in the thread list
    // Received events in arrival order; a large one is read on a worker and holds back those behind it.
    std::deque<std::shared_ptr<PendingEvent>> pendingEvents_;
    bool applyingEvents_ = false;
    // The message lists of the event being applied, when its reader decoded them already.
    QHash<QString, QList<ForumMessage>>* decodedLists_ = nullptr;
};

} // namespace tavren
