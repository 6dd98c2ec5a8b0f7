/*
 * Builds the list of people to write to and tells which of them are present. The source list is
 * chosen first, then narrowed by the search text.
 */
#include "chat/NewMessageCandidates.h"

namespace tavren {

namespace {

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Text of nothing but blanks leaves both ends equal and gives an empty result. Line breaks are
// kept, unlike with QString::trimmed().
QString trimmedOfBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrTab(text.at(first)))
        ++first;
    while (last > first && isBlankOrTab(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

QList<ChatUserPresence> newMessageCandidates(const QList<ChatUserPresence>& directory,
    const QList<ChatUserPresence>& chatUsers, const QString& username, const QString& search)
{
    QList<ChatUserPresence> candidates;
    if (!directory.isEmpty()) {
        candidates = directory;
    } else {
        for (const ChatUserPresence& person : chatUsers) {
            if (person.name.compare(username, Qt::CaseInsensitive) != 0)
                candidates.append(person);
        }
    }
    const QString query = trimmedOfBlanks(search);
    // A search of blanks alone therefore lists everyone.
    if (query.isEmpty())
        return candidates;
    QList<ChatUserPresence> matching;
    for (const ChatUserPresence& person : candidates) {
        if (person.name.contains(query, Qt::CaseInsensitive))
            matching.append(person);
    }
    return matching;
}

// Case counts here, unlike in the search: "Ann" gets no dot when just "ann" is present.
bool showsPresenceDot(const QList<ChatUserPresence>& chatUsers, const QString& name)
{
    for (const ChatUserPresence& person : chatUsers) {
        if (person.name == name)
            return true;
    }
    return false;
}

} // namespace tavren
