/*
 * Works on the recipient field's text as a comma-separated list in which the last entry is the one
 * being typed. lastToken isolates that entry, suggestions looks it up, and accept writes the
 * chosen name back in its place. All functions are static and keep no state.
 */
#include "mail/AddressCompletion.h"

#include "mail/ComposeText.h"
#include "mail/ContactsHelper.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

AddressCompletion::ContactMatcher AddressCompletion::matcherOf(const ContactsHelper& contacts)
{
    // The matcher holds a reference, so the contacts object must outlive it.
    return [&contacts](const QString& query, int limit) { return contacts.matches(query, limit); };
}

QString AddressCompletion::lastToken(const QString& text)
{
    const qsizetype comma = text.lastIndexOf(u',');
    return ComposeText::trimBlanks(comma < 0 ? text : text.sliced(comma + 1));
}

QStringList AddressCompletion::suggestions(
    const QString& text, const QStringList& boardUsers, const ContactMatcher& contacts)
{
    const QString query = lastToken(text).toLower();
    if (query.isEmpty())
        return {};
    QStringList candidates;
    for (const QString& user : boardUsers) {
        if (user.startsWith(query, Qt::CaseInsensitive)) {
            candidates.append(user);
            if (candidates.size() == maxSuggestions)
                break;
        }
    }
    // Board users come first and contacts fill what is left: two users leave room for 3, and five
    // skip the lookup.
    const int room = maxSuggestions - int(candidates.size());
    if (room > 0 && contacts)
        candidates += contacts(query, room);
    if (candidates.size() == 1 && candidates.front().compare(query, Qt::CaseInsensitive) == 0)
        return {};
    // Guards against a matcher that returns more than its limit.
    if (candidates.size() > maxSuggestions)
        candidates.resize(maxSuggestions);
    return candidates;
}

QString AddressCompletion::accept(const QString& text, const QString& suggestion)
{
    QStringList entries;
    // Splitting keeps empty pieces, so "ann," still has a last entry to replace: accepting "bob"
    // gives "ann, bob, ".
    for (const QString& piece : text.split(u','))
        entries.append(ComposeText::trimBlanks(piece));
    if (entries.isEmpty())
        entries.append(suggestion);
    else
        entries.back() = suggestion;
    // Ready for the next name.
    return entries.join(", "_L1) + ", "_L1;
}

QString AddressCompletion::linesToEntries(const QString& text)
{
    if (!text.contains(u'\n'))
        return text;
    QString out = text;
    return out.replace(u'\n', ", "_L1);
}

QSize AddressCompletion::panelSize(int fieldWidth, int count)
{
    // A field 200 wide with 3 rows gives 250 by 80.
    return { std::max(fieldWidth, narrowestPanel), rowHeight * count + panelPadding };
}

int AddressCompletion::fieldHeight(int textHeight)
{
    return std::max(lowestField, textHeight + fieldPadding);
}

} // namespace tavren
