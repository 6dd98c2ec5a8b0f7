/*
 * Gathers a picture's body from a network reply under a size limit and a stall timeout, then hands
 * over one result. The signal handlers set up by collect() share one Collected object, and they
 * all lead to the finished handler, because exceeding a limit aborts the reply. That handler sorts
 * the outcome into too large, transport failure or an HTTP answer. urlErrorCode() and
 * isRetryable() then let a caller decide whether to try again.
 */
#include "chat/PictureFetch.h"

#include "platform/Scheduler.h"

#include <QPointer>

#include <memory>

namespace tavren {

namespace {

// Shared by the handlers through a shared_ptr, since they run after collect() has returned.
struct Collected {
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    bool delivered = false;
    Scheduler::Task watchdog;
};

// Gives -1 when no HTTP answer arrived, which collect() takes as a sign of a transport failure.
int httpStatus(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : -1;
}

// A line that drops after part of an announced body is sometimes reported by Qt as a clean finish: the
// picture would be kept cut off, and the drop never retried.  A compressed answer announces its compressed
// length, which the decoded body need not reach.
bool cutShort(const QNetworkReply* reply, const QByteArray& body)
{
    if (reply->error() != QNetworkReply::NoError || reply->hasRawHeader("Content-Encoding"))
        return false;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced and 600 received this is true; without an announced length nothing
    // can be told.
    return length.isValid() && body.size() < length.toLongLong();
}

} // namespace

void PictureFetch::collect(QNetworkReply* reply, qint64 limit, Scheduler& scheduler,
    std::chrono::milliseconds timeout, QObject* context, std::function<void(const PictureFetchResult&)> done)
{
    auto collected = std::make_shared<Collected>();
    Scheduler* clock = &scheduler;
    // Progress replaces the running watchdog, so the timeout limits silence and not the whole
    // transfer.
    const auto rearm = [reply, collected, clock, timeout] {
        collected->watchdog.cancel();
        // Qt may report progress once more after an abort has ended the reply.
        if (collected->delivered)
            return;
        collected->watchdog = clock->schedule(timeout, reply, [reply, collected] {
            // Set before abort(), which can run the finished handler within the call. Qt reports
            // the abort as a cancelled operation, so this flag is what marks it as a timeout.
            collected->timedOut = true;
            reply->abort();
        });
    };
    // Armed before any progress, to cover a server that does not answer at all.
    rearm();
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [rearm](qint64, qint64) { rearm(); });
    const auto abortWhenTooLarge = [reply, collected, limit](qint64 size) {
        // A body of exactly the limit passes. The flag also keeps a second abort from being made.
        if (size <= limit || collected->tooLarge)
            return false;
        collected->tooLarge = true;
        collected->body.clear();
        reply->abort();
        return true;
    };
    // An announced length over the limit ends the fetch without waiting for the body to grow that
    // far.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortWhenTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            abortWhenTooLarge(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, collected, abortWhenTooLarge] {
        if (collected->tooLarge)
            return;
        // Counts the waiting bytes before they are read, so an oversized body is dropped rather
        // than appended.
        if (abortWhenTooLarge(collected->body.size() + reply->bytesAvailable()))
            return;
        collected->body += reply->readAll();
    });
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, collected, guard, done] {
        reply->deleteLater();
        collected->watchdog.cancel();
        if (collected->delivered)
            return;
        collected->delivered = true;
        // Picks up what arrived after the last readyRead.
        if (!collected->tooLarge)
            collected->body += reply->readAll();
        PictureFetchResult result;
        result.tooLarge = collected->tooLarge;
        result.status = httpStatus(reply);
        const QNetworkReply::NetworkError error
            = cutShort(reply, collected->body) ? QNetworkReply::RemoteHostClosedError : reply->error();
        // An HTTP status other than 2xx is an answer, not a failure of the request, though Qt reports it as
        // an error too.
        const bool isTransport = error != QNetworkReply::NoError
            && (result.status < 0 || error < QNetworkReply::ProxyConnectionRefusedError);
        // Tested first, because the abort for size leaves an error on the reply that would
        // otherwise be reported as a transport failure.
        if (result.tooLarge) {
            result.errorText = QStringLiteral("the picture is larger than %1 MiB").arg(largestPicture >> 20);
        } else if (isTransport) {
            result.transportError = error;
            result.timedOut = error == QNetworkReply::TimeoutError || collected->timedOut;
            // No error on the reply here means that cutShort() found the loss, so Qt has no text
            // for it.
            result.errorText = reply->error() == QNetworkReply::NoError
                ? QStringLiteral("the connection closed before the whole picture arrived")
                : reply->errorString();
        }
        if (isTransport || result.tooLarge)
            result.body.clear();
        else
            result.body = collected->body;
        // If the context is gone the result is dropped, but the reply has still been scheduled for
        // deletion.
        if (guard)
            done(result);
    });
}

int PictureFetch::urlErrorCode(const PictureFetchResult& result)
{
    // Comes before the switch, where a watchdog abort would show as a cancelled operation and end
    // as -1.
    if (result.timedOut)
        return -1001;
    // A picture that is too large and an HTTP error answer both land here, and isRetryable()
    // refuses -1.
    if (!result.transportError)
        return -1;
    switch (*result.transportError) {
    case QNetworkReply::RemoteHostClosedError:
        return -1005;
    case QNetworkReply::TimeoutError:
        return -1001;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return -1009;
    default:
        return -1;
    }
}

// With maxAttempts 3, attempt 2 may be followed by another and attempt 3 may not.
bool PictureFetch::isRetryable(int urlErrorCode, int attempt, int maxAttempts)
{
    return (urlErrorCode == -1005 || urlErrorCode == -1001 || urlErrorCode == -1009) && attempt < maxAttempts;
}

} // namespace tavren
