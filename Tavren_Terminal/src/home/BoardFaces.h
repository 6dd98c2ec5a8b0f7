#pragma once

#include "favorites/Favorite.h"
#include "home/StatusText.h"
#include "status/BoardStatus.h"

#include <QList>
#include <QString>

#include <optional>

// What a board card, a compact row and a plain row show, decided apart from the drawing so that the views
// only place it.
namespace tavren::home {

// One tile of a card's tile row.
struct TileFace {
    QString title;
    QString symbol;
    bool prominent = false;
    qint64 count = 0;
    bool dot = false;
    friend bool operator==(const TileFace&, const TileFace&) = default;
};

enum class TileKind { terminal, mail, chat, forums };

struct CardFace {
    QString homeName; // the banner's accessible name
    bool titleRow = false; // a wide logo stands in the banner, so the name goes below it
    QString host;
    bool keyMark = false;
    std::optional<QString> summary;
    QList<TileFace> tiles; // in TileKind order
    bool gamesTile = false;
    friend bool operator==(const CardFace&, const CardFace&) = default;
};

enum class OnlineMark { none, offline, count };

struct CompactRowFace {
    OnlineMark online = OnlineMark::none;
    qint64 onlineCount = 0;
    QList<StatusChip> chips; // at most three
    QString secondLine; // when there are no chips
    friend bool operator==(const CompactRowFace&, const CompactRowFace&) = default;
};

struct PlainRowFace {
    QString address;
    bool keyMark = false;
    friend bool operator==(const PlainRowFace&, const PlainRowFace&) = default;
};

inline constexpr qsizetype maxCompactChips = 3;

CardFace cardFace(
    const Favorite& favorite, const std::optional<boardstatus::Status>& status, bool hasCredentials);
CompactRowFace compactRowFace(const Favorite& favorite, const std::optional<boardstatus::Status>& status);
PlainRowFace plainRowFace(const Favorite& favorite, bool hasCredentials);

// The accessible name of the part of a card or row that opens the board's home.
QString boardHomeName(const Favorite& favorite);

} // namespace tavren::home
