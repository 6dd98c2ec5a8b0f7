#pragma once

#include <QString>

namespace tavren {

// The symbol of a mailbox folder by its name, letter case ignored (no trimming): "tray", "paperplane",
// "doc.text", "xmark.bin", "trash", "star", "square.and.arrow.down", else "folder".
QString mailFolderIcon(const QString& folder);

} // namespace tavren
