#pragma once

#include <QString>

namespace tavren {

// Where the mail windows' save dialogs start: the folder of the last file saved from mail (a message or an
// attachment), else the downloads folder.  The two dialogs never start in different places.
class MailSaveFolder {
public:
    static QString start();
    // The start folder with `name` in it, for a dialog that takes a whole path.
    static QString suggestedPath(const QString& name);
    // A file was saved at `path`: its folder is where the next dialog starts.
    static void remember(const QString& path);
    // For tests: back to the downloads folder.
    static void forget();
};

} // namespace tavren
