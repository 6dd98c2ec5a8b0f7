#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

// The autosave names of windows and the settings keys their frames live under.  Names carry the favourite's
// id, not the session's, so that every window of one kind for one board shares one stored frame.
namespace WindowFrameNames {

inline constexpr const char* favorites = "favorites";

// "WindowFrame-" + name.
QString storageKey(const QString& name);
// Upper case, no braces.
QString uuidText(const QUuid& id);

// "club-" for a club-only or game terminal, else "terminal-"; then the favourite's id, or the session's id
// for a local shell without a favourite.
QString terminal(const std::optional<QUuid>& favoriteID, const QUuid& sessionID, bool isClubOrGame);
QString chat(const QUuid& favoriteID);
QString mail(const QUuid& favoriteID);
QString forums(const QUuid& favoriteID);

bool isClub(const QString& name);

} // namespace WindowFrameNames

} // namespace tavren
