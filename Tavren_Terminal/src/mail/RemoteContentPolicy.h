#pragma once

#include "transfers/BoardAddressCheck.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

namespace tavren {

// What a shown message may fetch.  Its own pieces (inline data, our page, the board's addresses of its
// attachments) always load; anything else from the web tells the sender when and where the mail was read,
// so it waits until the user asks for it, message by message.  Even then, a host that leads to this
// computer is never fetched: every host is judged by `BoardAddressCheck` on what it resolves to before
// the first request to it goes out.
class RemoteContentPolicy {
public:
    enum class Decision {
        load,
        askFirst, // remote, and the user has not asked for remote content
        checkFirst, // remote and asked for, but the host is not judged yet: judge it, then load again
        refused, // leads to this computer, can't be found, or a scheme a message may not use
    };

    explicit RemoteContentPolicy(QString boardHost = {});

    void setBoardHost(const QString& host) { boardHost_ = host; }
    const QString& boardHost() const { return boardHost_; }

    // Per message: whether the user asked for remote content, and the board's own attachment addresses.
    void setRemoteAllowed(bool allowed) { remoteAllowed_ = allowed; }
    bool isRemoteAllowed() const { return remoteAllowed_; }
    void setOwnUrls(const QList<QUrl>& urls);

    Decision decide(const QUrl& url) const;
    // The verdict for a host, from `BoardAddressCheck`.
    void record(const QString& host, BoardAddressCheck::Verdict verdict);
    bool isJudged(const QString& host) const;
    // A new page judges its hosts afresh: what a name resolves to changes.
    void forgetVerdicts() { verdicts_.clear(); }

private:
    static QString hostKey(const QString& host);

    QString boardHost_;
    bool remoteAllowed_ = false;
    QSet<QUrl> ownUrls_;
    QHash<QString, BoardAddressCheck::Verdict> verdicts_;
};

} // namespace tavren
