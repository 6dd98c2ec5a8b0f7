#pragma once

#include "app/AppMailSession.h"
#include "boardsession/BoardSessionLifecycle.h"
#include "boardsession/BoardTransport.h"
#include "boardsession/ReportTarget.h"
#include "connections/PacketClient.h"
#include "connections/PreMarkerScanner.h"
#include "connections/TelnetClient.h" // completes PacketClient
#include "mail/ClientEmail.h"
#include "mail/ClientEmailDetail.h"
#include "mail/MailAttachmentUpload.h"
#include "mail/MailFolder.h"
#include "mail/MailImportPayload.h"
#include "mail/MboxImportWorker.h"
#include "platform/Scheduler.h"

#include "MimeParsing/MboxParser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavren {

class Defaults;
class SoundPlayer;

// What a mail session uses of the rest of the application.  The transport, the scheduler, the settings and
// the upload network take the application's own when empty; without a count link or a player the badge
// hears nothing and new mail is silent (the composition root wires both).
struct MailSessionServices {
    std::unique_ptr<BoardTransport> transport; // TelnetBoardTransport when empty
    Scheduler* scheduler = nullptr; // Scheduler::system() when empty
    Defaults* defaults = nullptr; // Defaults::standard() when empty
    // The notifier's unread mail count of a board, which moves the launcher badge.
    std::function<void(qint64 count, const QUuid& board)> setMailCount;
    SoundPlayer* sounds = nullptr;
    MailUploadNetwork upload;
};

// The board's account of the mailbox's size.
struct MailUsage {
    int messages = 0;
    qint64 bytes = 0;
    std::optional<qint64> limit;
    friend bool operator==(const MailUsage&, const MailUsage&) = default;
};

// An inline picture that an "emailDetail" announced, once its bytes have come.
struct MailInlineImage {
    QString cid;
    QString mimeType;
    QByteArray data;
    bool dropped = false; // over the per-message budget: counted, never put in the page
};

// The address and key with which an attachment is uploaded to the board.
struct MailUploadToken {
    QString token;
    QString url;
    friend bool operator==(const MailUploadToken&, const MailUploadToken&) = default;
};

// A message, and optionally its conversation, that the mail window opens as soon as it is listed.
struct MailOpenRequest {
    qint64 id = 0;
    std::optional<qint64> thread;
};

// The mail client of one board: a mail-only Telnet login of its own, TVP packets after the marker, JSON
// requests out and events in, and the state every mail view shows.  After an unplanned loss it reconnects
// with waits of 2, 4, 8, 16 and then 30 s, and gives up after ten attempts.
//
// Everything runs on the main thread and every signal is emitted there.  The connection, the timers and
// the settings come in through `Services`, so that tests script the board and step time; timers and
// callbacks hold the session weakly, so a removed session never acts again.
class MailSession final : public AppMailSession {
    Q_OBJECT

public:
    static constexpr int maxReconnectAttempts = BoardSessionLifecycle::maxReconnectAttempts;
    // Connections in a row whose frames could not be read before the session gives up.
    static constexpr int brokenStreamsBeforeGivingUp = 3;
    static constexpr std::chrono::milliseconds quitCloseDelay = BoardSessionLifecycle::closeDelay;
    static constexpr std::chrono::milliseconds uploadTokenTimeout { 30000 };
    static constexpr std::chrono::milliseconds accountStatusInterval { 15000 };
    // Bytes of inline pictures one message may bring into its page; later pictures are left out.
    static constexpr qint64 inlineImageBudget = 64 * 1024 * 1024;
    static constexpr const char* organizeByConversationKey = "mailOrganizeByConversation";
    static constexpr const char* soundEnabledKey = "mailSoundEnabled";
    static constexpr const char* badgeEnabledKey = "mailBadgeEnabled";
    static constexpr const char* defaultSoundName = "wing-flap";
    static constexpr const char* importLostText = "The connection to the board was lost. The import stopped.";
    static constexpr const char* loginFailedText = "Login failed. Please update your credentials.";
    // The views a custom folder may not be named after.
    static constexpr const char* reservedViewNames[] = { "inbox", "sent", "trash", "junk", "search" };

    using Services = MailSessionServices;
    using RawSourceCompletion = std::function<void(std::optional<QByteArray>)>;
    using UploadTokenCompletion = std::function<void(std::optional<MailUploadToken>)>;

    // The wait before reconnect attempt n (1-based): 2^n seconds, at most 30.
    static std::chrono::seconds reconnectDelay(int attempt);
    static QString unreachableText(const QString& boardName);
    static QString invalidPortText(const QString& boardName);
    static QString neverStartedText(const QString& boardName);

