/*
 * Turns the board's JSON objects into forum, conference and message values, and works out the
 * previews and summaries of the thread list. Each fromJson first demands its text keys, then fills
 * the other fields, falling back to defaults or to none; a conference reads its forums through
 * ForumNode. A message without a preview gets one from its body: the body reader strips sequences,
 * previewLinesOf picks lines and firstGraphemes cuts them to length. summaryAfterDelete rebuilds a
 * thread's preview the same way. No state is kept between calls.
 */
#include "forums/ForumModel.h"

#include "boardsession/BoardJson.h"
#include "forums/ForumBodyReader.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int previewLines = 3;
constexpr int previewCharacters = 240;

// A CR LF pair counts as two breaks; the empty line between them is dropped by previewLinesOf.
bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The lines of a preview in order, each trimmed, blank and quoted ones left out; at most `previewLines`.
QStringList previewLinesOf(const std::u32string& text)
{
    QStringList lines;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the end closes the final line like a
    // break would. The text "> hi", blank, "yes" gives just "yes", and the scan stops once enough
    // lines are found, however long the body is.
    for (std::size_t at = 0; at <= text.size() && lines.size() < previewLines; ++at) {
        if (at < text.size() && !isLineBreak(text[at]))
            continue;
        const QString line = QString::fromUcs4(text.data() + start, qsizetype(at - start)).trimmed();
        start = at + 1;
        if (!line.isEmpty() && !line.startsWith(u'>'))
            lines.append(line);
    }
    return lines;
}

// Cuts at a grapheme boundary, so a base letter keeps its combining marks and a surrogate pair
// stays whole. A text with fewer than `count` graphemes runs out of boundaries and comes back
// unchanged.
QString firstGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

