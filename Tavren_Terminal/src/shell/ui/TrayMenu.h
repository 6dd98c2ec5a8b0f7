#pragma once

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tavren {

class TerminalAppDelegate;

// The Dock's place on Linux, where the desktop has a tray: an icon whose menu holds "Favorites" (and "Quit"),
// and whose click acts as a click on the Dock icon.
class TrayMenu : public QObject {
    Q_OBJECT

public:
    TrayMenu(TerminalAppDelegate& delegate, const QIcon& icon, QObject* parent = nullptr);
    ~TrayMenu() override;

    static bool isAvailable();

private:
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace tavren
