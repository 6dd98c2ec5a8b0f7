#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tavren {

// Pictures made ready for a chat upload: HEIC and HEIF always become JPEG; when asked, JPEG and PNG are
// scaled to at most 2048 pixels on their longer side and encoded again.  Everything else, and every
// picture that cannot be read or written, passes unchanged.  Pixels come out upright, and the result
// carries none of the input's metadata (no camera position).
class ChatAttachment {
public:
    static constexpr int largestSide = 2048;
    static constexpr double compressionQuality = 0.85;
    static inline const QString sharedSuffix = QStringLiteral("-shared");

    struct Plan {
        QString resultPath;
        bool isPng = false; // else JPEG
        bool isHeif = false;
    };

    ChatAttachment() = delete;

    // What prepareImage would do with the file, or none when it passes unchanged.  A file outside the
    // application's own temporary directory (one the user picked) gets its result there, so that no file
    // of the user's is overwritten; the result never replaces an existing file.
    static std::optional<Plan> plan(const QString& path, bool convertJpegAndPng);
    // Synchronous; the result's path, or `path` unchanged.  The input is removed only when the result was
    // written and the input lies in the application's temporary directory.
    static QString prepareImage(const QString& path, bool convertJpegAndPng);

    // The application's private temporary directory (mode 0700, one per process, removed at exit).
    static QString temporaryDirectory();
    // Directly in it, or in one of its copy folders (see freshFolderIn).
    static bool isInTemporaryDirectory(const QString& path);
    // A new, empty folder (mode 0700) named by a fresh upper-case UUID in `directory`, for one dropped,
    // dragged or shared file, so that a file of the same name never replaces one that is still being read;
    // empty on failure.  Safe on any thread.
    static QString freshFolderIn(const QString& directory);
    // The same in the temporary directory.
    static QString freshTemporarySubdirectory();
    static bool isCopyFolderName(const QString& name);
    // A new, empty file "Photo-" + seconds + "." + extension in that directory, created so that nobody
    // else can take the name; a second one in the same second is "Photo-N-2", then "-3".  Empty on failure.
    static QString temporaryPhotoPath(const QString& extension, qint64 secondsSince1970);
    // A pasted picture written to such a file; empty on failure.
    static QString writeTemporaryPhoto(
        const QByteArray& data, const QString& extension, qint64 secondsSince1970);

    // Decoding: upright, scaled while decoding so that the longer side is at most `largestSide`.
    static std::optional<QImage> readScaled(const QString& path, bool isHeif);
    static std::optional<QImage> readHeif(const QString& path);
};

} // namespace tavren
