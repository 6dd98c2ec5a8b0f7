/*
 * Fetches preview pictures and publishes their loading state by preview id. load() resolves the
 * address, marks the preview as loading and has the address checked; send() then starts the
 * request and lets PictureFetch gather the body. A redirect pauses the reply until checkRedirect()
 * allows or aborts it. The state is changed through setState(), so the signal follows each real
 * change, and the paths that end a fetch clear the loading flag.
 */
#include "chat/LinkPreviewPictures.h"

#include "platform/Scheduler.h"
#include "transfers/BoardAddressCheck.h"
#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransferManager.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

LinkPreviewPictures::LinkPreviewPictures(QString boardHost, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , boardHost_(std::move(boardHost))
    , scheduler_(scheduler ? scheduler : &Scheduler::system())
{
}

// Created on first use and never deleted. Its redirect policy makes a reply wait for
// redirectAllowed(), so a request sent here needs a handler for redirected(), or a redirect would
// not be followed.
QNetworkAccessManager& LinkPreviewPictures::sharedSession()
{
    static QNetworkAccessManager* session = [] {
        auto* manager = new QNetworkAccessManager;
        manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        return manager;
    }();
    return *session;
}

void LinkPreviewPictures::load(const ClientLinkPreview& preview)
{
    if (!preview.imageURL)
        return;
    const std::optional<QUrl> url = FileTransferManager::resolveBoardURL(*preview.imageURL, boardHost_);
    if (!url)
        return;
    State state = states_.value(preview.id);
    if (state.isLoadingThumbnail)
        return;
    // Set before the address check starts, so a second load() during the check or the transfer
    // does nothing.
    state.isLoadingThumbnail = true;
    setState(preview.id, state);
    const QUuid id = preview.id;
    BoardAddressCheck(boardHost_)
        .check(*url, this, [this, id, url = *url](BoardAddressCheck::Verdict verdict) {
            if (verdict == BoardAddressCheck::Verdict::allowed) {
                send(id, url);
                return;
            }
            // The state is read again, not captured, so a picture from an earlier fetch survives a
            // refusal.
            State ended = states_.value(id);
            ended.isLoadingThumbnail = false;
            setState(id, ended);
        });
}

void LinkPreviewPictures::send(const QUuid& previewId, const QUrl& url)
{
    // Counts requests actually sent: a refused address does not count, and a redirect adds
    // nothing.
    ++requestCount_;
    QNetworkReply* reply = sharedSession().get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::redirected, reply,
        [this, reply](const QUrl& target) { checkRedirect(reply, target); });
    PictureFetch::collect(reply, PictureFetch::largestPicture, *scheduler_, stallTimeout_, this,
        [this, previewId](const PictureFetchResult& result) {
            State state = states_.value(previewId);
            state.isLoadingThumbnail = false;
            // A failed fetch leaves the earlier thumbnail in place and just ends the loading.
            if (result.isAccepted())
                state.thumbnailData = result.body;
            setState(previewId, state);
        });
}

void LinkPreviewPictures::checkRedirect(QNetworkReply* reply, const QUrl& target)
{
    const bool isWeb = target.scheme() == u"http" || target.scheme() == u"https";
    // Moving from http to https is allowed; the reverse would give up the encryption.
    const bool downgrades = reply->url().scheme() == u"https" && target.scheme() == u"http";
    // A redirect goes where it points, so one that names this computer other than as the board is refused,
    // not rewritten.
    const bool leadsHere = BoardAddressCheck::isLoopbackName(target.host())
        && !BoardTrustDelegate::isSameHost(target.host(), boardHost_);
    if (!isWeb || target.host().isEmpty() || downgrades || leadsHere) {
        reply->abort();
        return;
    }
    BoardAddressCheck(boardHost_).check(target, reply, [reply](BoardAddressCheck::Verdict verdict) {
        // The reply may have ended while the check ran, for instance by the stall timeout, and
        // then there is nothing left to allow or abort.
        if (reply->isFinished())
            return;
        if (verdict == BoardAddressCheck::Verdict::allowed)
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
}

void LinkPreviewPictures::setState(const QUuid& previewId, const State& state)
{
    // An unknown id reads as the default state, so setting that state on it neither stores an
    // entry nor emits the signal.
    if (states_.value(previewId) == state)
        return;
    states_.insert(previewId, state);
    emit stateChanged(previewId);
}

} // namespace tavren
