#pragma once

#include <QString>
#include <QStringList>

namespace tavren {

class AudioBackend;

// The sound library (tavren-audio.so) is loaded on the first sound and kept: the media framework and its
// dependencies would otherwise be mapped by every launch, though most sessions never play a sound.  When
// it cannot be loaded, one line says so and every sound is skipped.  Main thread only.
class AudioPlugin {
public:
    static constexpr const char* pluginFileName = "tavren-audio.so";

    // The loaded library, or null when it could not be loaded; tried once.
    static AudioBackend* backend();

    // Where the library is looked for: beside the program (a build folder) and in lib/tavren-terminal
    // next to its folder (an installed copy).
    static QStringList pluginCandidates(const QString& programFolder);
    // Looks in `candidates` instead, and tries again on the next sound unless they are the ones in use: for
    // programs that are not beside the library (tests).  A library already loaded stays mapped.
    static void useCandidates(const QStringList& candidates);
    // The first candidate that loads, or null with every reason in `error`.
    static AudioBackend* load(const QStringList& candidates, QString* error);
};

} // namespace tavren