    // "mailSoundEnabled" and "mailBadgeEnabled", both true until the user says otherwise.
    static void registerMailDefaults(Defaults& defaults);

    MailSession(Favorite favorite, QString username, QString password, Services services = {},
        QObject* parent = nullptr);
    ~MailSession() override;

    const QString& username() const { return username_; }

    // MARK: connection (login and packet mode)
    bool isConnected() const override;
    void connect() override;
    void disconnect() override;
    void handlePreMagicData(const QByteArray& chunk);
    // Packets are applied in the order they came; one of `offThreadDecodeBytes` or more is decoded on a
    // pool thread first, and those behind it wait for it.
    void handlePacket(PacketClient::PacketType type, const QByteArray& payload);
    static constexpr qsizetype offThreadDecodeBytes = 64 * 1024;
    // Whether a large packet is being decoded (tests wait on it).
    bool isDecodingPacket() const { return isDecodingPacket_; }
    // Called on the pool thread once a large packet is decoded (tests see where the work ran).
    std::function<void()> onOffThreadDecode;
    void scheduleReconnect();

    bool isInPacketMode() const { return packetClient_ != nullptr; }
    bool isMailConnected() const { return isMailConnected_; }
    const std::optional<QString>& connectionError() const { return connectionError_; }
    // The window clears the sentence once the user has seen it.
    void clearConnectionError();
    bool isReconnecting() const { return lifecycle_.isReconnecting(); }
    // While the board's certificate stands refused, the sentence that says so; nothing is retried until
    // that board's stored certificates change or `connect` is called.
    const std::optional<QString>& certificateRefusal() const { return lifecycle_.certificateRefusal(); }
    int reconnectAttempt() const { return lifecycle_.reconnectAttempt(); }
    bool isIntentionallyDisconnected() const { return lifecycle_.isIntentionallyDisconnected(); }
    qsizetype preMarkerBufferSize() const { return lifecycle_.scanner().buffer().size(); }

    // Run once, in order, when the board first answers after a connect.
    QList<std::function<void()>> onConnected;
    std::optional<MailOpenRequest> openOnConnect;

    // MARK: requests (each is sent only in packet mode; the local effects apply either way)
    void loadInbox();
    void loadSent();
    void loadTrash();
    void loadJunk();
    void loadStandardFolder(const QString& folder);
    void loadFolder(const QString& name);
    void loadThread(qint64 threadId);
    void markRead(qint64 id);
    void markUnread(qint64 id, bool unread);
    void deleteEmail(qint64 id);
    void moveEmail(qint64 id, const QString& folder);
    void deleteFolder(const QString& name);
    void emptyTrash();
    void search(const QString& query);
    // Older entries than the last one of the list in the board's order; nothing when the list is empty.
    void loadMore();
    void requestEmailAccess();
    void loadEmailSettings();
    void saveEmailSettings(const QString& forwardTo, bool forwardOnly);
    void report(const ReportTarget& target, const QString& reason, const QString& note);
    void setBlocked(const QString& user, bool blocked);
    void deleteComposeAttachment(qint64 fileEntryId);
    void requestUserList();
    void sendCommand(const QString& type);
    void showRawSource(qint64 id);
    // Completes exactly once: with the bytes, or with none on the board's error for the message or at
    // `disconnect()`.
    void fetchRawSource(qint64 id, RawSourceCompletion completion);
    // Completes exactly once: with the board's token, or with none outside packet mode, when the
    // connection ends, at `disconnect()`, when a newer request replaces it, or after 30 s.
    void requestUploadToken(UploadTokenCompletion completion);
    void sendEmail(const QString& to, const QString& subject, const QString& body,
        const std::optional<QString>& htmlBody = std::nullopt, std::optional<qint64> inReplyTo = std::nullopt,
        const QList<qint64>& attachmentIds = {});

    // The user's own addresses: the board user name, the account's internet address, and the user name at
    // the board's mail domain (each when known).
    QStringList ownAddresses() const;
    // Adds a custom folder locally and opens it; the board learns of it from the requests that name it.
    void createFolder(const QString& name);
    // Asks again for the shown view; a search is not repeated.
    void reloadCurrentFolder();

    bool isThreaded() const { return isThreaded_; }
    // Also stored under "mailOrganizeByConversation".
    void setThreaded(bool threaded);

    // Readers of the lists inside event payloads: items that do not make a value are left out.
    QList<ClientEmail> parseEmailList(const QJsonArray& items) const;
    static QList<ClientEmail> parseEmailList(const QJsonArray& items, const QDateTime& now);
    QList<ClientEmailDetail> parseEmailDetails(const QJsonArray& items) const;
    static QList<std::pair<QString, QString>> parseInlineImageList(const QJsonArray& items);

