#pragma once

#include "status/BoardStatus.h"

#include <QString>

#include <optional>

// What a board's home page shows from its record, decided apart from the drawing.
namespace tavren::home {

struct OnlineLine {
    QString text;
    bool green = false; // somebody is on
    friend bool operator==(const OnlineLine&, const OnlineLine&) = default;
};

struct BoardPageFace {
    std::optional<OnlineLine> online; // none without a record
    QString mailTitle;
    QString chatTitle;
    QString forumsTitle;
    bool showsGames = false; // a record whose catalogue has at least one entry
    friend bool operator==(const BoardPageFace&, const BoardPageFace&) = default;
};

BoardPageFace boardPageFace(const std::optional<boardstatus::Status>& status);

// "Mail · 3" from one unread mail on; "Mail" otherwise.
QString countedTitle(const QString& title, const std::optional<boardstatus::Status>& status, qint64 count);
// "Chat · " and the first person in chat, else "Chat · new" while the chat has news, else "Chat".
QString chatTileTitle(const std::optional<boardstatus::Status>& status);

} // namespace tavren::home
