#pragma once

#include "app/AppChatSession.h"
#include "boardsession/BoardTransport.h"
#include "boardsession/ReportTarget.h"
#include "chat/ChatDecodedEvent.h"
#include "chat/ChatMessageList.h"
#include "chat/ChatModel.h"
#include "chat/ChatNeighbours.h"
#include "chat/ChatNotifyPrefs.h"
#include "chat/ConversationCache.h"
#include "chat/DMConversationList.h"
#include "chat/LongBodyStore.h"
#include "favorites/FrontEndTargets.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <deque>
#include <memory>
#include <optional>

namespace tavren {

class Defaults;
class FileTransferManager;
class PacketClient;

// What a chat session uses of the rest of the application; each empty member takes the application's own.
struct ChatSessionServices {
    std::unique_ptr<BoardTransport> transport; // TelnetBoardTransport when empty
    Scheduler* scheduler = nullptr; // Scheduler::system() when empty
    Defaults* defaults = nullptr; // Defaults::standard() when empty
    ChatNotifierLink* notifier = nullptr; // none: notifications are dropped
    AttachmentUploader* uploader = nullptr; // the session's own FileTransferManager when empty
};

// One board's native chat: a chat-only Telnet login of its own, TVP packets after the marker, JSON requests
// and slash commands out, events in, and the state the chat window shows.  Everything runs on the main
// thread; every signal is emitted there.
//
// The connection, the timers and the settings come in through `Services`, so that tests script the board
// and step time.  Timers hold the session weakly: a removed session never acts again.
class ChatSession final : public AppChatSession, public ChatTargetOpener {
    Q_OBJECT

public:
    static constexpr int maxReconnectAttempts = 5;
    static constexpr qsizetype messageLimit = 5000;
    static constexpr std::chrono::milliseconds reconnectCheckDelay { 1500 };
    static constexpr std::chrono::milliseconds reconnectConnectLimit { 10000 };
    static constexpr std::chrono::milliseconds openWatchdogDelay { 4000 };
    static constexpr std::chrono::milliseconds pendingOpenClearDelay { 10000 };
    static constexpr std::chrono::milliseconds historyTimeout { 10000 };
    static constexpr std::chrono::milliseconds typingClearDelay { 5000 };
    static constexpr std::chrono::milliseconds typingSendInterval { 3000 };
    static constexpr std::chrono::milliseconds quitCloseDelay { 200 };
    // How long a "/share" waits for the board's "uploadReady" before its file is given up.
    static constexpr std::chrono::milliseconds uploadAnswerLimit { 30000 };
    static constexpr int markerTimeoutsBeforeGivingUp = 3;
    static constexpr qsizetype preMarkerTail = 65536;

    static constexpr const char* loginFailedText = "Login failed. Please update your credentials.";
    static constexpr const char* invalidPortText = "This board's port must be a number from 1 to 65535.";
    static constexpr const char* chatNeverStartedText
        = "The board did not start the chat after three tries. Please try again later.";

    // The delay before reconnect attempt n (1-based): 0.5, 2, 4, 8, 16 s; the last beyond 5.
    static std::chrono::milliseconds reconnectDelay(int attempt);

    using Services = ChatSessionServices;

    ChatSession(Favorite favorite, QString username, QString password, Services services = {},
        QObject* parent = nullptr);
    ~ChatSession() override;

    // MARK: identity and setup (id, favourite, joinRoomOnConnect, dmOnConnect and onRead: AppChatSession)
    QString idText() const { return Favorite::idText(id()); }
    const QString& username() const { return username_; }
    // The session's time, which its windows use for their own delays.
    Scheduler& scheduler() const { return *scheduler_; }
    // host exactly as stored, "_", port in decimal: the key of the board's closed conversations.
    QString boardKey() const;
    // Attachment downloads and uploads; its connected host is the favourite's.
    FileTransferManager& fileTransferManager() { return *fileTransferManager_; }

    // MARK: connection (login and packet mode)
    void connect() override;
    void disconnect() override;
    // After the reconnect attempts gave up or the chat never started: start over from a fresh connection.
    void tryAgain();
    void handlePreMagicData(const QByteArray& chunk);
    void handlePacket(quint8 type, const QByteArray& payload);
    static QString hexByteStrings(QByteArrayView bytes);

