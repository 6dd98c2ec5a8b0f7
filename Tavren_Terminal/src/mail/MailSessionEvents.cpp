// The board's events: every one replaces or merges the session's state in place.  Only "uploadToken" and
// "importResult" complete a waiting operation; binary packets are raw sources or announced inline images.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "platform/Defaults.h"
#include "platform/SoundPlayer.h"
#include "transfers/FileTransferManager.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Taken by handleUploadToken when the event names no port of its own.
constexpr qint64 defaultUploadPort = 2302;

// A missing count reads as zero, and a value beyond the range of int is pinned to its end instead
// of wrapping: 3000000000 becomes 2147483647. Negative values pass through, so a caller that
// cannot use them has to raise them to zero itself, as handleUnreadCount does.
int count(const QJsonObject& event, QLatin1StringView key)
{
    return int(std::clamp<qint64>(json::integer(event, key).value_or(0), INT_MIN, INT_MAX));
}

// An absent flag counts as false, so an event that leaves one out switches the matching state off
// instead of keeping what an earlier event set.
bool flag(const QJsonObject& event, QLatin1StringView key)
{
    return json::flag(event, key).value_or(false);
}

// Missing and empty text look the same to the caller. Handlers that must tell them apart, such as
// those with a fallback folder or an optional error, ask json::text directly.
QString text(const QJsonObject& event, QLatin1StringView key)
{
    return json::text(event, key).value_or(QString());
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

// A list of names as the log shows it: ["alice", "bob"].
std::string quotedList(const QStringList& names)
{
    std::string out = "[";
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        // Quotes and backslashes inside a name get a backslash in front, so a quote in a name
        // cannot be taken for the end of its entry in the log.
        for (char c : names[i].toStdString()) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

// The scheme of a URL text, when it has one ("https" of "https://x"); a text that starts like a path has
// none.
std::optional<QString> schemeOf(const QString& text)
{
    // The pattern is built once and anchored at the start. No slash may come before the colon, so
    // "/mail:up" has no scheme, while "board:2302/up" yields "board", which handleUploadToken then
    // refuses as neither http nor https.
    static const QRegularExpression scheme(u"^([A-Za-z][A-Za-z0-9+.\\-]*):"_s);
    const QRegularExpressionMatch match = scheme.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

// An IPv6 address has colons of its own, so it needs brackets before a port can follow: "::1"
// becomes "[::1]". A host name, or an address already in brackets, comes back as it was.
QString bracketedHost(const QString& host)
{
    return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
}

} // namespace

const QStringList& MailSession::eventNames()
{
    // The position of a name is its case number in handleEmailEvent. A new name belongs at the
    // end, because one put in the middle would shift the later ones onto the wrong handlers.
    static const QStringList names { u"unreadCount"_s, u"emailList"_s, u"emailDetail"_s, u"folderList"_s,
        u"threadEmails"_s, u"folderDeleted"_s, u"accountStatus"_s, u"userList"_s, u"uploadToken"_s,
        u"emailSent"_s, u"emailAccessRequestResult"_s, u"emailSettings"_s, u"mailUsage"_s,
        u"emailSettingsSaved"_s, u"rawSource"_s, u"importResult"_s, u"importReady"_s, u"importFinalized"_s };
    return names;
}

void MailSession::handleEmailEvent(const QJsonObject& event)
{
    const QString type = text(event, "type"_L1);
    Log::debug([&] { return "[MailSession] handleEmailEvent type=" + type.toStdString(); });
    // indexOf gives -1 for a type that is not in the list, including the empty text of an event
    // without a type, and that lands in the default branch.
    switch (eventNames().indexOf(type)) {
    case 0:
        return handleUnreadCount(event);
    case 1:
        return handleEmailList(event);
    case 2:
        return handleEmailDetail(event);
    case 3:
        return handleFolderList(event);
    case 4:
        return handleThreadEmails(event);
    case 5:
        return handleFolderDeleted(event);
    case 6:
        return handleAccountStatus(event);
    case 7:
        return handleUserList(event);
    case 8:
        return handleUploadToken(event);
    case 9:
        return handleEmailSent(event);
    case 10:
        return handleAccessRequestResult(event);
    case 11:
        return handleEmailSettings(event);
    case 12:
        return handleMailUsage(event);
    case 13:
        Log::debug([] { return std::string("[MailSession] Email settings saved"); });
        return;
    case 14:
        return handleRawSource(event);
    case 15:
        return handleImportResult(event);
    case 17:
        return handleImportFinalized();
    default: // "importReady" and whatever this client does not know
        return;
    }
}

// MARK: connection and counts

void MailSession::handleUnreadCount(const QJsonObject& event)
{
    // The previous count has to be read before publish overwrites it, since the sound depends on a
    // rise: going from 3 to 5 plays it once, while 5 to 5 or 5 to 2 is silent.
    const int old = unreadEmailCount_;
    const int newCount = std::max(0, count(event, "count"_L1));
    publish(unreadEmailCount_, newCount, &MailSession::unreadEmailCountChanged);
    if (isMailConnected_) {
        if (old < newCount)
            playNewMailSound();
    } else {
        // The first answer after a connect: the board is there, and whatever it holds is not news.
        isMailConnected_ = true;
        lifecycle_.reachedPacketMode();
        emit connectionStateChanged();
        Log::debug([] { return std::string("[MailSession] Connected, requesting user list"); });
        requestUserList();
        // The queue is emptied before its actions run, so an action that queues another one adds
        // to a fresh list and does not alter the one being walked. The actions also find
        // isMailConnected_ already true.
        const QList<std::function<void()>> queued = std::exchange(onConnected, {});
        for (const std::function<void()>& action : queued)
            if (action)
                action();
    }
    if (setMailCount_)
        setMailCount_(newCount, favorite().id);
}

void MailSession::registerMailDefaults(Defaults& defaults)
{
    defaults.registerDefaults(
        { { QLatin1String(soundEnabledKey), true }, { QLatin1String(badgeEnabledKey), true } });
}

void MailSession::playNewMailSound()
{
    // Both switches have to be on: the one for notifications in general and the one for mail
    // sounds.
    if (!defaults_->boolValue(u"notificationsEnabled"_s)
        || !defaults_->boolValue(QLatin1String(soundEnabledKey)))
        return;
    // Read as a variant to tell a name that was not stored from one that was. The default name
    // replaces the former; a stored empty name is passed on as it is.
    const QVariant stored = defaults_->value(u"notificationSoundName"_s);
    const QString name = stored.isValid() ? stored.toString() : QString::fromLatin1(defaultSoundName);
    if (sounds_)
        sounds_->play(name);
}

// MARK: lists and messages

void MailSession::handleEmailList(const QJsonObject& event)
{
    // Stays without a value when the event has no "emails" array. The overload below takes that as
    // "keep the current list", which differs from an empty array, which clears it.
    std::optional<QList<ClientEmail>> parsed;
    if (std::optional<QJsonArray> items = json::array(event, "emails"_L1))
        parsed = parseEmailList(*items);
    handleEmailList(event, std::move(parsed));
}

void MailSession::handleEmailList(const QJsonObject& event, std::optional<QList<ClientEmail>> parsedList)
{
    setEmailFolder(json::text(event, "folder"_L1).value_or(u"inbox"_s));
    const bool append = flag(event, "append"_L1);
    if (parsedList) {
        QList<ClientEmail> parsed = std::move(*parsedList);
        if (!append) {
            setEmailList(std::move(parsed));
        } else {
            // The set takes in the ids of the page as well as those already listed, so a message
            // repeated within the page is also added once. A list of 9, 8 and a page of 8, 7, 7
            // give 9, 8, 7, with the order kept.
            QSet<qint64> ids;
            for (const ClientEmail& email : emailList_)
                ids.insert(email.id);
            // The merge works on a copy because setEmailList compares the new list with
            // emailList_. Appending to the member directly would make the two equal, and no change
            // would be announced.
            QList<ClientEmail> list = emailList_;
            for (ClientEmail& email : parsed)
                if (!ids.contains(email.id)) {
                    ids.insert(email.id);
                    list.append(std::move(email));
                }
            setEmailList(std::move(list));
        }
    }
    if (!append)
        setLoadingList(false);
    // A page without a total leaves the last known total in place.
    if (std::optional<qint64> total = json::integer(event, "totalCount"_L1))
        publish(totalEmailCount_, int(std::clamp<qint64>(*total, INT_MIN, INT_MAX)),
            &MailSession::totalEmailCountChanged);
    if (append || !selectedEmail_)
        return;
    // After a replacing page, a message that is no longer listed is closed. An appended page
    // returns above, because it can only add messages and so cannot remove the open one.
    const qint64 selected = selectedEmail_->id;
    if (std::none_of(emailList_.begin(), emailList_.end(),
            [selected](const ClientEmail& email) { return email.id == selected; }))
        setSelectedEmail(std::nullopt);
}

void MailSession::handleEmailDetail(const QJsonObject& event)
{
    setSelectedEmail(ClientEmailDetail::fromJson(event, scheduler_->now()));
    if (selectedEmail_) {
        // Opening an unread message marks it read in the list at once, without waiting for the
        // board to send the list again. The change goes through a copy so that setEmailList sees a
        // difference and announces it.
        const qint64 id = selectedEmail_->id;
        const auto entry = std::find_if(emailList_.cbegin(), emailList_.cend(),
            [id](const ClientEmail& email) { return email.id == id; });
        if (entry != emailList_.cend() && entry->isUnread) {
            const qsizetype at = entry - emailList_.cbegin();
            QList<ClientEmail> list = emailList_;
            list[at] = list[at].withUnread(false);
            setEmailList(std::move(list));
        }
    }
    // The image state belongs to the message just opened, so leftovers of the previous one go even
    // when this event announces no images. The new announcements must be stored before the binary
    // packets that carry the images come in.
    receivedInlineImages_.clear();
    receivedInlineBytes_ = 0;
    pendingInlineImages_.clear();
    const std::optional<QJsonArray> announced = json::array(event, "inlineImages"_L1);
    if (announced && !announced->isEmpty())
        pendingInlineImages_ = parseInlineImageList(*announced);
}

void MailSession::handleFolderList(const QJsonObject& event)
{
    const std::optional<QJsonArray> items = json::array(event, "folders"_L1);
    if (!items)
        return;
    QList<MailFolder> folders;
    QSet<QString> serverNames;
    for (const QJsonObject& item : json::objects(*items))
        if (std::optional<MailFolder> folder = MailFolder::fromJson(item)) {
            // The name is noted before the folder is moved into the list, since its text cannot be
            // relied on after the move.
            serverNames.insert(folder->name);
            folders.append(std::move(*folder));
        }
    // A folder made here has no messages on the board yet, so the board does not list it.
    for (const MailFolder& local : customFolders_)
        if (local.count == 0 && !serverNames.contains(local.name))
            folders.append(MailFolder { local.name, 0 });
    // The merged list replaces the old one as a whole. If the board sends "Bills" while "Work"
    // with no messages and "Old" with 3 exist here, the result is "Bills" and "Work": "Old" had
    // messages, so its absence means it is gone.
    sortFoldersByName(folders);
    setCustomFolders(std::move(folders));
}

void MailSession::handleThreadEmails(const QJsonObject& event)
{
    const std::optional<QJsonArray> items = json::array(event, "emails"_L1);
    if (!items)
        return;
    QList<ClientEmailDetail> details = parseEmailDetails(*items);
    const std::optional<qint64> threadId = json::integer(event, "threadId"_L1);
    // The messages and the thread id share one signal, so both are compared first and both are
    // stored before it goes out.
    if (threadEmails_ != details || selectedThreadId_ != threadId) {
        threadEmails_ = std::move(details);
        selectedThreadId_ = threadId;
        emit threadChanged();
    }
    // The last message in the order the board sent them is opened. An empty thread leaves the
    // current selection alone.
    if (!threadEmails_.isEmpty())
        setSelectedEmail(threadEmails_.last());
}

void MailSession::handleFolderDeleted(const QJsonObject& event)
{
    const QString folder = text(event, "folder"_L1);
    // The folder may not be marked as being deleted here, and then there is no signal. The rest of
    // the handler still runs, so the folder leaves the list either way.
    if (deletingFolders_.remove(folder))
        emit deletingFoldersChanged();
    QList<MailFolder> folders = customFolders_;
    folders.removeIf([&folder](const MailFolder& each) { return each.name == folder; });
    setCustomFolders(std::move(folders));
    if (emailFolder_ != folder)
        return;
    // The open folder no longer exists, so its messages and the open message are cleared before
    // the inbox is requested. Otherwise they would stay visible until the inbox list arrives.
    setEmailList({});
    setSelectedEmail(std::nullopt);
    setEmailFolder(u"inbox"_s);
    loadStandardFolder(u"inbox"_s);
}

// MARK: account

void MailSession::handleAccountStatus(const QJsonObject& event)
{
    publish(hasInternetEmail_, flag(event, "hasInternetEmail"_L1), &MailSession::hasInternetEmailChanged);
    publish(emailAccessRequestPending_, flag(event, "emailAccessRequested"_L1),
        &MailSession::emailAccessRequestPendingChanged);
    publish(canRequestAccess_, flag(event, "canRequestAccess"_L1), &MailSession::canRequestAccessChanged);
    Log::debug([&] {
        return std::string("[MailSession] accountStatus: hasInternet=") + yesNo(hasInternetEmail_)
            + " pending=" + yesNo(emailAccessRequestPending_) + " canRequest=" + yesNo(canRequestAccess_);
    });
    if (hasInternetEmail_) {
        stopAccountStatusPoll();
        return;
    }
    // The answers to the poll come back through this handler. Without this check, one more
    // repeating task would be started for each answer that still reports no internet mail.
    if (accountStatusTask_.isActive())
        return;
    // The repeating task also runs once straight away; the board has just answered, so that run is skipped.
    auto first = std::make_shared<bool>(true);
    accountStatusTask_ = scheduler_->scheduleRepeatedly(accountStatusInterval, this, [this, first] {
        if (std::exchange(*first, false))
            return;
        if (packetClient_)
            sendCommand(u"getAccountStatus"_s);
    });
}

void MailSession::stopAccountStatusPoll()
{
    accountStatusTask_.cancel();
    accountStatusTask_ = {};
}

void MailSession::handleUserList(const QJsonObject& event)
{
    const std::optional<QJsonArray> items = json::array(event, "users"_L1);
    if (!items)
        return;
    // The names are taken as a whole or not at all: when json::texts gives no result, the users
    // known so far stay.
    const std::optional<QStringList> users = json::texts(*items);
    if (!users)
        return;
    publish(knownUsers_, *users, &MailSession::knownUsersChanged);
    Log::debug([&] {
        return "[MailSession] Received " + std::to_string(knownUsers_.size())
            + " users for autocomplete: " + quotedList(knownUsers_);
    });
}

void MailSession::handleUploadToken(const QJsonObject& event)
{
    MailUploadToken token;
    token.token = text(event, "token"_L1);
    // "path" is preferred and "url" is the fallback. Either may hold a bare path or a whole URL,
    // which the scheme check below sorts out.
    const QString path = json::text(event, "path"_L1).value_or(text(event, "url"_L1));
    const qint64 port = json::integer(event, "port"_L1).value_or(defaultUploadPort);
    std::optional<QUrl> address;
    if (std::optional<QString> scheme = schemeOf(path)) {
        // A whole URL: only http and https, loopback meaning the board; any other scheme is no address.
        if (*scheme == u"http" || *scheme == u"https")
            address = FileTransferManager::resolveBoardURL(path, favorite().host);
        token.url = path;
    } else {
        const QString slash = !path.isEmpty() && !path.startsWith(u'/') ? u"/"_s : QString();
        token.url
            = u"https://"_s + bracketedHost(favorite().host) + u':' + QString::number(port) + slash + path;
        address = FileTransferManager::resolveBoardURL(token.url, favorite().host);
        // A path never leads to another server ("https://host:2302/@elsewhere" still names the board).
        if (address && address->port() != port)
            address.reset();
    }
    Log::debug([&] { return "[MailSession] uploadToken: constructed URL " + token.url.toStdString(); });
    if (!address) {
        Log::debug([] { return std::string("[MailSession] uploadToken: refused the upload address"); });
        // A refusal also has to end the wait, with no token, or the request would go on waiting
        // for an answer that has already come.
        if (uploadTokenContinuation_)
            endUploadWait(std::nullopt);
        return;
    }
    // From here on the token carries the resolved address and not the text the board sent, so the
    // upload uses exactly what was accepted above.
    token.url = address->toString(QUrl::FullyEncoded);
    if (!uploadTokenContinuation_)
        return;
    Log::debug([&] { return "[MailSession] requestUploadToken: got token, url=" + token.url.toStdString(); });
    endUploadWait(token);
}

void MailSession::handleEmailSent(const QJsonObject& event)
{
    if (flag(event, "success"_L1)) {
        Log::debug([] { return std::string("[MailSession] Email sent successfully"); });
        publish(lastSendError_, std::optional<QString>(), &MailSession::lastSendErrorChanged);
        publish(emailAccessDenied_, false, &MailSession::emailAccessDeniedChanged);
        return;
    }
    // A failure without a text still needs one, because an empty lastSendError_ optional stands
    // for "no error". The access flags are published before the error, so a listener to the error
    // finds them up to date.
    const QString error = json::text(event, "error"_L1).value_or(u"Unknown error"_s);
    Log::debug([&] { return "[MailSession] Send failed: " + error.toStdString(); });
    publish(emailAccessDenied_, flag(event, "emailAccessDenied"_L1), &MailSession::emailAccessDeniedChanged);
    publish(canRequestEmailAccess_, flag(event, "canRequestAccess"_L1),
        &MailSession::canRequestEmailAccessChanged);
    publish(emailAccessAlreadyRequested_, flag(event, "alreadyRequested"_L1),
        &MailSession::emailAccessAlreadyRequestedChanged);
    publish(lastSendError_, std::optional<QString>(error), &MailSession::lastSendErrorChanged);
}

void MailSession::handleAccessRequestResult(const QJsonObject& event)
{
    const bool success = flag(event, "success"_L1);
    const QString message = text(event, "message"_L1);
    Log::debug([&] {
        return std::string("[MailSession] Email access request result: success=") + yesNo(success) + " "
            + message.toStdString();
    });
    // Two sets of flags describe the same request: one filled by failed sends, the other by
    // accountStatus. Both are moved to "requested" here, so neither has to wait for the next event
    // from the board.
    if (success) {
        publish(emailAccessAlreadyRequested_, true, &MailSession::emailAccessAlreadyRequestedChanged);
        publish(canRequestEmailAccess_, false, &MailSession::canRequestEmailAccessChanged);
        publish(emailAccessRequestPending_, true, &MailSession::emailAccessRequestPendingChanged);
        publish(canRequestAccess_, false, &MailSession::canRequestAccessChanged);
    }
    publish(lastSendError_, std::optional<QString>(message), &MailSession::lastSendErrorChanged);
}

void MailSession::clearLastSendError()
{
    publish(lastSendError_, std::optional<QString>(), &MailSession::lastSendErrorChanged);
}

void MailSession::clearEmailAccessDenied()
{
    publish(emailAccessDenied_, false, &MailSession::emailAccessDeniedChanged);
}

void MailSession::clearThread()
{
    // With nothing to clear, no signal is sent. The selected message is not touched in either
    // case.
    if (threadEmails_.isEmpty() && !selectedThreadId_)
        return;
    threadEmails_.clear();
    selectedThreadId_.reset();
    emit threadChanged();
}

void MailSession::handleEmailSettings(const QJsonObject& event)
{
    const QString address = text(event, "emailAddress"_L1);
    const QString forwardTo = text(event, "forwardTo"_L1);
    const bool forwardOnly = flag(event, "forwardOnly"_L1);
    const QString mailDomain = text(event, "mailDomain"_L1);
    // One signal covers all four settings. They are compared together and stored together before
    // it is sent, so a listener does not see a mix of old and new values.
    if (address == emailSettingsAddress_ && forwardTo == emailSettingsForwardTo_
        && forwardOnly == emailSettingsForwardOnly_ && mailDomain == emailSettingsMailDomain_)
        return;
    emailSettingsAddress_ = address;
    emailSettingsForwardTo_ = forwardTo;
    emailSettingsForwardOnly_ = forwardOnly;
    emailSettingsMailDomain_ = mailDomain;
    emit emailSettingsChanged();
}

void MailSession::handleMailUsage(const QJsonObject& event)
{
    MailUsage usage;
    usage.messages = count(event, "messages"_L1);
    usage.bytes = json::integer(event, "bytes"_L1).value_or(0);
    // The limit stays optional, so a board that reports none can be told from one that reports
    // zero. Missing counts and bytes become zero.
    usage.limit = json::integer(event, "limit"_L1);
    publish(mailUsage_, std::optional<MailUsage>(usage), &MailSession::mailUsageChanged);
}

// MARK: raw sources

void MailSession::handleRawSource(const QJsonObject& event)
{
    // A raw source comes in two steps: this event gives the id, and the next binary packet brings
    // the bytes. An error ends the exchange here, since no id is then left pending, and waiting
    // callbacks for a known id are finished without data.
    const std::optional<qint64> id = json::integer(event, "id"_L1);
    if (std::optional<QString> error = json::text(event, "error"_L1)) {
        Log::debug([&] { return "[MailSession] Raw source error: " + error->toStdString(); });
        isLoadingRawSource_ = false;
        pendingRawSourceId_.reset();
        emit rawSourceChanged();
        if (id)
            finishRawSourceCallbacks(id, std::nullopt);
        return;
    }
    if (id)
        pendingRawSourceId_ = id;
}

void MailSession::handleBinaryPacket(const QByteArray& payload)
{
    // Binary packets carry no label that is looked at here, so the pending id alone decides. It is
    // used up by one packet, after which packets count as inline images again.
    if (pendingRawSourceId_)
        receiveRawSource(payload);
    else
        receiveInlineImage(payload);
}

void MailSession::receiveRawSource(const QByteArray& payload)
{
    // The caller must have checked that an id is pending. It is cleared before the signal and the
    // callbacks, so a request made from one of them can set a new id without losing it.
    const qint64 id = *std::exchange(pendingRawSourceId_, std::nullopt);
    rawSourceData_ = payload;
    rawSourceId_ = id;
    isLoadingRawSource_ = false;
    emit rawSourceChanged();
    finishRawSourceCallbacks(id, payload);
    // Only the message these bytes belong to is enriched: a message dragged out while another is open
    // must not put its text into the open one.
    if (selectedEmail_ && selectedEmail_->hasRawSource && selectedEmail_->id == id)
        enrichFromRawSource(*selectedEmail_, payload);
}

// MARK: imports

void MailSession::handleImportResult(const QJsonObject& event)
{
    // The board's count is just logged; the running total is built in importResultArrived from the
    // number of messages sent.
    const int imported = count(event, "count"_L1);
    const QString folder = text(event, "folder"_L1);
    Log::debug([&] {
        return "[MailSession] Imported " + std::to_string(imported) + " into '" + folder.toStdString() + "'";
    });
    // The error has to mark the import as cancelled before importResultArrived runs. That call
    // then leads to finishImportLoop instead of sending the next batch.
    if (std::optional<QString> error = json::text(event, "error"_L1)) {
        importCancelled_ = true;
        cancelledFlag_->store(true);
        publish(
            importStoppedMessage_, std::optional<QString>(*error), &MailSession::importStoppedMessageChanged);
    }
    // An answer that arrives with no batch outstanding is not counted.
    if (importWaiting_)
        importResultArrived();
}

// isImporting_ stays true from the start of the import through the finalizing and is cleared here.
// The folders are then requested again, since the import may have added some.
void MailSession::handleImportFinalized()
{
    Log::debug([] { return std::string("[MailSession] Import finalized (FTS rebuilt, threads resolved)"); });
    publish(importProgress_, QString(), &MailSession::importProgressChanged);
    publish(isImporting_, false, &MailSession::isImportingChanged);
    publish(scanResult_, std::optional<MboxScanResult>(), &MailSession::scanResultChanged);
    sendCommand(u"folders"_s);
}

// MARK: state setters shared with the requests

void MailSession::setEmailList(QList<ClientEmail> list)
{
    if (emailList_ == list)
        return;
    // The new list is in place before the signal, and the old one is handed to releaseEmailList
    // after it.
    QList<ClientEmail> old = std::exchange(emailList_, std::move(list));
    emit emailListChanged();
    releaseEmailList(std::move(old));
}

void MailSession::setLoadingList(bool loading)
{
    publish(isLoadingList_, loading, &MailSession::isLoadingListChanged);
}

void MailSession::setSelectedEmail(std::optional<ClientEmailDetail> email)
{
    // Choosing the same message with the same content again sends no signal.
    if (selectedEmail_ == email)
        return;
    selectedEmail_ = std::move(email);
    emit selectedEmailChanged();
}

} // namespace tavren
