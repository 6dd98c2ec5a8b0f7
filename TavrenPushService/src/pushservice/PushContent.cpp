/*
 * Holds a notification's content as one JSON object and edits it in place, so keys without an
 * accessor survive from request to output. Parsing strips the outer "content" wrapper and encoding
 * puts it back. Text getters answer an empty string for an absent or wrongly typed key, while
 * sound and badge answer nothing. The free functions filter text for display and read integers
 * strictly.
 */
#include "pushservice/PushContent.h"

#include <QJsonDocument>

namespace tavren {

namespace {

const QLatin1String contentKey("content");
const QLatin1String titleKey("title");
const QLatin1String bodyKey("body");
const QLatin1String threadKey("threadIdentifier");
const QLatin1String soundKey("sound");
const QLatin1String badgeKey("badge");
const QLatin1String userInfoKey("userInfo");
const QLatin1String defaultSound("default");

} // namespace

namespace {

// The first range holds the embeddings, the overrides and their pop character, the second the
// isolates and theirs. Marks such as U+200F lie outside both and stay, since right-to-left text
// uses them.
bool isDirectionalFormatting(char16_t unit)
{
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

} // namespace

QString notificationText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // Working by UTF-16 unit is enough: the characters to remove each take one unit, and
    // surrogates are not in the control category, so pairs pass through whole.
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        // Tested before the category, because these three are control characters themselves and
        // would be dropped, joining the words around them. "\r\n" becomes two spaces.
        if (code == u'\n' || code == u'\r' || code == u'\t')
            shown += u' ';
        else if (unit.category() != QChar::Other_Control && !isDirectionalFormatting(code))
            shown += unit;
    }
    return shown;
}

std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its default for a fraction or a number beyond 64 bits: two defaults tell that
    // apart from a stored value.
    const qint64 first = value.toInteger(0);
    // 41.5 answers 0 and then 1, so it is refused; a stored 1 answers 1 both times and is kept.
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

PushContent::PushContent(QJsonObject content)
    : content_(std::move(content))
{
}

std::optional<PushContent> PushContent::parseRequest(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // "[]" parses without an error, so the object check is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue content = document.object().value(contentKey);
    if (!content.isObject())
        return std::nullopt;
    return PushContent(content.toObject());
}

QByteArray PushContent::encodedRequest() const
{
    return QJsonDocument(QJsonObject { { contentKey, content_ } }).toJson(QJsonDocument::Compact);
}

QString PushContent::title() const
{
    return content_.value(titleKey).toString();
}

QString PushContent::body() const
{
    return content_.value(bodyKey).toString();
}

QString PushContent::threadIdentifier() const
{
    return content_.value(threadKey).toString();
}

QJsonObject PushContent::userInfo() const
{
    return content_.value(userInfoKey).toObject();
}

std::optional<NotificationSound> PushContent::sound() const
{
    const QJsonValue sound = content_.value(soundKey);
    // Null, an absent key and a value of another type all end here and read as silence.
    if (!sound.isString())
        return std::nullopt;
    if (sound.toString() == defaultSound)
        return NotificationSound { true, QString() };
    return NotificationSound { false, sound.toString() };
}

std::optional<qint64> PushContent::badge() const
{
    return jsonInteger(content_.value(badgeKey));
}

void PushContent::setTitle(const QString& title)
{
    content_.insert(titleKey, title);
}

void PushContent::setBody(const QString& body)
{
    content_.insert(bodyKey, body);
}

void PushContent::setThreadIdentifier(const QString& thread)
{
    content_.insert(threadKey, thread);
}

void PushContent::setUserInfo(const QJsonObject& userInfo)
{
    content_.insert(userInfoKey, userInfo);
}

void PushContent::setSound(const std::optional<NotificationSound>& sound)
{
    // Null is written rather than the key left alone, so silence replaces the sound the
    // placeholder came with.
    if (!sound)
        content_.insert(soundKey, QJsonValue::Null);
    else
        content_.insert(soundKey, sound->isSystemDefault ? QString(defaultSound) : sound->name);
}

void PushContent::setBadge(qint64 badge)
{
    content_.insert(badgeKey, badge);
}

} // namespace tavren
