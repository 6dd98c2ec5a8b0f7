#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace tavren {

// Where received files go and how they are named: the user's Downloads folder (the temporary folder when
// there is none), a name of the sender's that cannot leave the folder or carry control characters, and a
// free name that never replaces an existing file: "report.pdf", "report (1).pdf", "report (2).pdf".
class DownloadFolder {
public:
    struct Error {
        QString message; // the system's text, for the log
    };

    // QStandardPaths' download location, created when missing; else the temporary folder.
    static QString path();

    // A sender's name as the transfer list may show it: NUL, other control characters and the invisible
    // marks that reorder text removed, so "invoice\u202Efdp.exe" reads as what it is.
    static QString shownName(const QString& name);
    // The last path component of the shown name, shortened to fit a file name (see numberedName).  May be
    // empty, "." or ".."; see isUsable.
    static QString sanitizedName(const QString& name);
    static bool isUsable(const QString& sanitized);

    // The name for a counter: the name itself for 0, else stem + " (n)" + "." + extension.  The extension is
    // what follows the last dot unless the dot leads or ends the name ("logs.tar.gz" -> "logs.tar (1).gz").
    // A result longer than a file name can be loses the end of its stem, whole characters at a time, so
    // the counter and the extension stay; one whose extension leaves no room for a stem is cut at its end.
    static QString numberedName(const QString& name, int counter);

    // The longest file name, in bytes of its encoded form.
    static constexpr qsizetype maxNameBytes = 255;

    // Creates a new, empty file in the folder under the first free numbered name, exclusively (an existing
    // file is never opened), with mode 0644 less the umask, and opens it for writing.
    static std::unique_ptr<QFile> createExclusive(const QString& folder, const QString& name, Error* error);

    // Moves a finished file into the folder under the first free numbered name without replacing anything:
    // a no-replace rename, or a copy into an exclusively created file when the rename can't cross file
    // systems.  The path of the moved file; the source is gone afterwards only on success.
    static std::optional<QString> moveInto(
        const QString& source, const QString& folder, const QString& name, Error* error);

    // Gives up after this many taken names.
    static constexpr int maxCounter = 10'000;
};

} // namespace tavren
