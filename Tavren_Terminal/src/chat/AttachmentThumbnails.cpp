/*
 * Fetches thumbnails for chat messages and tracks their progress by message id. load answers from
 * the cache or starts attempt, which resolves the URL and has its address checked; send then
 * issues the request, and finish stores the picture, schedules another attempt or gives up through
 * fail. A copied Fetch travels along the chain, so no step depends on the message object still
 * existing. Each change to states_ goes through update, which emits stateChanged.
 */
#include "chat/AttachmentThumbnails.h"

#include "chat/ThumbnailCache.h"
#include "platform/Scheduler.h"
#include "transfers/FileTransferManager.h"

#include <TavrenANSI/Log.h>

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// manager_ is a guarded pointer, so the manager may go away first; the scheduler and the cache are
// plain pointers and must outlive this object.
AttachmentThumbnails::AttachmentThumbnails(
    FileTransferManager* manager, Scheduler* scheduler, ThumbnailCache* cache, QObject* parent)
    : QObject(parent)
    , manager_(manager)
    , scheduler_(scheduler ? scheduler : &Scheduler::system())
    , cache_(cache ? cache : &ThumbnailCache::shared())
{
}

AttachmentThumbnailState AttachmentThumbnails::state(const QUuid& messageId) const
{
    return states_.value(messageId);
}

void AttachmentThumbnails::load(const ClientChatMessage& message)
{
    if (!message.attachmentURL)
        return;
    if (states_.value(message.id).isLoadingThumbnail)
        return;
    const QString key = thumbnailCacheKey(message);
    if (std::optional<QByteArray> cached = cache_->find(key)) {
        update(message.id, [&](AttachmentThumbnailState& state) { state.thumbnailData = *cached; });
        return;
    }
    // Set before attempt, which can fail at once when the URL does not resolve: setting it
    // afterwards would undo what fail cleared and block later loads.
    update(message.id, [](AttachmentThumbnailState& state) { state.isLoadingThumbnail = true; });
    const QString urlText = message.attachmentURL->toString(QUrl::FullyEncoded);
    attempt({ message.id, key, urlText, message.attachmentURL->host() }, 1);
}

void AttachmentThumbnails::attempt(const Fetch& fetch, int number)
{
    // The session's URL was made from the board's text; it passes the same gate as every board URL.
    const std::optional<QUrl> url = manager_ ? manager_->resolveURL(fetch.urlText) : std::nullopt;
    if (!url) {
        log(u"[AttachmentCard] thumbnail failed: not an http or https address"_s);
        fail(fetch.messageId);
        return;
    }
    manager_->addressCheck().check(
        *url, this, [this, fetch, url = *url, number](BoardAddressCheck::Verdict verdict) {
            if (verdict != BoardAddressCheck::Verdict::allowed) {
                log(u"[AttachmentCard] thumbnail failed: "_s
                    + BoardAddressCheck::refusalText(verdict, url.host()));
                fail(fetch.messageId);
                return;
            }
            send(fetch, url, number);
        });
}

void AttachmentThumbnails::send(const Fetch& fetch, const QUrl& url, int number)
{
    // The address check may answer after the manager is gone, so the pointer is tested again.
    if (!manager_) {
        fail(fetch.messageId);
        return;
    }
    QNetworkRequest request(url);
    BoardTrustDelegate::prepare(request);
    ++requestCount_;
    QNetworkReply* reply = manager_->watched(manager_->session()->get(request));
    PictureFetch::collect(reply, PictureFetch::largestPicture, *scheduler_, stallTimeout_, this,
        [this, fetch, number](const PictureFetchResult& result) { finish(fetch, number, result); });
}

void AttachmentThumbnails::finish(const Fetch& fetch, int number, const PictureFetchResult& result)
{
    if (result.transportError || result.tooLarge) {
        const int code = PictureFetch::urlErrorCode(result);
        if (!result.tooLarge && PictureFetch::isRetryable(code, number, maxAttempts)) {
            log(u"[AttachmentCard] thumbnail attempt %1 failed (%2); retrying"_s.arg(number).arg(code));
            // Starts over at attempt, so the address is resolved and checked again. The loading
            // flag stays set during the wait (700 ms after the first try), which makes load ignore
            // the message in the meantime.
            scheduler_->schedule(
                retryStep * number, this, [this, fetch, number] { attempt(fetch, number + 1); });
            return;
        }
        log(u"[AttachmentCard] thumbnail failed: "_s + result.errorText);
        fail(fetch.messageId);
        return;
    }
    if (!result.isAccepted()) {
        log(u"[AttachmentCard] thumbnail HTTP %1, %2 bytes: %3"_s.arg(result.status)
                .arg(result.body.size())
                .arg(fetch.host));
        fail(fetch.messageId);
        return;
    }
    // Cached before update emits, so a slot that calls load for the same key can find the picture.
    cache_->insert(fetch.key, result.body);
    update(fetch.messageId, [&](AttachmentThumbnailState& state) {
        state.thumbnailData = result.body;
        state.isLoadingThumbnail = false;
    });
}

// Nothing resets thumbnailFailed later, not even a successful fetch; attachmentFace tests the
// bytes first, so the picture still shows.
void AttachmentThumbnails::fail(const QUuid& messageId)
{
    update(messageId, [](AttachmentThumbnailState& state) {
        state.isLoadingThumbnail = false;
        state.thumbnailFailed = true;
    });
}

void AttachmentThumbnails::update(
    const QUuid& messageId, const std::function<void(AttachmentThumbnailState&)>& change)
{
    AttachmentThumbnailState& state = states_[messageId];
    const AttachmentThumbnailState before = state;
    change(state);
    // Emitted last, because a slot may add to states_, and a QHash that grows can invalidate the
    // reference above. A change that leaves the state equal stays silent.
    if (!(state == before))
        emit stateChanged(messageId);
}

void AttachmentThumbnails::log(const QString& line) const
{
    if (log_) {
        log_(line);
        return;
    }
    Log::debug([&] { return line.toStdString(); });
}

} // namespace tavren