    bool isChatConnected() const override { return isChatConnected_; }
    bool isInPacketMode() const { return packetClient_ != nullptr; }
    const std::optional<QString>& connectionError() const { return connectionError_; }
    bool isReconnecting() const override { return isReconnecting_; }
    bool isConnecting() const override;
    // The board sent "sessionEnd": nothing reconnects until the user asks (tryAgain).
    bool hasBoardEnded() const { return boardEnded_; }
    static constexpr const char* boardEndedText = "The board ended the chat.";
    // The text of the board's last "error" event, until the user moves to a conversation or dismisses it.
    const std::optional<QString>& boardError() const { return boardError_; }
    void clearBoardError();
    int reconnectAttempt() const { return reconnectAttempt_; }
    // The last reconnect sequence used all its attempts; the window offers "Try Again".
    bool hasGivenUp() const { return hasGivenUp_; }
    // While the board's certificate stands refused, the sentence that says so (BoardCertificateText);
    // nothing is retried until that board's stored certificates change or the user tries again.
    const std::optional<QString>& certificateRefusal() const { return certificateRefusal_; }
    const std::optional<QString>& pendingOpen() const { return pendingOpen_; }
    qsizetype preMarkerBufferSize() const { return magicBuffer_.size(); }

    // MARK: requests and slash commands
    void sendMessage(const QString& text);
    void sendSimple(const QString& type);
    void sendTyping();
    // The composer's notice while the user types: at most one "typing" request every 3 s.
    void noteUserTyping();
    void requestDirectory();
    void sendReport(const ReportTarget& target, const QString& reason, const QString& note);
    void setBlocked(const QString& user, bool blocked);
    void open(const std::optional<QString>& room, const std::optional<QString>& dm) override;
    // Set when the window is to come up in a given room or conversation; the window clears it.
    void setOpensInRoom(bool opensInRoom) override { opensInRoom_ = opensInRoom; }
    bool opensInRoom() const { return opensInRoom_; }
    void sendSlashCommand(const QString& target);
    bool canLoadOlderHistory() const;
    void loadOlderHistory();
    // Files wait in order; the board pairs an "uploadReady" with no request, so one "/share" at a time is
    // outstanding and the next goes out when its answer came (or after uploadAnswerLimit).  The queue
    // empties when the connection ends.
    void requestChatUpload(const QUrl& fileURL);
    const QList<QUrl>& queuedChatFiles() const { return queuedChatFiles_; }
    // "/react NAME ID", or "/unreact NAME ID" when the user has already reacted with that name.
    void toggleReaction(const QString& name, qint64 messageId, bool selfReacted);
    // "/edit ID TEXT", only when the text changed.
    void editMessage(qint64 messageId, const QString& oldBody, const QString& newBody);
    void deleteMessage(qint64 messageId);
    void requestWho();
    void requestRoomList();
    void mute(const QString& target, ChatMuteDuration duration);
    void unmute(const QString& target);
    // `level` is the value sent: "default", "all", "mentions" or "nothing" (see notifyLevelChoices).
    void setNotifyLevel(const QString& target, const QString& level);

    // MARK: reconnect
    void handleConnectionLost();
    void cancelReconnect();

    // MARK: state from events
    void handleChatEvent(const QJsonObject& event);
    ChatMessageList& chatMessages() { return chatMessages_; }
    const ChatMessageList& chatMessages() const { return chatMessages_; }
    const QHash<QString, QString>& avatars() const { return avatars_; }
    const std::optional<QString>& chatChannelTopic() const { return chatChannelTopic_; }
    const std::optional<qint64>& lastReadMessageId() const { return lastReadMessageId_; }
    const QDateTime& roomOpenedAt() const { return roomOpenedAt_; }
    const QList<ChatChannelInfo>& chatChannels() const { return chatChannels_; }
    const QList<ChatUserPresence>& chatUsers() const { return chatUsers_; }
    const QList<ChatUserPresence>& directory() const { return directory_; }
    int chatScrollTrigger() const { return chatScrollTrigger_; }
    int chatOpenTrigger() const { return chatOpenTrigger_; }
    bool hasOlderHistory() const { return hasOlderHistory_; }
    bool isLoadingHistory() const { return isLoadingHistory_; }
    const std::optional<QUuid>& historyAnchor() const { return historyAnchor_; }
    const QList<ClientDMConversation>& dmConversations() const { return dmConversations_.list(); }
    // Comparisons and probes made by the updates of the lists a board can grow (people, rooms,
    // conversations), for the tests and benchmarks that show their growth per event.
    quint64 listSteps() const { return listSteps_ + dmConversations_.steps(); }
    const QHash<QString, ChatNotifyPref>& notifyPrefs() const { return notifyPrefs_; }
    const QStringList& blockedUsers() const { return blockedUsers_; }
    const std::optional<QString>& viewingDMChannel() const { return viewingDMChannel_; }
    const std::optional<QString>& typingUser() const { return typingUser_; }
    // The file whose "/share" is outstanding.
    std::optional<QUrl> pendingChatFileURL() const;
    const std::optional<QUrl>& pendingUploadURL() const { return pendingUploadURL_; }
    bool isOpening() const { return openingBuffer_.has_value(); }
    // The view reached the newest line: after newer lines were cut for older history, the conversation is
    // opened again so that its burst closes the gap.
    void reachedBottom();
    bool newerMessagesDropped() const { return newerMessagesDropped_; }