    // MARK: events
    // The 18 events the session knows, in the order they are told apart.
    static const QStringList& eventNames();
    void handleEmailEvent(const QJsonObject& event);
    // The new-mail sound, as the settings choose it.
    void playNewMailSound();
    // Folds the received inline pictures into the open message's page.
    void finishInlineImages();
    // Reads the raw bytes of `detail` off the main thread; the result replaces the open message only while
    // that message is still open, unchanged.
    void enrichFromRawSource(const ClientEmailDetail& detail, const QByteArray& rawData);
    // Done whenever no enrichment is under way (tests wait on it).
    bool isEnriching() const { return enrichmentsRunning_ > 0; }
    // The page of a message with each "cid:" reference to one of `images` replaced by its data URL.
    static QString inlineImagesIntoHTML(QString html, const QList<MailInlineImage>& images);

    // MARK: uploads (MailSessionUpload.cpp)
    // Posts the whole file to `serverURL` and completes once, with the board's file id or the failure.
    void uploadAttachment(
        const QString& localPath, const QString& serverURL, MailUploadCompletion completion);

    // MARK: mbox import (MailSessionImport.cpp)
    // Counts the archive's messages per folder off the main thread; the answer lands in `scanResult`.
    void scanMbox(const QString& path);
    // Streams the messages of `selectedFolders` to the board in batches of `importBatchSize`.
    void importMboxStreaming(
        const QString& path, const QSet<QString>& selectedFolders, const QSet<QString>& seenMessageIds = {});
    // The user's Cancel: the parser stops, the unsent batch is dropped, the board still finalizes.
    void cancelImport();
    static constexpr int importBatchSize = 50;
    static constexpr qint64 importFrameLimit = 64 * 1024 * 1024;
    bool isScanning() const { return isScanning_; }
    const QString& scanProgress() const { return scanProgress_; }
    const std::optional<MboxScanResult>& scanResult() const { return scanResult_; }
    bool isImporting() const { return isImporting_; }
    const QString& importProgress() const { return importProgress_; }
    const std::optional<QString>& importStoppedMessage() const { return importStoppedMessage_; }
    // The archive last given to the pre-scan; empty before the first.
    const QString& scanPath() const { return scanPath_; }
    // The user's stop of a pre-scan or an import; the mail window clears it before each new pre-scan.
    bool importCancelled() const { return importCancelled_; }
    void clearImportCancelled() { importCancelled_ = false; }
    // Whether the parser of the latest pre-scan or import has been told to stop.
    bool isCancelledFlagSet() const { return cancelledFlag_->load(); }
    void clearImportStoppedMessage();
    bool isWaitingForImportResult() const { return importWaiting_; }

