// The board's events as far as the connection and the waiting operations need them: the connect
// transition, upload tokens and raw sources.  Every other event is logged and left alone here.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransferManager.h"

#include <algorithm>
#include <climits>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 defaultUploadPort = 2302;

} // namespace

void MailSession::handleEmailEvent(const QJsonObject& event)
{
    const QString type = json::text(event, "type"_L1).value_or(QString());
    Log::debug([&] { return "[MailSession] handleEmailEvent type=" + type.toStdString(); });
    if (type == u"unreadCount")
        handleUnreadCount(event);
    else if (type == u"uploadToken")
        handleUploadToken(event);
    else if (type == u"rawSource")
        handleRawSource(event);
}

void MailSession::handleUnreadCount(const QJsonObject& event)
{
    const int count = int(std::clamp<qint64>(json::integer(event, "count"_L1).value_or(0), 0, INT_MAX));
    if (unreadEmailCount_ != count) {
        unreadEmailCount_ = count;
        emit unreadEmailCountChanged();
    }
    if (isMailConnected_)
        return;
    // The first answer after a connect: the board is there.
    isMailConnected_ = true;
    isReconnecting_ = false;
    reconnectAttempt_ = 0;
    emit connectionStateChanged();
    Log::debug([] { return std::string("[MailSession] Connected, requesting user list"); });
    requestUserList();
    const QList<std::function<void()>> queued = std::exchange(onConnected, {});
    for (const std::function<void()>& action : queued)
        if (action)
            action();
}

void MailSession::handleUploadToken(const QJsonObject& event)
{
    MailUploadToken token;
    token.token = json::text(event, "token"_L1).value_or(QString());
    token.url = json::text(event, "path"_L1).value_or(json::text(event, "url"_L1).value_or(QString()));
    const bool isWholeURL = token.url.startsWith(u"http"_s);
    const QString host = favorite().host.contains(u':') && !favorite().host.startsWith(u'[')
        ? u'[' + favorite().host + u']'
        : favorite().host;
    const qint64 port = json::integer(event, "port"_L1).value_or(defaultUploadPort);
    if (!isWholeURL)
        token.url = u"https://"_s + host + u':' + QString::number(port) + token.url;
    Log::debug([&] { return "[MailSession] uploadToken: constructed URL " + token.url.toStdString(); });
    // The address follows the rules of every address a board sends, and a path may not lead to another
    // server ("@elsewhere/x").
    const std::optional<QUrl> address = FileTransferManager::resolveBoardURL(token.url, favorite().host);
    if (!address
        || (!isWholeURL
            && (!BoardTrustDelegate::isSameHost(address->host(), favorite().host)
                || address->port() != port))) {
        Log::debug([] { return std::string("[MailSession] uploadToken: refused the upload address"); });
        if (uploadTokenContinuation_)
            endUploadWait(std::nullopt);
        return;
    }
    token.url = address->toString(QUrl::FullyEncoded);
    if (!uploadTokenContinuation_)
        return;
    Log::debug([&] { return "[MailSession] requestUploadToken: got token, url=" + token.url.toStdString(); });
    endUploadWait(token);
}

void MailSession::handleRawSource(const QJsonObject& event)
{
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
    if (!pendingRawSourceId_) {
        // Inline images are matched to what an "emailDetail" announced; none is announced here.
        Log::debug([] { return std::string("[MailSession] Unexpected binary packet (no pending images)"); });
        return;
    }
    const qint64 id = *pendingRawSourceId_;
    rawSourceData_ = payload;
    isLoadingRawSource_ = false;
    pendingRawSourceId_.reset();
    emit rawSourceChanged();
    finishRawSourceCallbacks(id, payload);
}

void MailSession::setEmailList(QList<ClientEmail> list)
{
    if (emailList_ == list)
        return;
    emailList_ = std::move(list);
    emit emailListChanged();
}

void MailSession::setSelectedEmail(std::optional<ClientEmailDetail> email)
{
    if (selectedEmail_ == email)
        return;
    selectedEmail_ = std::move(email);
    emit selectedEmailChanged();
}

} // namespace tavren
