// The requests of a mail session: one JSON frame each, sent only in packet mode.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonArray numbers(const QList<qint64>& values)
{
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    return array;
}

} // namespace

// Every request here ends in this method. Without a packet client, or when no frame can be
// encoded, the request is dropped and the caller is not told. Methods that would set up a wait,
// such as showRawSource and requestUploadToken, therefore test packetClient_ themselves first.
void MailSession::sendJson(const QJsonObject& object)
{
    if (!packetClient_)
        return;
    if (std::optional<QByteArray> frame
        = PacketClient::encodeFrame(PacketClient::PacketType::json, json::compact(object)))
        transport_->send(*frame);
}

void MailSession::setEmailFolder(const QString& folder)
{
    if (emailFolder_ == folder)
        return;
    emailFolder_ = folder;
    emit emailFolderChanged();
}

// MARK: views

void MailSession::loadInbox()
{
    loadStandardFolder(u"inbox"_s);
}
void MailSession::loadSent()
{
    loadStandardFolder(u"sent"_s);
}
void MailSession::loadTrash()
{
    loadStandardFolder(u"trash"_s);
}
void MailSession::loadJunk()
{
    loadStandardFolder(u"junk"_s);
}

// Only in packet mode does an answer come, so only then does the list wait for one; the same folder asked
// again keeps its rows until the answer replaces them.
void MailSession::beginListRequest(const QString& folder)
{
    // Counted even when the same folder is asked again. decodeOffThread notes the count when it
    // starts, and applyDecodedList compares: a listing begun at 4 and finished at 5 is dropped if
    // it names another folder than the shown one, or if it is an append.
    ++folderRequests_;
    // A search always counts as a new list, since the folder stays "search" while the query may
    // differ.
    if (packetClient_ && (folder != emailFolder_ || folder == u"search"_s))
        setLoadingList(true);
}

void MailSession::loadStandardFolder(const QString& folder)
{
    // Must run before setEmailFolder: it compares the wanted folder with the one still shown, and
    // after the change the two would always be equal.
    beginListRequest(folder);
    setEmailFolder(folder);
    // For the standard views the folder name is itself the request type; loadFolder sends the type
    // "folder" with the name beside it.
    sendJson({ { u"type"_s, folder }, { u"threaded"_s, isThreaded_ } });
}

void MailSession::loadFolder(const QString& name)
{
    beginListRequest(name);
    setEmailFolder(name);
    sendJson({ { u"type"_s, u"folder"_s }, { u"name"_s, name }, { u"threaded"_s, isThreaded_ } });
}

void MailSession::loadThread(qint64 threadId)
{
    // Only a change of thread is signalled, but the request goes out either way, so asking for the
    // same thread again fetches it anew.
    if (selectedThreadId_ != threadId) {
        selectedThreadId_ = threadId;
        emit threadChanged();
    }
    sendJson({ { u"type"_s, u"thread"_s }, { u"threadId"_s, threadId } });
}

void MailSession::search(const QString& query)
{
    beginListRequest(u"search"_s);
    setEmailFolder(u"search"_s);
    sendJson({ { u"type"_s, u"search"_s }, { u"query"_s, query } });
}

void MailSession::loadMore()
{
    // The last row's id marks where the next page starts, so an empty list has nothing to continue
    // from. folderRequests_ is left alone here: raising it would make applyDecodedList drop an
    // append listing already being decoded.
    if (emailList_.isEmpty())
        return;
    sendJson({ { u"type"_s, u"loadMore"_s }, { u"beforeId"_s, emailList_.last().id } });
}

void MailSession::reloadCurrentFolder()
{
    // The four standard names must go back through loadStandardFolder: "sent" is asked for as type
    // "sent", while any other name goes out as type "folder" with that name.
    for (const char* folder : { "inbox", "sent", "trash", "junk" }) {
        if (emailFolder_ == QLatin1String(folder)) {
            loadStandardFolder(emailFolder_);
            return;
        }
    }
    // The query is not kept with the folder name, so a search cannot be repeated from here.
    if (emailFolder_ == u"search")
        return;
    loadFolder(emailFolder_);
}

void MailSession::setThreaded(bool threaded)
{
    // Stored before the comparison, so the preference is written even when the session already has
    // this value. The list is not asked for again; the new value travels with the next folder
    // request.
    defaults_->setValue(QLatin1String(organizeByConversationKey), threaded);
    if (isThreaded_ == threaded)
        return;
    isThreaded_ = threaded;
    emit isThreadedChanged();
}

// MARK: messages

void MailSession::markRead(qint64 id)
{
    sendJson({ { u"type"_s, u"read"_s }, { u"id"_s, id } });
}