    // MARK: mail state (written by the requests, the events and the mail window)
    int unreadEmailCount() const { return unreadEmailCount_; }
    const QString& emailFolder() const { return emailFolder_; }
    const QList<ClientEmail>& emailList() const { return emailList_; }
    // From a request for another folder or a search until its listing comes (or the connection ends):
    // what the list holds is still the folder that was there before.
    bool isLoadingList() const { return isLoadingList_; }
    void setEmailList(QList<ClientEmail> list);
    const std::optional<ClientEmailDetail>& selectedEmail() const { return selectedEmail_; }
    void setSelectedEmail(std::optional<ClientEmailDetail> email);
    const QList<MailFolder>& customFolders() const { return customFolders_; }
    void setCustomFolders(QList<MailFolder> folders);
    const QList<ClientEmailDetail>& threadEmails() const { return threadEmails_; }
    const std::optional<qint64>& selectedThreadId() const { return selectedThreadId_; }
    // The mail window closes the open conversation: no messages and no thread.
    void clearThread();
    const QSet<QString>& deletingFolders() const { return deletingFolders_; }
    const QString& emailSettingsAddress() const { return emailSettingsAddress_; }
    const QString& emailSettingsMailDomain() const { return emailSettingsMailDomain_; }
    void setEmailSettingsAddress(const QString& address, const QString& mailDomain);
    int totalEmailCount() const { return totalEmailCount_; }
    const QList<std::pair<QString, QString>>& pendingInlineImages() const { return pendingInlineImages_; }
    const QList<MailInlineImage>& receivedInlineImages() const { return receivedInlineImages_; }
    bool hasInternetEmail() const { return hasInternetEmail_; }
    bool emailAccessRequestPending() const { return emailAccessRequestPending_; }
    bool canRequestAccess() const { return canRequestAccess_; }
    bool isPollingAccountStatus() const { return accountStatusTask_.isActive(); }
    const QStringList& knownUsers() const { return knownUsers_; }
    const std::optional<QString>& lastSendError() const { return lastSendError_; }
    void clearLastSendError();
    bool emailAccessDenied() const { return emailAccessDenied_; }
    void clearEmailAccessDenied();
    bool canRequestEmailAccess() const { return canRequestEmailAccess_; }
    bool emailAccessAlreadyRequested() const { return emailAccessAlreadyRequested_; }
    const QString& emailSettingsForwardTo() const { return emailSettingsForwardTo_; }
    bool emailSettingsForwardOnly() const { return emailSettingsForwardOnly_; }
    const std::optional<MailUsage>& mailUsage() const { return mailUsage_; }
    const std::optional<QByteArray>& rawSourceData() const { return rawSourceData_; }
    // The message whose bytes `rawSourceData` holds.
    const std::optional<qint64>& rawSourceId() const { return rawSourceId_; }
    bool isLoadingRawSource() const { return isLoadingRawSource_; }
    const std::optional<qint64>& pendingRawSourceId() const { return pendingRawSourceId_; }
    bool isWaitingForUploadToken() const { return bool(uploadTokenContinuation_); }

signals:
    void connectionStateChanged(); // isMailConnected, connectionError, isReconnecting, packet mode
    void unreadEmailCountChanged();
    void emailFolderChanged();
    void emailListChanged();
    void isLoadingListChanged();
    void selectedEmailChanged();
    void threadChanged(); // threadEmails, selectedThreadId
    void customFoldersChanged();
    void deletingFoldersChanged();
    void isThreadedChanged();
    void emailSettingsChanged(); // address, forwardTo, forwardOnly, mailDomain
    void totalEmailCountChanged();
    void hasInternetEmailChanged();
    void emailAccessRequestPendingChanged();
    void canRequestAccessChanged();
    void knownUsersChanged();
    void lastSendErrorChanged();
    void emailAccessDeniedChanged();
    void canRequestEmailAccessChanged();
    void emailAccessAlreadyRequestedChanged();
    void mailUsageChanged();
    void rawSourceChanged(); // rawSourceData, isLoadingRawSource
    void isScanningChanged();
    void scanProgressChanged();
    void scanResultChanged();
    void isImportingChanged();
    void importProgressChanged();
    void importStoppedMessageChanged();
    // Every JSON event the board sent, before it is applied (the developer probe prints them).
    void eventReceived(const QJsonObject& event);

private:
    // connection
    void connectionLost();
    void connectionFailed();
    bool giveUpOnBrokenStreams();
    void refuseLogin();
    void enterPacketMode(const QByteArray& rest);
    void feedPacketClient(QByteArrayView bytes);
    void dropPacketClient();
    void closeTransportAfterDelay();
    void sendJson(const QJsonObject& object);
    void setConnectionError(std::optional<QString> error);
    // waiting operations
    void finishRawSourceCallbacks(std::optional<qint64> id, const std::optional<QByteArray>& bytes);
    void endUploadWait(const std::optional<MailUploadToken>& token = std::nullopt);
    // events
    template <typename T, typename Signal> void publish(T& member, T value, Signal changed)
    {
        if (member == value)
            return;
        member = std::move(value);
        emit(this->*changed)();
    }
    void handleUnreadCount(const QJsonObject& event);
    void handleEmailList(const QJsonObject& event);
    void handleEmailList(const QJsonObject& event, std::optional<QList<ClientEmail>> parsed);
    // packets in order (MailSessionPackets.cpp)
    struct QueuedPacket {
        PacketClient::PacketType type;
        QByteArray payload;
    };
    struct DecodedPacket {
        std::optional<QJsonObject> event;
        std::optional<QList<ClientEmail>> emails; // an "emailList"'s messages, read on the pool thread
        quint64 folderRequestsBefore = 0;
    };
    void applyPacket(PacketClient::PacketType type, const QByteArray& payload);
    void decodeOffThread(const QByteArray& payload);
    void finishDecodedPacket(DecodedPacket decoded);
    void applyDecodedList(const QJsonObject& event, QList<ClientEmail> emails, quint64 requestsBefore);
    void applyQueuedPackets();
    void forgetQueuedPackets();
    void beginListRequest(const QString& folder);
    void setLoadingList(bool loading);
    void handleEmailDetail(const QJsonObject& event);
    void handleFolderList(const QJsonObject& event);
    void handleThreadEmails(const QJsonObject& event);
    void handleFolderDeleted(const QJsonObject& event);
    void handleAccountStatus(const QJsonObject& event);
    void handleUserList(const QJsonObject& event);
    void handleUploadToken(const QJsonObject& event);
    void handleEmailSent(const QJsonObject& event);
    void handleAccessRequestResult(const QJsonObject& event);
    void handleEmailSettings(const QJsonObject& event);
    void handleMailUsage(const QJsonObject& event);
    void handleRawSource(const QJsonObject& event);
    void handleImportResult(const QJsonObject& event);
    void handleImportFinalized();
    void handleBinaryPacket(const QByteArray& payload);
    void receiveRawSource(const QByteArray& payload);
    void receiveInlineImage(const QByteArray& payload);
    void stopAccountStatusPoll();
    void applyEnrichment(const ClientEmailDetail& before, ClientEmailDetail enriched);
    // import
    void sendImportBatch();
    void clearImportBatch();
    void importResultArrived();
    void importWorkerHasMessages();
    void importWorkerFinished();
    void finishImportLoop();
    void endImportAsLost();
    // local effects
    void setEmailFolder(const QString& folder);

