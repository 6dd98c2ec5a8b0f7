#pragma once

#include <QUuid>

#include <functional>

namespace tavren {

class AppState;

// Brings back, once per process, the sessions that were open at the last quit: the favourites whose login is
// in the keyring get their terminal, chat, mail and forums sessions again, each with its window.
class SessionRestore {
public:
    SessionRestore() = delete;

    enum class WindowKind { terminal, chat, mail, forums };
    // Opens the window of that kind presenting the session.
    using OpenWindow = std::function<void(WindowKind kind, const QUuid& sessionID)>;

    // The number of windows opened; 0 when it did nothing (and always from the second call on).
    static int run(AppState& appState, const OpenWindow& openWindow);

    static bool hasRun();
    static void resetForTesting();
};

} // namespace tavren
