#pragma once

#include "MimeParsing/MboxScanResult.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavren {

// A folder of an mbox archive with the number of its messages.
struct ImportFolderCount {
    QString name;
    qint64 count = 0;
    friend bool operator==(const ImportFolderCount&, const ImportFolderCount&) = default;
};

// What the import folder picker shows and chooses, from the pre-scan's result.
namespace ImportFolderPicker {

inline constexpr const char* scanningText
    = "Reading email headers to discover folders.\nThis may take several minutes for large archives.";
inline constexpr const char* noResultText = "No scan results";

// The archive's folders, most messages first; folders of equal count keep the result's (name) order.
QList<ImportFolderCount> foldersByCount(const MboxScanResult& result);
QSet<QString> allFolders(const MboxScanResult& result);
// The choice made for the user when a pre-scan ends: every folder but exactly "Spam", "Trash" and "Chat"
// (letter case counts); none without a result, and the choice stays as it was.
std::optional<QSet<QString>> preselection(const std::optional<MboxScanResult>& result);
// The messages of the chosen folders; a name the result does not hold adds nothing.
qint64 selectedCount(const MboxScanResult& result, const QSet<QString>& selection);
// "206 messages found in 5 folders".
QString summaryText(const MboxScanResult& result);
// "160 messages selected".
QString selectedText(qint64 count);
bool canImport(const QSet<QString>& selection);

} // namespace ImportFolderPicker

} // namespace tavren
