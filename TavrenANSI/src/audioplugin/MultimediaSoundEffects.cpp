#include "MultimediaSoundEffects.h"

#include <QSoundEffect>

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

void MultimediaSoundEffects::stop(const QUrl& wav)
{
    if (QSoundEffect* effect = effects_.value(wav))
        effect->stop();
}

} // namespace tavren
