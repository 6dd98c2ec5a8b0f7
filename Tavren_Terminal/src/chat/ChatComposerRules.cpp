/*
 * Decides what the composer does with its text, without touching a widget or keeping state.
 * canSend() and submit() apply the same test, a connection and text left after trimming, so an
 * enabled button and Return agree. mentionSuggestions() and insertMention() both work from the
 * last "@" of the input.
 */
#include "chat/ChatComposerRules.h"

#include "platform/BlankTrim.h"

#include <algorithm>
#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString ChatComposerRules::trimmed(const QString& text)
{
    return trimSpacesAndTabs(text);
}

bool ChatComposerRules::canSend(const QString& input, bool isChatConnected)
{
    return isChatConnected && !trimmed(input).isEmpty();
}

ChatComposerRules::Submission ChatComposerRules::submit(
    const QString& input, const std::optional<ClientChatMessage>& editing, bool isChatConnected)
{
    const QString text = trimmed(input);
    if (text.isEmpty() || !isChatConnected)
        return {};
    Submission submission;
    submission.clearsInput = true;
    if (!editing) {
        submission.message = text;
        return submission;
    }
    // An unchanged text, or a message without a number, ends the edit with nothing sent. Otherwise
    // number 42 and the text "hi" give "/edit 42 hi".
    if (editing->dbMessageId && text != wholeBodyText(*editing))
        submission.message = u"/edit "_s + QString::number(*editing->dbMessageId) + u' ' + text;
    return submission;
}

QStringList ChatComposerRules::mentionSuggestions(
    const QString& input, const QList<ChatUserPresence>& people, const QString& username)
{
    const qsizetype at = input.lastIndexOf(u'@');
    if (at < 0)
        return {};
    // A space or line break after the "@" ends the mention. Nothing after it gives an empty query,
    // which matches everyone.
    const QString after = input.sliced(at + 1);
    if (after.contains(u' ') || after.contains(u'\n'))
        return {};
    const QString query = after.toLower();
    QStringList names;
    for (const ChatUserPresence& person : people) {
        if (person.name.compare(username, Qt::CaseInsensitive) == 0)
            continue;
        if (!person.name.toLower().startsWith(query))
            continue;
        names.append(person.name);
        if (names.size() == mostSuggestions)
            break;
    }
    return names;
}

QString ChatComposerRules::insertMention(const QString& input, const QString& name)
{
    const qsizetype at = input.lastIndexOf(u'@');
    if (at < 0)
        return input;
    // "hey @bo" with the name bob becomes "hey @bob "; the closing space also stops further
    // suggestions.
    return input.first(at) + u'@' + name + u' ';
}

int ChatComposerRules::editorHeight(double wantedHeight, double fontSize)
{
    // Rounded up so that a fractional height doesn't clip the text: size 13 gives at least 34.
    return int(std::ceil(std::max(wantedHeight, fontSize + 21)));
}

double ChatComposerRules::bannerTextSize(double fontSize)
{
    return std::max(fontSize - 2, 9.0);
}

} // namespace tavren
