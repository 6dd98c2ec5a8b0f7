#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavren {

// One received JSON packet read into what the session applies.  A large one is read on a worker thread:
// there its long texts are cut to what a row shows, so that the main thread never goes over a whole
// body, and the whole texts of "body" and "newBody" are handed over beside the event (once converted,
// never again).  Pure and free of shared state.
struct ChatDecodedEvent {
    // Frames above this many bytes are read off the main thread.
    static constexpr qsizetype offThreadThreshold = 1024 * 1024;
    // Texts anywhere in a large event longer than this are cut as a body is.
    static constexpr qsizetype longTextLimit = 64 * 1024;

    std::optional<QJsonObject> event; // none: not JSON or not an object
    QHash<QString, QString> wholeTexts; // the top-level texts that were cut, by key, whole

    // Parses the payload; with `cutLongTexts` also cuts its long texts (the worker's part).
    static ChatDecodedEvent decode(const QByteArray& payload, bool cutLongTexts);
};

} // namespace tavren
