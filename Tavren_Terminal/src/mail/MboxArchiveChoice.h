#pragma once

#include <QString>

#include <optional>

namespace tavren {

// The archive that a path chosen for import stands for: a folder, whatever it is called, stands for the
// file named "mbox" inside it; any other path for itself.  None for a folder without such a file.
std::optional<QString> mboxArchiveFor(const QString& chosen);

} // namespace tavren
