#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

// The game cards of the home window, built from the games a board reports.  "kestrune" (played in turns)
// and "club" (the card club) are ids with cards of their own; every other id is a plain door game.  Nothing
// here starts anything: the buttons call the window's board actions.
class GameCatalog {
public:
    using Run = std::function<void(const Favorite&, const BoardActions&)>;

    struct Action {
        QString title;
        Run action;
    };

    struct Entry {
        boardstatus::Game game;
        QString headline;
        QString detail;
        std::optional<QString> badge;
        bool yourMove = false;
        bool lively = false;
        // None stands for the palette's highlight, which only a view can know.
        std::optional<QColor> accent;
        QList<Action> buttons;
        Run play;

        const QString& id() const { return game.id; }
    };

    static inline const QColor clubGreen = QColor::fromRgbF(0.18f, 0.62f, 0.36f);

    // One entry per reported game in the board's order, then the catalogue's own club when the board says
    // its club is open and lists no "club" game.
    static QList<Entry> entries(const boardstatus::Status& status);
    // Deadlines are measured from `now`.
    static QList<Entry> entries(const boardstatus::Status& status, boardstatus::Date now);
    static Entry entry(const boardstatus::Game& game, boardstatus::Date now);

    // Whether two entries show the same: the closures follow from the game, so they are not compared.
    static bool showSame(const Entry& a, const Entry& b);

    // The club a board opened without listing it.
    static boardstatus::Game addedClub(qint64 playing);
};

} // namespace tavren
