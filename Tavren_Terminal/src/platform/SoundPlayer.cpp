/*
 * Resolves a sound's name to a source and hands out the process's player. The theme's name is
 * matched before the stem check, and a bundled sound must also exist as a resource, so any other
 * name ends as kind none.
 */
#include "platform/SoundPlayer.h"

#include "platform/SystemSoundPlayer.h"

#include <QFile>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isPlainStem(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    // A slash is not accepted, so "a/../b" stops here, while "../b" already fails on its leading
    // dot.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u' '))
            return false;
    return true;
}

} // namespace

SoundPlayer::Source SoundPlayer::source(const QString& name)
{
    if (name == QLatin1String(themeDefaultName))
        return { Source::Kind::themeEvent, QString::fromLatin1(themeNewMailEvent) };
    if (!isPlainStem(name))
        return {};
    const QString path = u":/sounds/"_s + name + u".wav"_s;
    if (!QFile::exists(path))
        return {};
    return { Source::Kind::ownFile, path };
}

SoundPlayer& SoundPlayer::standard()
{
    // Lives as long as the process: a sound may still be playing at the very end.
    static SystemSoundPlayer* player = new SystemSoundPlayer();
    return *player;
}

} // namespace tavren
