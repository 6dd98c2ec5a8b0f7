#pragma once

#include "platform/SoundPlayer.h"

#include <QHash>
#include <QObject>

#include <cstdint>

struct ca_context;
class QSoundEffect;

namespace tavren {

// The desktop's way to play: each of our sounds is loaded once into a QSoundEffect and replayed from
// memory; the theme's sounds go to libcanberra, which finds them in the freedesktop sound theme.  Without
// an audio device both stay silent without a word.
class SystemSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT

public:
    explicit SystemSoundPlayer(QObject* parent = nullptr);
    ~SystemSoundPlayer() override;

    void play(const QString& name) override;
    void preview(const Source& source) override;

private:
    QSoundEffect* effect(const QString& path);
    void playFile(const QString& path);
    bool themeReady();
    void playThemeEvent(const QString& eventID, uint32_t playID);
    void stopPreview();

    QHash<QString, QSoundEffect*> effects_;
    ca_context* canberra_ = nullptr;
    bool canberraFailed_ = false;
    Source lastPreview_;
};

} // namespace tavren
