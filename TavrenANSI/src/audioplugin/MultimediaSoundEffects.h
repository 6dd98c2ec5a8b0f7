#pragma once

#include "TavrenANSI/audio/SoundEffects.h"

#include <QHash>
#include <QObject>

class QSoundEffect;

namespace tavren {

// Each sound in a QSoundEffect of its own, made on its first play and kept.
class MultimediaSoundEffects final : public SoundEffects {
public:
    ~MultimediaSoundEffects() override;

    void play(const QUrl& wav) override;
    void stop(const QUrl& wav) override;

private:
    bool anyLoading() const;

    QObject owner_; // of the effects
    QHash<QUrl, QSoundEffect*> effects_;
};

} // namespace tavren
