/*
 * Turns a pre-scan's folder counts into the picker's rows, its first selection and its texts. The
 * functions keep no state: the caller holds the selection as a set of names and passes it back to
 * be counted and checked.
 */
#include "mail/ImportFolderPicker.h"

#include <algorithm>

namespace tavren::ImportFolderPicker {

using namespace Qt::Literals::StringLiterals;

QList<ImportFolderCount> foldersByCount(const MboxScanResult& result)
{
    QList<ImportFolderCount> folders;
    folders.reserve(qsizetype(result.folders.size()));
    for (const auto& [name, count] : result.folders)
        folders.append({ QString::fromStdString(name), count });
    std::stable_sort(folders.begin(), folders.end(),
        [](const ImportFolderCount& a, const ImportFolderCount& b) { return a.count > b.count; });
    return folders;
}

QSet<QString> allFolders(const MboxScanResult& result)
{
    QSet<QString> names;
    for (const auto& entry : result.folders)
        names.insert(QString::fromStdString(entry.first));
    return names;
}

std::optional<QSet<QString>> preselection(const std::optional<MboxScanResult>& result)
{
    if (!result)
        return std::nullopt;
    QSet<QString> names = allFolders(*result);
    for (const QString& left : { u"Spam"_s, u"Trash"_s, u"Chat"_s })
        names.remove(left);
    // An archive with no folders beyond those three gives an empty set, not nullopt, and canImport
    // then refuses it.
    return names;
}

qint64 selectedCount(const MboxScanResult& result, const QSet<QString>& selection)
{
    qint64 total = 0;
    for (const QString& name : selection) {
        // The selection holds QString names while the result is keyed by std::string, so each name
        // is converted back for the lookup.
        const auto found = result.folders.find(name.toStdString());
        if (found != result.folders.end())
            total += found->second;
    }
    return total;
}

QString summaryText(const MboxScanResult& result)
{
    return QString::number(result.totalCount) + u" messages found in "_s
        + QString::number(result.folders.size()) + u" folders"_s;
}

QString selectedText(qint64 count)
{
    return QString::number(count) + u" messages selected"_s;
}

bool canImport(const QSet<QString>& selection)
{
    // Names decide, not messages: one chosen folder is enough even if its count is zero.
    return !selection.isEmpty();
}

} // namespace tavren::ImportFolderPicker