    QString username_;
    QString password_;
    std::shared_ptr<BoardTransport> transport_;
    Scheduler* scheduler_;
    Defaults* defaults_;

    BoardSessionLifecycle lifecycle_;
    std::unique_ptr<PacketClient> packetClient_;
    bool isMailConnected_ = false;
    std::optional<QString> connectionError_;
    bool streamBroke_ = false; // the current connection's frames could not be read
    int brokenStreams_ = 0; // connections in a row that ended so

    int unreadEmailCount_ = 0;
    QString emailFolder_ = QStringLiteral("inbox");
    QList<ClientEmail> emailList_;
    bool isLoadingList_ = false;
    quint64 folderRequests_ = 0; // folder, search and mode requests so far
    bool isDecodingPacket_ = false;
    std::deque<QueuedPacket> queuedPackets_;
    quint64 packetGeneration_ = 0; // a new connection's packets never meet an older one's
    std::optional<ClientEmailDetail> selectedEmail_;
    QList<MailFolder> customFolders_;
    bool isThreaded_ = false;
    QList<ClientEmailDetail> threadEmails_;
    std::optional<qint64> selectedThreadId_;
    QSet<QString> deletingFolders_;
    QString emailSettingsAddress_;
    QString emailSettingsMailDomain_;
    QString emailSettingsForwardTo_;
    bool emailSettingsForwardOnly_ = false;
    std::function<void(qint64, const QUuid&)> setMailCount_;
    SoundPlayer* sounds_;
    MailUploadNetwork upload_;

    int totalEmailCount_ = 0;
    QList<std::pair<QString, QString>> pendingInlineImages_;
    QList<MailInlineImage> receivedInlineImages_;
    qint64 receivedInlineBytes_ = 0;
    bool hasInternetEmail_ = false;
    bool emailAccessRequestPending_ = false;
    bool canRequestAccess_ = false;
    Scheduler::Task accountStatusTask_;
    QStringList knownUsers_;
    std::optional<QString> lastSendError_;
    bool emailAccessDenied_ = false;
    bool canRequestEmailAccess_ = false;
    bool emailAccessAlreadyRequested_ = false;
    std::optional<MailUsage> mailUsage_;
    int enrichmentsRunning_ = 0;

    // import
    bool isScanning_ = false;
    QString scanProgress_;
    std::optional<MboxScanResult> scanResult_;
    QString scanPath_;
    bool isImporting_ = false;
    QString importProgress_;
    std::optional<QString> importStoppedMessage_;
    bool importCancelled_ = false;
    // What the parsers on their threads see of a stop; shared, so that a parser outlives the session safely.
    std::shared_ptr<std::atomic<bool>> cancelledFlag_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<MboxImportWorker> importWorker_;
    QList<QByteArray> importPayloads_; // the batch being filled
    QList<QByteArray> importRaws_; // their binary packets, framed
    std::optional<MboxImportWorker::Item> importPending_; // did not fit the last batch's packet
    bool importWaiting_ = false;
    bool importLastBatch_ = false;
    bool importAnswered_ = false; // the first batch's answer: parse counts no longer show
    int importSentCount_ = 0;
    int importTotal_ = 0;

    std::optional<QByteArray> rawSourceData_;
    std::optional<qint64> rawSourceId_;
    bool isLoadingRawSource_ = false;
    std::optional<qint64> pendingRawSourceId_;
    std::map<qint64, QList<RawSourceCompletion>> rawSourceCallbacks_;
    UploadTokenCompletion uploadTokenContinuation_;
    Scheduler::Task uploadTokenTimeoutTask_;
};

} // namespace tavren
