#pragma once

#include "notifications/NotificationCenter.h"

#include <QDBusConnection>

namespace tavren {

// The launcher icon's count: the com.canonical.Unity.LauncherEntry "Update" signal for our desktop entry,
// which docks and panels that show counts listen for.  Harmless where nothing listens.
class LauncherEntryBadge final : public DockBadge {
public:
    static constexpr const char* appURI = "application://tavren-terminal.desktop";
    static constexpr const char* objectPath = "/com/tavren/terminal/LauncherEntry";
    static constexpr const char* interfaceName = "com.canonical.Unity.LauncherEntry";

    LauncherEntryBadge();
    explicit LauncherEntryBadge(const QDBusConnection& connection);

    // A decimal label shows as a visible count; no label (or one that is not a number) hides it.
    void setBadgeLabel(const std::optional<QString>& label) override;

private:
    QDBusConnection connection_;
};

} // namespace tavren
