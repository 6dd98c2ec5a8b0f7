#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace tavren {

class Scheduler;

// One picture fetched over HTTP and how it ended, for the chat's cards.  The body is kept in memory, so it
// is bounded: a reply that announces or delivers more than the limit is aborted and ends as an error.
struct PictureFetchResult {
    // Set when the request itself failed (no answer, a broken or stalled line, a refused certificate); a
    // returned answer of any status leaves it empty.
    std::optional<QNetworkReply::NetworkError> transportError;
    bool timedOut = false;
    bool tooLarge = false;
    QString errorText;
    int status = -1; // -1: no HTTP answer
    QByteArray body;

    bool isAccepted() const { return !transportError && !tooLarge && status == 200 && !body.isEmpty(); }
};

class PictureFetch {
public:
    static constexpr qint64 largestPicture = 32 * 1024 * 1024;
    // A fetch that receives nothing for this long ends as timed out.
    static constexpr std::chrono::milliseconds stallTimeout { 60'000 };

    PictureFetch() = delete;

    // Reads the reply's body up to `limit` bytes and calls `done` once on the context's thread when it ends;
    // not at all when the context is gone first.  The reply is deleted afterwards.  `scheduler` times the
    // stall: `timeout` without a received byte aborts the reply as timed out.
    static void collect(QNetworkReply* reply, qint64 limit, Scheduler& scheduler,
        std::chrono::milliseconds timeout, QObject* context,
        std::function<void(const PictureFetchResult&)> done);

    // The error codes a failed fetch is judged by: a dropped connection -1005, a time-out -1001, no network
    // -1009, any other failure -1.
    static int urlErrorCode(const PictureFetchResult& result);
    // A dropped line, a time-out or a missing network is worth another attempt, up to the last one.
    static bool isRetryable(int urlErrorCode, int attempt, int maxAttempts);
};

} // namespace tavren
