/*
 * Builds a board's game cards from its status record. entries copies the reported games, appends a
 * club if one is open but unlisted, and hands each game to entry, which picks a builder by id. The
 * builders fill in texts, flags and closures. A closure receives the favourite and the board
 * actions only when it is run, so a card can be built without knowing its board.
 */
#include "home/GameCatalog.h"

#include "home/HomeFaces.h"
#include "home/StatusText.h"

#include <QDateTime>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

GameCatalog::Run launch(const QString& text)
{
    // The text is captured by value because the closure outlives this call. If the window leaves
    // the action unset, running the closure does nothing.
    return [text](const Favorite& favorite, const BoardActions& actions) {
        if (actions.game)
            actions.game(favorite, text);
    };
}

GameCatalog::Run club()
{
    return [](const Favorite& favorite, const BoardActions& actions) {
        if (actions.club)
            actions.club(favorite);
    };
}

// The singular is passed whole, but the plural is only a suffix with its own leading space: 1
// gives "1 game", 3 gives "3 games". Zero takes the plural.
QString counted(qint64 count, const QString& one, const QString& many)
{
    return count == 1 ? one : QString::number(count) + many;
}

GameCatalog::Entry kestrune(const boardstatus::Game& game, boardstatus::Date now)
{
    const QString id = game.id.toUpper();
    const qsizetype moves = game.yourMove.size();
    GameCatalog::Entry entry;
    entry.game = game;
    QStringList detail;
    // Only the first listed move supplies a deadline and a game number; further moves merely raise
    // the count in the headline.
    if (moves > 0) {
        if (const std::optional<QString> left = home::deadlineText(game.yourMove.first().deadline, now))
            detail.append(*left);
    }
    if (game.openSeats >= 1)
        detail.append(counted(game.openSeats, u"1 open game"_s, u" open games"_s));
    entry.detail = detail.join(home::separator);
    // Waiting moves take precedence over the number of games being played, which reaches the
    // headline only when no move is due.
    if (moves == 0) {
        entry.headline = game.playing < 1 ? u"Conquer the ancient world"_s
                                          : u"Playing "_s + counted(game.playing, u"1 game"_s, u" games"_s);
    } else if (moves == 1) {
        entry.headline = u"Your move · #"_s + QString::number(game.yourMove.first().game);
    } else {
        entry.headline = u"Your move · "_s + QString::number(moves) + u" games"_s;
    }
    entry.badge = moves > 0 ? std::optional<QString>(u"Your move"_s) : std::nullopt;
    entry.yourMove = moves > 0;
    entry.lively = game.playing > 0;
    entry.accent = home::gold;
    // With game 7 waiting this is "KESTRUNE/7", otherwise the bare "KESTRUNE". The first button
    // and the card's own play action share it, so both lead to the same place.
    const QString first = moves > 0 ? id + u'/' + QString::number(game.yourMove.first().game) : id;
    entry.buttons.append(
        { moves > 0 ? u"Play game #"_s + QString::number(game.yourMove.first().game) : u"Play"_s,
            launch(first) });
    entry.buttons.append({ u"New"_s, launch(id + u"/NEW"_s) });
    if (game.openSeats >= 1)
        entry.buttons.append({ u"Join · "_s + QString::number(game.openSeats), launch(id) });
    entry.play = launch(first);
    return entry;
}

GameCatalog::Entry cardClub(const boardstatus::Game& game)
{
    GameCatalog::Entry entry;
    entry.game = game;
    const QString playing = QString::number(game.playing) + u" playing"_s;
    entry.headline = game.playing < 1 ? u"Tables open"_s : playing;
    entry.detail = u"Hearts and Spades"_s;
    // From one player on, the badge repeats the headline, for instance "4 playing"; with none
    // there is no badge and the headline says that tables are open.
    entry.badge = game.playing >= 1 ? std::optional<QString>(playing) : std::nullopt;
    entry.lively = game.playing > 0;
    entry.accent = GameCatalog::clubGreen;
    entry.buttons.append({ u"Take a seat"_s, club() });
    entry.play = club();
    return entry;
}

// The card for every id without a builder of its own. Detail, badge and accent stay unset, so the
// view falls back to the palette's highlight, and a waiting move sets only the flag.
GameCatalog::Entry generic(const boardstatus::Game& game)
{
    GameCatalog::Entry entry;
    entry.game = game;
    entry.headline = game.playing < 1 ? game.name : QString::number(game.playing) + u" playing"_s;
    entry.yourMove = !game.yourMove.isEmpty();
    entry.lively = game.playing > 0;
    entry.buttons.append({ u"Play"_s, launch(game.id.toUpper()) });
    entry.play = launch(game.id.toUpper());
    return entry;
}

} // namespace

bool GameCatalog::showSame(const Entry& a, const Entry& b)
{
    if (a.game != b.game || a.headline != b.headline || a.detail != b.detail || a.badge != b.badge
        || a.yourMove != b.yourMove || a.lively != b.lively || a.accent != b.accent
        || a.buttons.size() != b.buttons.size())
        return false;
    // The sizes were found equal above, so one index is valid in both lists.
    for (qsizetype i = 0; i < a.buttons.size(); ++i) {
        if (a.buttons[i].title != b.buttons[i].title)
            return false;
    }
    return true;
}

QList<GameCatalog::Entry> GameCatalog::entries(const boardstatus::Status& status)
{
    // Reads the clock once, so all cards of one call measure their deadlines from the same moment.
    return entries(status, boardstatus::fromDateTime(QDateTime::currentDateTimeUtc()));
}

QList<GameCatalog::Entry> GameCatalog::entries(const boardstatus::Status& status, boardstatus::Date now)
{
    QList<boardstatus::Game> games = status.games;
    const bool listsClub = std::any_of(
        games.begin(), games.end(), [](const boardstatus::Game& game) { return game.id == "club"_L1; });
    // A club the board lists itself is kept as reported, and the check stops a second club card
    // from being added beside it.
    if (status.clubOpen && !listsClub)
        games.append(addedClub(status.clubPlaying));
    QList<Entry> result;
    result.reserve(games.size());
    for (const boardstatus::Game& game : games)
        result.append(entry(game, now));
    return result;
}

GameCatalog::Entry GameCatalog::entry(const boardstatus::Game& game, boardstatus::Date now)
{
    if (game.id == "kestrune"_L1)
        return kestrune(game, now);
    if (game.id == "club"_L1)
        return cardClub(game);
    return generic(game);
}

boardstatus::Game GameCatalog::addedClub(qint64 playing)
{
    // The id has to stay "club": entry uses it to choose cardClub, and entries uses it to
    // recognise a listed club.
    return boardstatus::Game { .id = u"club"_s,
        .name = u"The Pellary Club"_s,
        .blurb = u"Hearts and Spades with other callers."_s,
        .tint = u"#0E3A24"_s,
        .logos = {},
        .yourMove = {},
        .openSeats = 0,
        .playing = playing };
}

} // namespace tavren
