#pragma once

#include <QJsonObject>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace tavren {

// What a session window presents: the id of the session it shows.  The four kinds differ only in type, so
// that a chat id can never open a mail window.  Coded as {"sessionID": "<UUID>"}.
template <typename Kind> struct SessionWindowID {
    QUuid sessionID;

    friend bool operator==(const SessionWindowID& left, const SessionWindowID& right)
    {
        return left.sessionID == right.sessionID;
    }
    friend size_t qHash(const SessionWindowID& id, size_t seed = 0) { return ::qHash(id.sessionID, seed); }

    QJsonObject toJson() const
    {
        return { { QStringLiteral("sessionID"), sessionID.toString(QUuid::WithoutBraces).toUpper() } };
    }

    // Absent when the key is missing or does not hold a UUID.
    static std::optional<SessionWindowID> fromJson(const QJsonObject& object)
    {
        const QJsonValue value = object.value(QStringLiteral("sessionID"));
        if (!value.isString())
            return std::nullopt;
        const QString text = value.toString();
        const QUuid id = QUuid::fromString(text);
        // QUuid also takes braced forms; the coded form is the bare 36-character text.
        if (id.isNull() || text.size() != 36)
            return std::nullopt;
        return SessionWindowID { id };
    }
};

struct TerminalWindowKind;
struct ChatWindowKind;
struct MailWindowKind;
struct ForumsWindowKind;

using TerminalWindowID = SessionWindowID<TerminalWindowKind>;
using ChatWindowID = SessionWindowID<ChatWindowKind>;
using MailWindowID = SessionWindowID<MailWindowKind>;
using ForumsWindowID = SessionWindowID<ForumsWindowKind>;

} // namespace tavren