    // MARK: conversation cache
    std::optional<QString> conversationKey() const;
    const ConversationCache& conversationCache() const { return conversationCache_; }
    void stashConversation();
    void restoreConversation();
    void scheduleOpeningFlush(std::chrono::milliseconds delay);
    void flushOpeningBuffer();

    // MARK: direct-message conversations
    QList<ClientDMConversation> parseDMConversations(const QList<QJsonObject>& items);
    QList<ChatChannelInfo> parseChannels(const QList<QJsonObject>& items) const;
    void closeDM(const QString& channelName);
    // The closed-conversation store of a board (key: host "_" port), for the status monitor and the
    // terminal's in-terminal chat as well; in the application's settings unless others are given.
    static QHash<QString, double> closedDMs(const QString& boardKey, Defaults* defaults = nullptr);
    static void markDMClosed(const QString& user, const std::optional<QDateTime>& at, const QString& boardKey,
        Defaults* defaults = nullptr);
    static bool isDMClosed(const QString& user, const std::optional<QDateTime>& lastMessageAt,
        const QString& boardKey, Defaults* defaults = nullptr);
    static void reopenDM(const QString& user, const QString& boardKey, Defaults* defaults = nullptr);
    void updateDMConversation(
        const QString& channelName, const QString& user, const std::optional<QString>& body);
    void startChatUpload(const QUrl& fileURL, const QUrl& uploadURL);

signals:
    void connectionStateChanged(); // isChatConnected, connectionError, isReconnecting, reconnectAttempt,
                                   // hasGivenUp
    void pendingOpenChanged();
    void conversationChanged(); // chatChannelName, topic, viewingDMUser/Channel, lastReadMessageId
    void channelsChanged();
    void usersChanged();
    void directoryChanged();
    void avatarsChanged();
    void dmConversationsChanged();
    void notifyPrefsChanged();
    void blockedUsersChanged();
    void typingUserChanged();
    void historyStateChanged(); // hasOlderHistory, isLoadingHistory, historyAnchor
    void chatScrollTriggerChanged();
    void chatOpenTriggerChanged();
    void uploadStateChanged(); // pendingChatFileURL, pendingUploadURL
    void boardErrorChanged();
    // Every JSON event the board sent, before it is applied (the developer probe prints them).
    void eventReceived(const QJsonObject& event);

private:
    // connection
    void installPreMarkerRoute();
    void transportReady();
    void transportEnded();
    bool scanPreMarker(qsizetype newBytesFrom, std::optional<qsizetype>& markerEnd);
    void refuseLogin();
    void enterPacketMode(qsizetype markerEnd);
    void feedPackets(QByteArrayView bytes);
    void resetConnectionState();
    void sendJson(const QJsonObject& object);
    void setChatConnected(bool connected);
    void setConnectionError(std::optional<QString> error);
    void setPendingOpen(std::optional<QString> target);
    void handleBoardError(const QJsonObject& event);
    // Applies the decoded events in arrival order, up to the first that a worker is still reading.
    void applyPendingEvents();
    void applyEvent(const QJsonObject& event);
    // The text of `key`: whole when the event's reader cut it, as the event holds it otherwise.
    std::optional<QString> wholeText(const QJsonObject& event, QLatin1StringView key) const;
    // reconnect
    void startSequence(int firstAttempt);
    void startAttempt(int attempt);
    void connectAttempt(int attempt);
    void checkAttempt(int attempt);
    void attemptFailed(int attempt);
    void finishReconnect(bool gaveUp);
    void setReconnectState(bool reconnecting, int attempt);
    void certificateRefused(const QString& sentence);
    void certificateTrustChanged();
    void watchOpen(const QString& target);
    // events
    void dispatchEvent(const QString& type, const QJsonObject& event);
    void handleMessagePath(const QString& type, const QJsonObject& event);
    // The direct conversation an event names: its "channelName", or a "channel" known as a conversation's.
    std::optional<QString> dmChannelOf(const QJsonObject& event) const;
    void placeLine(ClientChatMessage line, bool isHistory);
    void appendCapped(ClientChatMessage line);
    ClientChatMessage buildLine(const QString& type, const QString& user, const QJsonObject& event);
    // The body shown, and the whole text kept in the store when it had to be cut.
    void setBody(ClientChatMessage& line, QString whole);
    // Drops the oldest lines past the limit; true when some went.
    bool trimToLimit();
    void handleChannel(const QJsonObject& event);
    void handleDMView(const QJsonObject& event);
    void openingTail();
    void handleTyping(const QJsonObject& event);
    void handleUploadReady(const QJsonObject& event);
    void askForNextUpload();
    void uploadAnswerMissing();
    void dropUploadQueue();
    void handleHistoryBegin(const QJsonObject& event);
    void handleHistoryEnd();
    void handleLinkPreview(const QJsonObject& event);
    void handleSearchResults(const QJsonObject& event);
    void handleRoomActivity(const QJsonObject& event);
    void handleUserList(const QJsonObject& event);
    void setChatUsers(QList<ChatUserPresence> people);
    void addPerson(const QString& name);
    bool removePersonNamed(const QString& name);
    void sortPeopleOnce();
    bool comesBefore(const QString& a, const QString& b) const;
    void setChannels(QList<ChatChannelInfo> rooms);
    std::optional<qsizetype> roomRow(const QString& name) const;
    void bumpScroll();
    void bumpOpen();
    void reopenAfterTrim();

