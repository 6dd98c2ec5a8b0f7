#pragma once

#include "app/StatusMonitoring.h"

namespace tavren {

// The board status monitor until it exists: it is told everything and reports nothing.
class PlaceholderStatusMonitor final : public StatusMonitoring {
    Q_OBJECT

public:
    using StatusMonitoring::StatusMonitoring;

    void setViewOpen(View, const QUuid&) override { }
    void removeOpenView(View, const QUuid&) override { }
    void markChatSeen(const QUuid&, const std::optional<QString>&, const std::optional<QString>&) override { }
    void refresh(const QList<Favorite>&, const LoginLookup&) override { }
};

} // namespace tavren
