#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

// What the application shell needs to know of a favourite: the list it shows and the board a link names.
struct FavoriteSummary {
    QUuid id;
    QString name;
    QString host;
    bool isTavren = false;
};

// The favourite a link's host (lower-case) refers to: among those whose host matches in any letter case, the
// first marked as a Tavren board, else the first.
std::optional<FavoriteSummary> favoriteForHost(const QList<FavoriteSummary>& favorites, const QString& host);

} // namespace tavren
