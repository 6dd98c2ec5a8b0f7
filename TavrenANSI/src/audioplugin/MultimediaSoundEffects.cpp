#include "MultimediaSoundEffects.h"

#include <algorithm>

#include <QEventLoop>
#include <QSoundEffect>
#include <QTimer>

namespace tavren {

void MultimediaSoundEffects::play(const QUrl& wav)
{
    QSoundEffect*& effect = effects_[wav];
    if (!effect) {
        effect = new QSoundEffect(&owner_);
        effect->setSource(wav);
    }
    effect->play();
}

// Qt's sample cache is one object for the process, destroyed at exit, and that deadlocks with its loading
// thread while a sound is still being read: a program that quits just after a sound started never ends.
// So the sounds finish loading before their player goes; a load that does not end within a moment is left.
MultimediaSoundEffects::~MultimediaSoundEffects()
{
    if (!anyLoading())
        return;
    QEventLoop loop;
    for (QSoundEffect* effect : std::as_const(effects_))
        QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [this, &loop] {
            if (!anyLoading())
                loop.quit();
        });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool MultimediaSoundEffects::anyLoading() const
{
    return std::any_of(effects_.cbegin(), effects_.cend(),
        [](const QSoundEffect* effect) { return effect->status() == QSoundEffect::Loading; });
}

void MultimediaSoundEffects::stop(const QUrl& wav)
{
    if (QSoundEffect* effect = effects_.value(wav))
        effect->stop();
}

} // namespace tavren
