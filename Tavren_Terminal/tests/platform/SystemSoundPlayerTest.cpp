/*
 * Checks when the sound plugin and the media framework behind it enter the process, by searching
 * the process's own memory map before and after sounds are asked for. Each test first names the
 * plugin files to try, since that choice is shared by the whole process, and only then makes a
 * player. The second test names a file that does not exist and gathers Qt's warnings through a
 * message handler of its own.
 */
#include "platform/SystemSoundPlayer.h"

#include "TavrenANSI/audio/AudioPlugin.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Whether a file whose name holds `name` is mapped into this process.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // A part of the name is enough: "libQt6Multimedia" also matches a mapped file such as
    // libQt6Multimedia.so.6.
    return maps.readAll().contains(name);
}

QStringList& collectedWarnings()
{
    static QStringList lines;
    return lines;
}

void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        collectedWarnings().append(message);
}

TEST(SystemSoundPlayer, MapsTheMediaFrameworkOnlyWithTheFirstOfOurSounds)
{
    AudioPlugin::useCandidates({ QStringLiteral(TAVREN_AUDIO_PLUGIN) });
    ASSERT_FALSE(mapped("libQt6Multimedia")) << "the test program itself brings the media framework";
    SystemSoundPlayer player;
    player.play(QStringLiteral("no-such-sound"));
    player.preview({ SoundPlayer::Source::Kind::none, {} });
    EXPECT_FALSE(mapped("tavren-audio.so"));
    EXPECT_FALSE(mapped("libQt6Multimedia"));

    player.play(QStringLiteral("glass-tap"));
    EXPECT_TRUE(mapped("tavren-audio.so"));
    EXPECT_TRUE(mapped("libQt6Multimedia"));
}

TEST(SystemSoundPlayer, WithoutTheSoundLibraryOurSoundsAreSkippedWithOneLogLine)
{
    AudioPlugin::useCandidates({ QStringLiteral("/nonexistent/tavren-audio.so") });
    const QtMessageHandler previous = qInstallMessageHandler(&collectWarning);
    {
        SystemSoundPlayer player;
        player.play(QStringLiteral("glass-tap"));
        player.preview(SoundPlayer::source(QStringLiteral("wing-flap")));
        player.preview(SoundPlayer::source(QStringLiteral("glass-tap")));
        SystemSoundPlayer second;
        second.play(QStringLiteral("wing-flap"));
    }
    // The previous handler goes back before the comparison, so a failure here is not itself
    // collected.
    qInstallMessageHandler(previous);
    // Four requests over two players give one line, so the notice belongs to the process and not
    // to a player.
    EXPECT_EQ(collectedWarnings(),
        QStringList({ "[Sound] No sound will play, as the sound library tavren-audio.so could not be loaded "
                      "(/nonexistent/tavren-audio.so: no such file)." }));
}

} // namespace
} // namespace tavren
