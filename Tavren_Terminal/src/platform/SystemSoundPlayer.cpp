/*
 * Plays bundled sounds through the sound library and theme sounds through a libcanberra context,
 * each set up on first use and not tried again after a failure. play resolves a name and starts
 * it; preview takes a resolved source, stops the one before and remembers the new one for the next
 * stop.
 */
#include "platform/SystemSoundPlayer.h"

#include "platform/CanberraLibrary.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/audio/AudioBackend.h"
#include "TavrenANSI/audio/AudioPlugin.h"

#include <QUrl>

namespace tavren {

namespace {

// libcanberra cancels by this id: notifications play under 0, the settings' preview under its own.
constexpr uint32_t notificationPlayID = 0;
constexpr uint32_t previewPlayID = 1;

// ":/sounds/a.wav" becomes "qrc:/sounds/a.wav", the URL form of a resource path.
QUrl resourceURL(const QString& path)
{
    return QUrl(QStringLiteral("qrc") + path);
}

} // namespace

SystemSoundPlayer::SystemSoundPlayer(QObject* parent)
    : QObject(parent)
{
}

SystemSoundPlayer::~SystemSoundPlayer()
{
    // A context can only have come from a loaded library, so shared() needs no null check here.
    if (canberra_)
        CanberraLibrary::shared()->contextDestroy(canberra_);
}

void SystemSoundPlayer::play(const QString& name)
{
    const Source found = source(name);
    switch (found.kind) {
    case Source::Kind::none:
        return;
    case Source::Kind::ownFile:
        playFile(found.location);
        return;
    case Source::Kind::themeEvent:
        playThemeEvent(found.location, notificationPlayID);
        return;
    }
}

void SystemSoundPlayer::preview(const Source& source)
{
    // Has to come before the assignment below, because it reads lastPreview_ to know what to stop.
    stopPreview();
    lastPreview_ = source;
    switch (source.kind) {
    case Source::Kind::none:
        return;
    case Source::Kind::ownFile:
        playFile(source.location);
        return;
    case Source::Kind::themeEvent:
        playThemeEvent(source.location, previewPlayID);
        return;
    }
}

void SystemSoundPlayer::stopPreview()
{
    if (lastPreview_.kind == Source::Kind::ownFile) {
        // Looks at the member and not at effects(), so stopping never loads the sound library.
        if (effects_)
            effects_->stop(resourceURL(lastPreview_.location));
    } else if (lastPreview_.kind == Source::Kind::themeEvent && canberra_) {
        CanberraLibrary::shared()->contextCancel(canberra_, previewPlayID);
    }
    lastPreview_ = {};
}

SoundEffects* SystemSoundPlayer::effects()
{
    if (!effectsTried_) {
        // Set before the attempt, so a missing backend is asked for only once.
        effectsTried_ = true;
        if (AudioBackend* backend = AudioPlugin::backend())
            effects_ = backend->makeSoundEffects();
    }
    return effects_.get();
}

void SystemSoundPlayer::playFile(const QString& path)
{
    if (SoundEffects* loaded = effects())
        loaded->play(resourceURL(path));
}

bool SystemSoundPlayer::themeReady()
{
    if (!canberra_ && !canberraFailed_) {
        const CanberraLibrary* library = CanberraLibrary::shared();
        if (library == nullptr || library->contextCreate(&canberra_) != CA_SUCCESS) {
            // Whatever a failed creation left in the pointer is dropped: the destructor and
            // stopPreview take non-null as a live context.
            canberra_ = nullptr;
            canberraFailed_ = true;
            Log::debug([] { return std::string("[Sound] The desktop sound theme is not available"); });
        }
    }
    return canberra_ != nullptr;
}

void SystemSoundPlayer::playThemeEvent(const QString& eventID, uint32_t playID)
{
    if (!themeReady())
        return;
    const QByteArray id = eventID.toUtf8();
    // The null ends the variable list of property names and values.
    CanberraLibrary::shared()->contextPlay(canberra_, playID, CA_PROP_EVENT_ID, id.constData(), nullptr);
}

} // namespace tavren
