#pragma once

#include "chat/ChatModel.h"
#include "chat/PictureFetch.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tavren {

class Scheduler;

// The pictures of one conversation's link previews, by preview id, so that a card made again for a preview
// keeps what the last one fetched.  The picture is another site's, not the board's: it goes through one
// process-wide network manager with Qt's own certificate checks (no pinning on first use), after the same
// gate as every board URL (http or https only, loopback names become the board's host, the addresses its
// host resolves to checked, and each redirect alike).  No retry: a failed fetch is tried again the next
// time a card for the preview comes on screen.  Main thread only.
class LinkPreviewPictures : public QObject {
    Q_OBJECT

public:
    struct State {
        std::optional<QByteArray> thumbnailData;
        bool isLoadingThumbnail = false;
        friend bool operator==(const State&, const State&) = default;
    };

    // `boardHost`: the host of the board connection.  `scheduler`: Scheduler::system() when null.
    explicit LinkPreviewPictures(
        QString boardHost, Scheduler* scheduler = nullptr, QObject* parent = nullptr);

    // The one manager for pictures of other sites.
    static QNetworkAccessManager& sharedSession();

    State state(const QUuid& previewId) const { return states_.value(previewId); }
    // Fetches the preview's picture unless its address is missing or unusable, or a fetch runs.
    void load(const ClientLinkPreview& preview);

    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    int requestCount() const { return requestCount_; }

signals:
    void stateChanged(const QUuid& previewId);

private:
    void send(const QUuid& previewId, const QUrl& url);
    void checkRedirect(QNetworkReply* reply, const QUrl& target);
    void setState(const QUuid& previewId, const State& state);

    QString boardHost_;
    Scheduler* scheduler_;
    QHash<QUuid, State> states_;
    std::chrono::milliseconds stallTimeout_ = PictureFetch::stallTimeout;
    int requestCount_ = 0;
};

} // namespace tavren
