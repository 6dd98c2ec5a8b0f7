#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavren {

// The window's file chooser, for the files a board asks the user to upload and those the user saves.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Shows a chooser for one existing file (folders can't be picked), without blocking, and calls `done`
    // once on the main thread with the picked file's path, or with nothing when the user cancelled.
    virtual void chooseFile(const QString& title, std::function<void(std::optional<QString> path)> done) = 0;

    // Shows a chooser for one existing file or folder, whichever the user picks, with `message` saying
    // what to pick, and calls `done` once as above.  A chooser that cannot pick folders picks a file.
    virtual void chooseFileOrFolder(
        const QString& title, const QString& message, std::function<void(std::optional<QString> path)> done)
    {
        (void)message;
        chooseFile(title, std::move(done));
    }

    // Shows a save chooser offering `suggestedName` (new folders may be made), without blocking, and calls
    // `done` once on the main thread with the chosen path, or with nothing when the user cancelled.  A
    // chooser that cannot save answers nothing.
    virtual void chooseSaveFile(const QString& title, const QString& suggestedName,
        std::function<void(std::optional<QString> path)> done)
    {
        (void)title;
        (void)suggestedName;
        done(std::nullopt);
    }
};

} // namespace tavren
