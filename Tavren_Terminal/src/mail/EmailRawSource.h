#pragma once

#include "mail/ClientEmailDetail.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavren {

// What a reader's raw view shows: the first case that applies.
struct EmailRawSource {
    enum class Kind {
        source, // the message's bytes as the board keeps them
        headers, // the headers the board sent, a blank line and the plain body
        loading, // "Loading source..."
        unavailable, // "Raw source not available"
    };
    Kind kind = Kind::unavailable;
    QString text;

    static constexpr const char* loadingText = "Loading source...";
    static constexpr const char* unavailableText = "Raw source not available";

    // `rawData` counts only when it is this message's (`rawDataId`): the session keeps the bytes of the
    // message last asked for, which may be another one.
    static EmailRawSource choose(const ClientEmailDetail& email, const std::optional<QByteArray>& rawData,
        const std::optional<qint64>& rawDataId, bool isLoading, const std::optional<qint64>& pendingId);

    // UTF-8 when the bytes are valid UTF-8, else ISO Latin-1.
    static QString decode(const QByteArray& bytes);

    // Whether the message offers a raw view at all.
    static bool hasRawView(const ClientEmailDetail& email);

    friend bool operator==(const EmailRawSource&, const EmailRawSource&) = default;
};

} // namespace tavren