void MailSession::markUnread(qint64 id, bool unread)
{
    sendJson({ { u"type"_s, u"markUnread"_s }, { u"id"_s, id }, { u"unread"_s, unread } });
}

void MailSession::deleteEmail(qint64 id)
{
    sendJson({ { u"type"_s, u"delete"_s }, { u"id"_s, id } });
}

void MailSession::moveEmail(qint64 id, const QString& folder)
{
    sendJson({ { u"type"_s, u"move"_s }, { u"id"_s, id }, { u"folder"_s, folder } });
}

void MailSession::emptyTrash()
{
    sendCommand(u"emptyTrash"_s);
}

void MailSession::sendCommand(const QString& type)
{
    sendJson({ { u"type"_s, type } });
}

// MARK: folders

void MailSession::deleteFolder(const QString& name)
{
    if (!deletingFolders_.contains(name)) {
        deletingFolders_.insert(name);
        emit deletingFoldersChanged();
    }
    sendJson({ { u"type"_s, u"deleteFolder"_s }, { u"name"_s, name } });
}

void MailSession::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // Only the typed name is lowered, so an entry of reservedViewNames has to be lower case to
    // match.
    const QString lower = trimmed.toLower();
    for (const char* reserved : reservedViewNames)
        if (lower == QLatin1String(reserved))
            return;
    // This comparison does respect case: "Bills" and "bills" are two folders. A name already
    // listed is simply opened.
    const bool exists = std::any_of(customFolders_.begin(), customFolders_.end(),
        [&](const MailFolder& folder) { return folder.name == trimmed; });
    if (!exists) {
        // The row appears at once with a count of 0, before the board has answered. No separate
        // create request is sent; the loadFolder below is the only message.
        customFolders_.append(MailFolder { trimmed, 0 });
        sortFoldersByName(customFolders_);
        emit customFoldersChanged();
    }
    loadFolder(trimmed);
}

void MailSession::setCustomFolders(QList<MailFolder> folders)
{
    if (customFolders_ == folders)
        return;
    customFolders_ = std::move(folders);
    emit customFoldersChanged();
}

// MARK: account

QStringList MailSession::ownAddresses() const
{
    // The user name always comes first, then up to two more entries. Duplicates are not removed.
    QStringList addresses { username_ };
    if (!emailSettingsAddress_.isEmpty())
        addresses.append(emailSettingsAddress_);
    if (!emailSettingsMailDomain_.isEmpty())
        addresses.append(username_ + u'@' + emailSettingsMailDomain_);
    return addresses;
}

void MailSession::setEmailSettingsAddress(const QString& address, const QString& mailDomain)
{
    if (emailSettingsAddress_ == address && emailSettingsMailDomain_ == mailDomain)
        return;
    emailSettingsAddress_ = address;
    emailSettingsMailDomain_ = mailDomain;
    emit emailSettingsChanged();
}

void MailSession::requestEmailAccess()
{
    sendCommand(u"requestEmailAccess"_s);
}

void MailSession::loadEmailSettings()
{
    sendCommand(u"getEmailSettings"_s);
    sendCommand(u"mailUsage"_s);
}

void MailSession::saveEmailSettings(const QString& forwardTo, bool forwardOnly)
{
    sendJson({ { u"type"_s, u"setEmailSettings"_s }, { u"forwardTo"_s, forwardTo },
        { u"forwardOnly"_s, forwardOnly } });
}

void MailSession::requestUserList()
{
    Log::debug([] { return std::string("[MailSession] Sending userList request"); });
    sendCommand(u"userList"_s);
}

// MARK: people

void MailSession::report(const ReportTarget& target, const QString& reason, const QString& note)
{
    // The id travels as text here, unlike the numeric ids of read, delete and move.
    sendJson({ { u"type"_s, u"report"_s }, { u"kind"_s, u"mail"_s },
        { u"id"_s, QString::number(target.contentId) }, { u"reason"_s, reason }, { u"note"_s, note } });
}

void MailSession::setBlocked(const QString& user, bool blocked)
{
    sendJson({ { u"type"_s, blocked ? u"block"_s : u"unblock"_s }, { u"user"_s, user } });
    // Unblocking closes nothing. Blocking closes the open message only if that user sent it,
    // whatever the case of the name, and its thread goes with it.
    if (!blocked || !selectedEmail_ || selectedEmail_->fromUsername.compare(user, Qt::CaseInsensitive) != 0)
        return;
    setSelectedEmail(std::nullopt);
    if (!threadEmails_.isEmpty()) {
        threadEmails_.clear();
        emit threadChanged();
    }
}

// MARK: raw sources, uploads and sending

