/*
 * Parses one packet into an event object and keeps it only when its "type" is text. On request it
 * then decodes the "threads" and "messages" arrays too, with all input coming from the arguments.
 */
#include "forums/ForumEventDecoder.h"

#include "boardsession/BoardJson.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumDecodedEvent ForumDecodedEvent::decode(const QByteArray& payload, const QDateTime& now, bool decodeLists)
{
    ForumDecodedEvent decoded;
    decoded.event = json::parseObject(payload);
    if (decoded.event && !json::text(*decoded.event, "type"_L1))
        decoded.event.reset();
    if (!decoded.event || !decodeLists)
        return decoded;
    // A member that is present gets a key even when none of its entries decodes, so an empty list
    // differs from an absent member.
    for (QLatin1StringView member : { "threads"_L1, "messages"_L1 })
        if (decoded.event->contains(member))
            decoded.messages.insert(member, decodeMessages(*decoded.event, member, now));
    return decoded;
}

QList<ForumMessage> ForumDecodedEvent::decodeMessages(
    const QJsonObject& event, QLatin1StringView member, const QDateTime& now)
{
    QList<ForumMessage> messages;
    for (const QJsonObject& entry : json::objects(json::array(event, member).value_or(QJsonArray())))
        if (std::optional<ForumMessage> message = ForumMessage::fromJson(entry, now))
            messages.append(std::move(*message));
    return messages;
}

} // namespace tavren
