#include "mail/AdvancedSearchQuery.h"

#include <QStringList>

namespace tavren::AdvancedSearch {

using namespace Qt::Literals::StringLiterals;

namespace {

// A value with a blank (U+0020 only: tabs do not count) goes in double quotes; nothing inside is escaped,
// as the board reads it.
QString searchOperatorValue(const QString& value)
{
    return value.contains(u' ') ? u'"' + value + u'"' : value;
}

std::optional<QDateTime> searchBound(bool on, const std::optional<QDateTime>& chosen, const QDateTime& shown)
{
    if (!on)
        return std::nullopt;
    return chosen ? chosen : std::optional<QDateTime>(shown);
}

} // namespace

QString buildQuery(const AdvancedSearchForm& form, const QDateTime& shownDate)
{
    QStringList parts;
    if (const QString keywords = form.keywords.trimmed(); !keywords.isEmpty())
        parts.append(keywords); // never quoted, also with several words
    const std::pair<const QString*, QString> fields[]
        = { { &form.from, u"from:"_s }, { &form.to, u"to:"_s }, { &form.subject, u"subject:"_s } };
    for (const auto& [value, prefix] : fields) {
        if (const QString trimmed = value->trimmed(); !trimmed.isEmpty())
            parts.append(prefix + searchOperatorValue(trimmed));
    }
    if (!form.folder.isEmpty())
        parts.append(u"in:"_s + form.folder); // a folder name is sent as it is, blanks and all
    if (form.hasAttachment)
        parts.append(u"has:attachment"_s);
    if (const std::optional<QDateTime> after = searchBound(form.useAfterDate, form.afterDate, shownDate))
        parts.append(u"after:"_s + dayText(*after));
    if (const std::optional<QDateTime> before = searchBound(form.useBeforeDate, form.beforeDate, shownDate))
        parts.append(u"before:"_s + dayText(*before));
    return parts.join(u' ');
}

QString dayText(const QDateTime& when)
{
    // toString with a pattern writes Western digits whatever the user's locale.
    return when.toLocalTime().toString(u"yyyy-MM-dd"_s);
}

QList<AdvancedSearchFolderChoice> folderChoices(const QList<MailFolder>& customFolders)
{
    QList<AdvancedSearchFolderChoice> choices = {
        { u"All Folders"_s, QString() },
        { QString(), QString(), true },
        { u"Inbox"_s, u"inbox"_s },
        { u"Sent"_s, u"sent"_s },
        { u"Trash"_s, u"trash"_s },
    };
    if (customFolders.isEmpty())
        return choices;
    choices.append({ QString(), QString(), true });
    for (const MailFolder& folder : customFolders)
        choices.append({ folder.name, folder.name });
    return choices;
}

QString tipExample()
{
    return u"from:name  to:name  subject:word  in:folder  has:attachment  after:2024-01-01  \"exact phrase\""_s;
}

} // namespace tavren::AdvancedSearch
