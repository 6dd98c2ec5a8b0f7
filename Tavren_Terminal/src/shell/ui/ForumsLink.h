#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavren {

// tavren://HOST/forum/FORUM/thread/THREAD: a forum thread on a board.  The scheme is read in any letter case,
// "forum" and "thread" only as written; the host is kept lower-cased, the forum and thread as decoded from
// the link.  A port, further path segments, a query and a fragment are ignored.
struct ForumsLink {
    QString host;
    QString forum;
    QString thread;

    static std::optional<ForumsLink> fromUrl(const QUrl& url);

    friend bool operator==(const ForumsLink&, const ForumsLink&) = default;
};

} // namespace tavren
