/*
 * Builds the contents of the windows that need no session, a new widget on each call, and wires
 * them to the shared installer, checker and event broadcaster.
 */
#include "shell/ui/UtilityWindows.h"

#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/UserAvatar.h"
#include "settings/ui/AppSettingsView.h"
#include "shell/ui/AppEvents.h"
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/ui/SoftwareUpdateView.h"

namespace tavren {
namespace UtilityWindows {

QWidget* makeSettings()
{
    AppSettingsView::Parts parts;
    // The settings view gets its picture and picker as factories, so it can create them under a
    // parent of its own.
    parts.makePicture = [](const AppSettings::PictureRow& row, QWidget* parent) {
        return new UserAvatar(row.avatarName, row.avatarSize, false, row.avatar, parent);
    };
    parts.makePicker = [](Defaults& defaults, QWidget* parent) {
        return new AvatarPickerView(QString(), defaults, parent);
    };
    return new AppSettingsView(std::move(parts));
}

QWidget* makeSoftwareUpdate()
{
    AppSelfInstaller& installer = AppSelfInstaller::shared();
    // The installer is shared by the process; it is given its exit sequence before the view that
    // uses it exists.
    installer.setExitSequence(&endForUpdate);
    auto* view = new SoftwareUpdateView(UpdateChecker::shared(), installer);
    // The view is the connection's context: the broadcaster outlives it, and the connection ends
    // when the view is destroyed. Broadcasts of other names are ignored.
    QObject::connect(&AppEvents::shared(), &AppEvents::posted, view, [view](const QString& name) {
        if (name == QLatin1String(AppEvents::checkForUpdates))
            view->startCheck();
    });
    return view;
}

QWidget* make(Scene scene)
{
    if (scene == Scene::settings)
        return makeSettings();
    if (scene == Scene::softwareUpdate)
        return makeSoftwareUpdate();
    // The null result tells WindowManager::create() that there is no window to make.
    return nullptr;
}

} // namespace UtilityWindows
} // namespace tavren
