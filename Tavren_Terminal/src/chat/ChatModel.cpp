#include "chat/ChatModel.h"

#include "boardsession/BoardJson.h"

#include <QCollator>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

bool isShortened(const QString& whole)
{
    return whole.size() > shownBodyLimit;
}

QString shownBody(const QString& whole)
{
    if (!isShortened(whole))
        return whole;
    qsizetype cut = shownBodyLimit;
    if (whole.at(cut - 1).isHighSurrogate())
        --cut;
    QString shown = whole.first(cut);
    shown.append(shortenedMark);
    return shown;
}

QString wholeBodyText(const ClientChatMessage& message)
{
    if (std::shared_ptr<const QString> whole = message.wholeBody.lock())
        return *whole;
    return message.body;
}

bool hasWholeBody(const ClientChatMessage& message)
{
    return !message.bodyShortened || !message.wholeBody.expired();
}

std::optional<qint64> chatEventMessageId(const QJsonObject& event)
{
    return json::integer(event, "messageId"_L1);
}

namespace {
std::optional<qsizetype> firstWithNumber(const QList<ClientChatMessage>& messages, qint64 number)
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages[i].dbMessageId == number)
            return i;
    return std::nullopt;
}
} // namespace

std::optional<qsizetype> applyEdit(QList<ClientChatMessage>& messages, const QJsonObject& event)
{
    const std::optional<qint64> number = chatEventMessageId(event);
    const std::optional<QString> body = json::text(event, "newBody"_L1);
    if (!number || !body)
        return std::nullopt;
    const std::optional<qsizetype> at = firstWithNumber(messages, *number);
    if (at) {
        messages[*at].body = *body;
        messages[*at].edited = true;
    }
    return at;
}

std::optional<qsizetype> applyReactions(QList<ClientChatMessage>& messages, const QJsonObject& event)
{
    const std::optional<qint64> number = chatEventMessageId(event);
    if (!number)
        return std::nullopt;
    const std::optional<qsizetype> at = firstWithNumber(messages, *number);
    if (at)
        messages[*at].reactions = parseReactions(event);
    return at;
}

QList<ChatUserPresence> parsePresence(const QList<QJsonObject>& items)
{
    QList<ChatUserPresence> people;
    for (const QJsonObject& item : items) {
        std::optional<QString> name = json::text(item, "name"_L1);
        if (!name)
            continue;
        people.append({ *name, json::flag(item, "away"_L1).value_or(false),
            json::flag(item, "bot"_L1).value_or(false) });
    }
    return people;
}

QList<ChatUserPresence> parseDirectory(const QList<QJsonObject>& items)
{
    QList<ChatUserPresence> people;
    for (const QJsonObject& item : items) {
        std::optional<QString> name = json::text(item, "name"_L1);
        if (!name)
            continue;
        people.append({ *name, false, json::flag(item, "bot"_L1).value_or(false) });
    }
    return people;
}

QList<ChatChannelInfo> parseChannels(
    const QList<QJsonObject>& items, const std::optional<QString>& roomOnView)
{
    QList<ChatChannelInfo> rooms;
    for (const QJsonObject& item : items) {
        std::optional<QString> name = json::text(item, "name"_L1);
        if (!name)
            continue;
        ChatChannelInfo room;
        room.name = *name;
        room.topic = json::text(item, "topic"_L1).value_or(QString());
        room.userCount = int(json::integer(item, "users"_L1).value_or(0));
        room.unread
            = roomOnView && *roomOnView == *name ? 0 : int(json::integer(item, "unread"_L1).value_or(0));
        rooms.append(room);
    }
    return rooms;
}

QList<ClientReaction> parseReactions(const QJsonObject& event)
{
    QList<ClientReaction> reactions;
    for (const QJsonObject& item : json::objects(json::array(event, "reactions"_L1).value_or(QJsonArray()))) {
        std::optional<QString> name = json::text(item, "name"_L1);
        std::optional<qint64> count = json::integer(item, "count"_L1);
        if (!name || !count || *count <= 0)
            continue;
        if (reactions.size() == maxReactionsPerMessage)
            break;
        reactions.append({ *name, int(std::min<qint64>(*count, std::numeric_limits<int>::max())),
            json::flag(item, "selfReacted"_L1).value_or(false) });
    }
    return reactions;
}

void sortPeople(QList<ChatUserPresence>& people)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(people.begin(), people.end(), [&](const ChatUserPresence& a, const ChatUserPresence& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

bool isPersonPresent(const QList<ChatUserPresence>& people, const QString& name)
{
    return std::any_of(
        people.begin(), people.end(), [&](const ChatUserPresence& p) { return p.name == name; });
}

bool removePerson(QList<ChatUserPresence>& people, const QString& name)
{
    return people.removeIf([&](const ChatUserPresence& p) { return p.name == name; }) > 0;
}

std::optional<qsizetype> roomPosition(const QList<ChatChannelInfo>& rooms, const QString& name)
{
    for (qsizetype i = 0; i < rooms.size(); ++i)
        if (rooms[i].name == name)
            return i;
    return std::nullopt;
}

bool isPreviewPresent(const QList<ClientLinkPreview>& previews, const QString& url)
{
    return std::any_of(
        previews.begin(), previews.end(), [&](const ClientLinkPreview& p) { return p.url == url; });
}

} // namespace tavren