// None when the inner object is absent or lacks a text under `key`; callers need not tell the two
// apart.
std::optional<QString> nestedText(const QJsonObject& object, QLatin1StringView member, QLatin1StringView key)
{
    if (std::optional<QJsonObject> inner = json::object(object, member))
        return json::text(*inner, key);
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> parseForumDate(const QJsonValue& value)
{
    // An absent member arrives here as an undefined value and gives none as well.
    if (!value.isString())
        return std::nullopt;
    return json::internetDateTime(value.toString(), false);
}

std::optional<QString> stripANSIEscapes(const std::optional<QString>& body)
{
    if (!body)
        return std::nullopt;
    // The reader gets a view into these bytes, so they need a name that lives through the call.
    const QByteArray utf8 = body->toUtf8();
    const ForumBody read
        = ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // Lines are chosen before the cut, so skipped quotes and blank lines use up none of the
    // character allowance.
    const QString preview = firstGraphemes(previewLinesOf(read.text).join(u'\n'), previewCharacters);
    if (preview.isEmpty())
        return std::nullopt;
    return preview;
}

qint64 forumIdNumber(const QString& id)
{
    QStringView digits(id);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        // The division truncates toward zero, which makes the bound exact for each digit. At
        // -922337203685477580 a further 8 passes and gives the minimum, while a 9 has the bound
        // -922337203685477579 and is refused before the multiplication can overflow.
        const int digit = c.unicode() - u'0';
        // Built on the negative side, which holds one value more.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart: "-9223372036854775808" is returned above, but the
    // same digits without the minus give 0.
    return value == std::numeric_limits<qint64>::min() ? 0 : -value;
}

std::optional<ForumNode> ForumNode::fromJson(const QJsonObject& object)
{
    std::optional<QString> id = json::text(object, "id"_L1);
    std::optional<QString> name = json::text(object, "name"_L1);
    if (!id || !name)
        return std::nullopt;
    ForumNode forum;
    forum.id = *id;
    forum.name = *name;
    forum.description = json::text(object, "description"_L1).value_or(QString());
    forum.totalMessages = json::integer(object, "totalMessages"_L1).value_or(0);
    forum.unread = json::integer(object, "unread"_L1).value_or(0);
    const std::optional<bool> canPost = json::flag(object, "canPost"_L1);
    forum.canPost = canPost.value_or(false);
    // An explicit "readOnly" wins; without it the opposite of "canPost" is taken, and with neither
    // the forum is read-only. "canPost": true alone therefore gives a writable forum.
    forum.readOnly = json::flag(object, "readOnly"_L1).value_or(canPost ? !*canPost : true);
    forum.lastPostAt = parseForumDate(object.value("lastPostAt"_L1));
    return forum;
}

std::optional<ForumConferenceNode> ForumConferenceNode::fromJson(const QJsonObject& object)
{
    std::optional<QString> id = json::text(object, "id"_L1);
    std::optional<QString> name = json::text(object, "name"_L1);
    if (!id || !name)
        return std::nullopt;
    ForumConferenceNode conference;
    conference.id = *id;
    conference.name = *name;
    conference.description = json::text(object, "description"_L1).value_or(QString());
    for (const QJsonObject& entry : json::objects(json::array(object, "forums"_L1).value_or(QJsonArray())))
        if (std::optional<ForumNode> forum = ForumNode::fromJson(entry))
            conference.forums.append(std::move(*forum));
    return conference;
}

std::optional<ForumMessage> ForumMessage::fromJson(const QJsonObject& object, const QDateTime& now)
{
    std::optional<QString> id = json::text(object, "id"_L1);
    std::optional<QString> forumId = json::text(object, "forumId"_L1);
    std::optional<QString> subject = json::text(object, "subject"_L1);
    if (!id || !forumId || !subject)
        return std::nullopt;
    ForumMessage message;
    message.id = *id;
    message.forumId = *forumId;
    message.parentId = json::text(object, "parentId"_L1);
    message.subject = *subject;
    message.body = json::text(object, "body"_L1);
    message.authorName = nestedText(object, "author"_L1, "name"_L1).value_or(u"unknown"_s);
    message.authorOrigin = nestedText(object, "author"_L1, "origin"_L1);
    message.to = json::text(object, "to"_L1).value_or(u"All"_s);
    message.date = parseForumDate(object.value("date"_L1)).value_or(now);
    message.isOwn = json::flag(object, "isOwn"_L1).value_or(false);
    // Stays none when the board sends no count, so that an unknown count is not mistaken for zero
    // replies.
    message.replyCount = json::integer(object, "replyCount"_L1);
    message.lastReplyAt = parseForumDate(object.value("lastReplyAt"_L1));
    message.lastAuthorName = nestedText(object, "lastAuthor"_L1, "name"_L1);
    message.preview = json::text(object, "preview"_L1);
    // The board's own preview wins, even an empty one. The fallback needs `message.body`, so it
    // must come after that is set.
    if (!message.preview)
        message.preview = stripANSIEscapes(message.body);
    message.unread = json::integer(object, "unread"_L1).value_or(0);
    message.isBlocked = json::flag(object, "blocked"_L1).value_or(false);
    message.isUnread = json::flag(object, "isUnread"_L1).value_or(false);
    return message;
}

ForumMessage summaryAfterDelete(ForumMessage thread, const QList<ForumMessage>& remaining)
{
    // An unknown count stays unknown, and a count already at 0 does not go negative.
    if (thread.replyCount)
        thread.replyCount = std::max<qint64>(0, *thread.replyCount - 1);
    const ForumMessage* newest = nullptr;
    const ForumMessage* root = nullptr;
    // The root may be among the remaining messages; it is recognised by sharing the thread's id
    // and kept out of the search for the newest reply.
    for (const ForumMessage& message : remaining) {
        if (message.id == thread.id) {
            root = &message;
            continue;
        }
        // The later of two replies of the same time is the one the board listed later.
        if (!newest || message.date >= newest->date)
            newest = &message;
    }
    if (newest) {
        thread.lastReplyAt = newest->date;
        thread.lastAuthorName = newest->authorName;
        // Made from the reply's body, not its own `preview`; it becomes none when that body is
        // absent or leaves nothing to show.
        thread.preview = stripANSIEscapes(newest->body);
        return thread;
    }
    // With no reply left, the old reply's date and author must not linger. The root from the open
    // thread supplies the body, and the list entry's own body serves when the root is not in
    // `remaining`.
    thread.lastReplyAt.reset();
    thread.lastAuthorName.reset();
    thread.preview = stripANSIEscapes(root ? root->body : thread.body);
    return thread;
}

} // namespace tavren
