#pragma once

#include <QString>
#include <QStringList>

namespace tavren {

// The reaction names the menus offer, in their order; the names, not the emoji, travel to the board.
const QStringList& chatReactionNames();
// The names the hover toolbar offers with one click.
const QStringList& chatQuickReactionNames();
// The emoji shown for a reaction name (compared exactly); any other name comes back unchanged.
QString chatReactionEmoji(const QString& name);

} // namespace tavren
