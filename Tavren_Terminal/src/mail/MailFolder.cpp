/*
 * Builds a mailbox folder from a JSON object, rejecting one that has no name, and puts folder
 * lists in display order.
 */
#include "mail/MailFolder.h"

#include "boardsession/BoardJson.h"

#include <QCollator>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::optional<MailFolder> MailFolder::fromJson(const QJsonObject& json)
{
    std::optional<QString> name = json::text(json, "name"_L1);
    if (!name)
        return std::nullopt;
    return MailFolder { std::move(*name), json::integer(json, "count"_L1).value_or(0) };
}

void sortFoldersByName(QList<MailFolder>& folders)
{
    // One collator serves the whole sort, taken by reference in the comparison, because setting
    // one up for each pair would be wasteful.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(folders.begin(), folders.end(), [&collator](const MailFolder& a, const MailFolder& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace tavren