    QString username_;
    QString password_;
    std::shared_ptr<BoardTransport> transport_;
    Scheduler* scheduler_;
    Defaults* defaults_;
    ChatNotifierLink* notifier_;
    AttachmentUploader* uploader_;
    FileTransferManager* fileTransferManager_ = nullptr;

    std::unique_ptr<PacketClient> packetClient_;
    QByteArray magicBuffer_;
    qsizetype magicScanned_ = 0; // bytes of magicBuffer_ already searched for the marker
    // The login-failure search works on the pre-marker text with colour codes taken out, as it arrives.
    QByteArray cleanTail_;
    QByteArray pendingEscape_;
    bool inEscape_ = false;

    bool isChatConnected_ = false;
    std::optional<QString> pendingOpen_;
    std::optional<QString> connectionError_;
    std::optional<QString> certificateRefusal_;
    bool isReconnecting_ = false;
    int reconnectAttempt_ = 0;
    bool hasGivenUp_ = false;
    bool isClosedByUser_ = false;
    bool hasStarted_ = false; // connect() was called
    bool boardEnded_ = false;
    bool opensInRoom_ = false;
    std::optional<QString> boardError_;
    bool isTransportUp_ = false; // the current connection came up and has not ended
    bool streamBroke_ = false; // the current connection's frames could not be read
    // Connections in a row that came up and ended before the marker, or whose frames could not be read.
    int markerTimeouts_ = 0;
    enum class AttemptState { None, Waiting, Connecting, Failed };
    AttemptState attemptState_ = AttemptState::None;
    bool attemptChecked_ = false;
    bool abandonedAttempt_ = false; // a cancelled sequence's connect is still under way // the 1.5 s look at
                                    // the current attempt has happened
    Scheduler::Task reconnectTask_;
    Scheduler::Task attemptLimitTask_;
    std::optional<QDateTime> lastTypingSent_;

    ChatMessageList chatMessages_;
    QHash<QString, QString> avatars_;
    std::optional<QString> chatChannelTopic_;
    std::optional<qint64> lastReadMessageId_;
    QDateTime roomOpenedAt_;
    QList<ChatChannelInfo> chatChannels_;
    QHash<QString, qsizetype> roomRows_; // name -> first row in chatChannels_
    QList<ChatUserPresence> chatUsers_;
    QHash<QString, int> userCounts_; // exact name -> people in chatUsers_ with it
    bool chatUsersSorted_ = false; // a "userList" comes in the board's order; the first change sorts it
    QCollator peopleCollator_;
    mutable quint64 listSteps_ = 0;
    QList<ChatUserPresence> directory_;
    int chatScrollTrigger_ = 0;
    int chatOpenTrigger_ = 0;
    bool hasOlderHistory_ = true;
    bool isLoadingHistory_ = false;
    std::optional<QUuid> historyAnchor_;
    std::optional<QList<ClientChatMessage>> historyBuffer_; // at most messageLimit lines
    LongBodyStore longBodies_;
    struct PendingEvent {
        ChatDecodedEvent decoded;
        bool ready = false;
    };
    std::deque<std::shared_ptr<PendingEvent>> pendingEvents_;
    bool applyingEvents_ = false;
    // The whole texts of the event being applied, when its reader cut them.
    const QHash<QString, QString>* wholeTexts_ = nullptr;
    bool newerMessagesDropped_ = false;
    ConversationCache conversationCache_;
    std::optional<QList<ClientChatMessage>> openingBuffer_;
    Scheduler::Task openingFlushTask_;
    DMConversationList dmConversations_;
    QHash<QString, ChatNotifyPref> notifyPrefs_;
    QStringList blockedUsers_;
    std::optional<QString> viewingDMChannel_;
    std::optional<QString> typingUser_;
    Scheduler::Task typingClearTask_;
    QList<QUrl> queuedChatFiles_; // the first one's "/share" is outstanding
    Scheduler::Task uploadAnswerTask_;
    std::optional<QUrl> pendingUploadURL_;
};

} // namespace tavren
