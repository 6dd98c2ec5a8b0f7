/*
 * Parses a packet and, on request, shortens its long strings at whatever depth they lie. decode()
 * first sets the whole top-level bodies aside, then rebuilds the object through three helpers that
 * call each other for nested arrays and objects, and last puts the shown form of those bodies in.
 */
#include "chat/ChatDecodedEvent.h"

#include "boardsession/BoardJson.h"
#include "chat/ChatModel.h"

#include <QJsonArray>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Declared ahead because arrays and objects call it for their items, and it calls them in turn.
QJsonValue withLongTextsCut(const QJsonValue& value);

QJsonArray arrayWithLongTextsCut(const QJsonArray& array)
{
    QJsonArray out;
    for (const QJsonValue& item : array)
        out.append(withLongTextsCut(item));
    return out;
}

QJsonObject objectWithLongTextsCut(const QJsonObject& object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), withLongTextsCut(it.value()));
    return out;
}

QJsonValue withLongTextsCut(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.size() > ChatDecodedEvent::longTextLimit ? QJsonValue(shownBody(text)) : value;
    }
    if (value.isArray())
        return arrayWithLongTextsCut(value.toArray());
    if (value.isObject())
        return objectWithLongTextsCut(value.toObject());
    return value;
}

} // namespace

ChatDecodedEvent ChatDecodedEvent::decode(const QByteArray& payload, bool cutLongTexts)
{
    ChatDecodedEvent decoded;
    decoded.event = json::parseObject(payload);
    if (!decoded.event || !cutLongTexts)
        return decoded;
    // This has to come before the cut below, which replaces the event and with it the whole texts.
    for (const QLatin1StringView key : { "body"_L1, "newBody"_L1 }) {
        std::optional<QString> whole = json::text(*decoded.event, key);
        if (whole && isShortened(*whole))
            decoded.wholeTexts.insert(key, std::move(*whole));
    }
    decoded.event = objectWithLongTextsCut(*decoded.event);
    // The walk above leaves strings of up to 64 * 1024 characters alone, so a shortened body below
    // that limit gets its shown form here, made from the whole text.
    for (auto it = decoded.wholeTexts.cbegin(); it != decoded.wholeTexts.cend(); ++it)
        decoded.event->insert(it.key(), shownBody(it.value()));
    return decoded;
}

} // namespace tavren
