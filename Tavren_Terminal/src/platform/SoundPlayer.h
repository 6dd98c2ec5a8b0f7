#pragma once

#include <QString>

namespace tavren {

// Plays a short sound once, by name: one of our own sounds (a WAV bundled as ":/sounds/" + name + ".wav"),
// or, for "default", the desktop sound theme's new-mail sound.  A name that is neither plays nothing and
// reports nothing.  Main thread only.
class SoundPlayer {
public:
    static constexpr const char* themeDefaultName = "default";
    static constexpr const char* themeNewMailEvent = "message-new-email";

    // What a name stands for.
    struct Source {
        enum class Kind { none, ownFile, themeEvent };
        Kind kind = Kind::none;
        QString location; // the resource path or the theme's event id

        friend bool operator==(const Source&, const Source&) = default;
    };

    virtual ~SoundPlayer() = default;
    virtual void play(const QString& name) = 0;
    // Plays what the settings' sound picker chose, in place of the previous preview, which stops.  Played
    // sounds of notifications are not touched.  A player without previews stays silent.
    virtual void preview(const Source& source) { (void)source; }

    // A name is a plain file stem: a name that could reach outside the sound folder is nobody's sound.
    static Source source(const QString& name);

    // The process's player: the sound library for our sounds, libcanberra for the theme's.
    static SoundPlayer& standard();
};

} // namespace tavren
