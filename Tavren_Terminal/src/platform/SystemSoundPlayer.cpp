#include "platform/SystemSoundPlayer.h"

#include "TavrenANSI/Log.h"

#include <QSoundEffect>
#include <QUrl>

#include <canberra.h>

namespace tavren {

SystemSoundPlayer::SystemSoundPlayer(QObject* parent)
    : QObject(parent)
{
}

SystemSoundPlayer::~SystemSoundPlayer()
{
    if (canberra_)
        ca_context_destroy(canberra_);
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
        playThemeEvent(found.location);
        return;
    }
}

void SystemSoundPlayer::playFile(const QString& path)
{
    QSoundEffect*& effect = effects_[path];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    effect->play();
}

void SystemSoundPlayer::playThemeEvent(const QString& eventID)
{
    if (!canberra_ && !canberraFailed_) {
        if (ca_context_create(&canberra_) != CA_SUCCESS) {
            canberra_ = nullptr;
            canberraFailed_ = true;
            Log::debug([] { return std::string("[Sound] The desktop sound theme is not available"); });
        }
    }
    if (!canberra_)
        return;
    const QByteArray id = eventID.toUtf8();
    ca_context_play(canberra_, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
}

} // namespace tavren
