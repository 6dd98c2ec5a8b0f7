#pragma once

#include "favorites/ConnectionProtocol.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"
#include "status/LogoCache.h"

#include <QColor>
#include <QString>

#include <optional>

// What the home window's faces show, decided apart from the drawing: letters, badge and pill texts, the
// accessible names, the tints, and where a logo comes from.
namespace tavren::home {

inline const QColor gold = QColor::fromRgbF(0.83f, 0.66f, 0.24f);
inline const QColor goldLight = QColor::fromRgbF(0.95f, 0.82f, 0.48f);
inline const QColor goldDeep = QColor::fromRgbF(0.23f, 0.16f, 0.02f);
inline const QColor goldBadgeText = QColor::fromRgbF(0.1f, 0.08f, 0.02f);
inline const QColor boardTintFallback = QColor::fromRgbF(0.1f, 0.08f, 0.19f);
inline const QColor gameTintFallback = QColor::fromRgbF(0.11f, 0.11f, 0.11f);
inline const QColor onlinePillGreen = QColor::fromRgbF(0.62f, 0.89f, 0.71f);
inline const QColor offlinePillGrey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);

// The named system colours, fixed so that they read on light and dark pages alike.
inline const QColor teal = QColor(0x1C, 0x9C, 0xA8);
inline const QColor mint = QColor(0x14, 0xA8, 0x8E);
inline const QColor orange = QColor(0xE8, 0x7A, 0x12);
inline const QColor green = QColor(0x2F, 0xB3, 0x4F);
inline const QColor red = QColor(0xE5, 0x39, 0x35);
inline const QColor grey = QColor(0x8E, 0x8E, 0x93);

inline const QString connectTerminalName = QStringLiteral("Connect Terminal");
inline const QString mutedName = QStringLiteral("Notifications muted");

// The first character of the name that is a letter, upper-cased; "?" when there is none.
QString letterIconText(const QString& name);

// A count badge: the number, "99+" from 100; none below 1.
std::optional<QString> badgeText(qint64 count);
enum class BadgeFace { none, count, dot };
BadgeFace badgeFace(qint64 count, bool dot);

// An action tile's accessible name: "Mail" or "Mail, 3 new".
QString actionTileName(const QString& title, qint64 count);

// The online pill's text, or none when no pill is drawn.
struct PillText {
    QString text;
    bool offline = false;
    friend bool operator==(const PillText&, const PillText&) = default;
};
std::optional<PillText> onlinePill(const std::optional<boardstatus::Status>& status);

QString protocolTagText(ConnectionProtocol protocol);

QColor boardTint(const std::optional<boardstatus::Status>& status);
QColor gameTint(const boardstatus::Game& game);

// Where a logo is fetched from: the board record's HTTPS port, else the default port.
int logoPort(const std::optional<boardstatus::Board>& board);
// The version tag stored under the shape's name; none when missing or empty, so nothing is fetched.
std::optional<QString> logoVersion(const boardstatus::StringMap& logos, LogoCache::Shape shape);

// Whether the favourite is in the stored "mutedBoardIDs" text.
bool isMuted(const std::optional<QString>& mutedBoardIDs, const Favorite& favorite);

} // namespace tavren::home
