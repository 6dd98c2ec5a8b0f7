#pragma once

#include <QString>

namespace tavren {

class Defaults;

// Where the upload chooser opens: the folder of the file the user last sent to a board, while it still
// exists, else the home folder (never the program's working folder, which means nothing to the user).
struct UploadFolder {
    static constexpr const char* key = "terminalUploadFolder";

    static QString startFolder(const Defaults* defaults);
    // Remembers the folder of a file the user picked for an upload.
    static void remember(Defaults* defaults, const QString& pickedFile);
};

} // namespace tavren
