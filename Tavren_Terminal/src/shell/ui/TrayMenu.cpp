/*
 * Puts the delegate's menu and its reopen handling behind a system tray icon.
 */
#include "shell/ui/TrayMenu.h"

#include "shell/ui/TerminalAppDelegate.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace tavren {

TrayMenu::TrayMenu(TerminalAppDelegate& delegate, const QIcon& icon, QObject* parent)
    : QObject(parent)
    , menu_(delegate.dockMenu())
    , icon_(new QSystemTrayIcon(icon, this))
{
    icon_->setToolTip(QStringLiteral("Tavren Terminal"));
    // The tray icon does not take ownership of its context menu, so menu_ has to keep it alive.
    icon_->setContextMenu(menu_.get());
    connect(
        icon_, &QSystemTrayIcon::activated, &delegate, [&delegate](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is the plain click; other activations, such as the one for the context menu,
            // must not open the favourites.
            if (reason == QSystemTrayIcon::Trigger)
                delegate.shouldHandleReopen(TerminalAppDelegate::hasVisibleWindows());
        });
    icon_->show();
}

TrayMenu::~TrayMenu() = default;

bool TrayMenu::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace tavren