void MailSession::showRawSource(qint64 id)
{
    if (!packetClient_)
        return;
    // The old bytes and their id are cleared together, and the signal comes after all four fields
    // are set, so a listener never sees another message's source under the new id.
    isLoadingRawSource_ = true;
    rawSourceData_.reset();
    rawSourceId_.reset();
    pendingRawSourceId_ = id;
    emit rawSourceChanged();
    sendJson({ { u"type"_s, u"readRaw"_s }, { u"id"_s, id } });
}

void MailSession::fetchRawSource(qint64 id, RawSourceCompletion completion)
{
    // Answered from memory only with this message's own bytes: the last bytes may be another message's.
    if (rawSourceData_ && rawSourceId_ == id && !pendingRawSourceId_) {
        // Here the completion runs before fetchRawSource returns, so callers must be ready for
        // that.
        if (completion)
            completion(rawSourceData_);
        return;
    }
    // Callers are kept in a list per message id, so several can wait for the same source; each
    // call still sends its own request.
    rawSourceCallbacks_[id].append(std::move(completion));
    sendJson({ { u"type"_s, u"readRaw"_s }, { u"id"_s, id } });
}

void MailSession::requestUploadToken(UploadTokenCompletion completion)
{
    if (!packetClient_) {
        Log::debug([] { return std::string("[MailSession] requestUploadToken: no packetClient"); });
        if (completion)
            completion(std::nullopt);
        return;
    }
    Log::debug([] { return std::string("[MailSession] requestUploadToken: requesting..."); });
    // One wait at a time: the older caller gets its answer (none) rather than waiting for ever.
    endUploadWait();
    // Stored only after the older wait has ended, or endUploadWait would end the new one instead.
    // The completion and the timeout are both in place before the request leaves.
    uploadTokenContinuation_ = std::move(completion);
    uploadTokenTimeoutTask_ = scheduler_->schedule(uploadTokenTimeout, this, [this] {
        Log::debug([] { return std::string("[MailSession] requestUploadToken: no answer after 30s"); });
        endUploadWait();
    });
    sendCommand(u"uploadToken"_s);
}

void MailSession::sendEmail(const QString& to, const QString& subject, const QString& body,
    const std::optional<QString>& htmlBody, std::optional<qint64> inReplyTo,
    const QList<qint64>& attachmentIds)
{
    Log::debug([&] {
        return "[MailSession] sendEmail called: to=" + to.toStdString() + " subject=" + subject.toStdString()
            + " packetClient=" + (packetClient_ ? "true" : "false");
    });
    QJsonObject request { { u"type"_s, u"send"_s }, { u"to"_s, to }, { u"subject"_s, subject },
        { u"body"_s, body } };
    // Optional parts are left out rather than sent empty: a new plain message without files
    // carries just type, to, subject and body.
    if (htmlBody)
        request.insert(u"htmlBody"_s, *htmlBody);
    if (inReplyTo)
        request.insert(u"inReplyTo"_s, *inReplyTo);
    if (!attachmentIds.isEmpty())
        request.insert(u"attachmentIds"_s, numbers(attachmentIds));
    sendJson(request);
    Log::debug([] { return std::string("[MailSession] sendEmail JSON sent"); });
}

void MailSession::deleteComposeAttachment(qint64 fileEntryId)
{
    sendJson({ { u"type"_s, u"deleteComposeAttachment"_s }, { u"fileEntryId"_s, fileEntryId } });
}

// MARK: list readers

QList<ClientEmail> MailSession::parseEmailList(const QJsonArray& items) const
{
    // The overload taking the time needs no session, which lets decodeOffThread call it on a pool
    // thread.
    return parseEmailList(items, scheduler_->now());
}

QList<ClientEmailDetail> MailSession::parseEmailDetails(const QJsonArray& items) const
{
    // Read once, so that all entries are parsed against the same moment. Entries that fromJson
    // refuses are skipped.
    const QDateTime now = scheduler_->now();
    QList<ClientEmailDetail> out;
    for (const QJsonObject& item : json::objects(items))
        if (std::optional<ClientEmailDetail> detail = ClientEmailDetail::fromJson(item, now))
            out.append(std::move(*detail));
    return out;
}

QList<std::pair<QString, QString>> MailSession::parseInlineImageList(const QJsonArray& items)
{
    QList<std::pair<QString, QString>> out;
    for (const QJsonObject& item : json::objects(items)) {
        std::optional<QString> cid = json::text(item, "cid"_L1);
        std::optional<QString> mimeType = json::text(item, "mimeType"_L1);
        // An entry lacking either text is left out; the others keep their order.
        // receiveInlineImage matches such pairs to binary packets by position, the third packet
        // taking the pair at index 2.
        if (cid && mimeType)
            out.append({ std::move(*cid), std::move(*mimeType) });
    }
    return out;
}

} // namespace tavren
