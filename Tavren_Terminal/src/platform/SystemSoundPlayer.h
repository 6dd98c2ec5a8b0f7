#pragma once

#include "platform/SoundPlayer.h"

#include <QObject>

#include <cstdint>
#include <memory>

struct ca_context;

namespace tavren {

class SoundEffects;

// The desktop's way to play: each of our sounds is loaded once by the sound library (AudioPlugin, on the
// first of them) and replayed from memory; the theme's sounds go to libcanberra, which finds them in the
// freedesktop sound theme.  Without an audio device both stay silent without a word; without the sound
// library ours are skipped, which is said once.
class SystemSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT

public:
    explicit SystemSoundPlayer(QObject* parent = nullptr);
    ~SystemSoundPlayer() override;

    void play(const QString& name) override;
    void preview(const Source& source) override;

private:
    // Null when the sound library could not be loaded.
    SoundEffects* effects();
    void playFile(const QString& path);
    bool themeReady();
    void playThemeEvent(const QString& eventID, uint32_t playID);
    void stopPreview();

    std::unique_ptr<SoundEffects> effects_;
    bool effectsTried_ = false;
    ca_context* canberra_ = nullptr;
    bool canberraFailed_ = false;
    Source lastPreview_;
};

} // namespace tavren
