#pragma once

#include "status/StatusServices.h"

namespace tavren {

class Defaults;

// The monitor's way to the closed-conversation store: a conversation closed from the home window's chat
// tab is recorded where the chat session and the chat tab read it.
class ClosedDMStatusChat final : public StatusChat {
public:
    explicit ClosedDMStatusChat(Defaults& defaults);

    void markDMClosed(
        const QString& user, const std::optional<QDateTime>& at, const QString& boardKey) override;

private:
    Defaults& defaults_;
};

} // namespace tavren
