#pragma once

#include <QString>

#include <optional>

namespace tavren {

// A room or a person that a share can go to.  `id` is "#" + name for a room and "@" + name for a person,
// the form in which the last destination is remembered.
struct ShareDestination {
    enum class Kind { room, person };

    Kind kind = Kind::room;
    QString name; // as the board spells it, without a prefix
    std::optional<QString> detail; // a room's topic

    QString id() const { return (kind == Kind::room ? u'#' : u'@') + name; }
    // Whether two names (or ids) are the same text under canonical equivalence.
    static bool sameName(const QString& a, const QString& b);

    friend bool operator==(const ShareDestination&, const ShareDestination&) = default;
};

} // namespace tavren
