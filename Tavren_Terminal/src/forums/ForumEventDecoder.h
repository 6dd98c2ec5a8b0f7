#pragma once

#include "forums/ForumModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// One received JSON packet read into what the session applies: the event object and, for a large one, its
// message lists already decoded.  Pure and free of shared state, so that a large frame is read on a worker
// thread while the main thread goes on.
struct ForumDecodedEvent {
    // Frames above this many bytes are read off the main thread.
    static constexpr qsizetype offThreadThreshold = 1024 * 1024;

    std::optional<QJsonObject> event; // none: not JSON, not an object, or no text "type"
    QHash<QString, QList<ForumMessage>> messages; // "threads" and "messages", when decoded here

    // Parses the payload; with `decodeLists` also the message arrays, each message dated `now` when its
    // date does not read.
    static ForumDecodedEvent decode(const QByteArray& payload, const QDateTime& now, bool decodeLists);
    static QList<ForumMessage> decodeMessages(
        const QJsonObject& event, QLatin1StringView member, const QDateTime& now);
};

} // namespace tavren
