#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavren {

// Asks that the person at the computer prove they own the account before a saved secret is shown or copied.
// The standard one asks polkit for an action of our own (shipped as a .policy file, whose message is the
// reason shown); where polkit cannot be reached nothing can be evaluated.
class OwnerAuthentication {
public:
    static constexpr const char* actionID = "com.tavren.terminal.show-saved-password";
    static constexpr const char* revealReason = "Show the saved password";

    virtual ~OwnerAuthentication();

    // Whether an owner check can be made on this system at all.
    virtual bool canEvaluate() = 0;
    // What the owner is told when the check could be made but a part of ours is missing from this system
    // (polkit does not know our action), or an empty string.
    virtual QString missingSetup() { return {}; }
    // Calls `reply` once on the main thread with whether the owner was confirmed, unless `context` is gone.
    virtual void evaluate(const QString& reason, QObject* context, std::function<void(bool)> reply) = 0;

    static OwnerAuthentication& standard();
};

// Over polkit's CheckAuthorization on the system bus, for this process, with user interaction allowed.
class PolkitOwnerAuthentication final : public OwnerAuthentication {
public:
    static constexpr const char* missingActionSentence
        = "The saved password can't be shown or copied: this system lacks Tavren Terminal's polkit action "
          "(com.tavren.terminal.policy in /usr/share/polkit-1/actions). Run scripts/run once to install it.";

    bool canEvaluate() override;
    // The sentence above when polkit lists every action it knows and ours is not among them.
    QString missingSetup() override;
    void evaluate(const QString& reason, QObject* context, std::function<void(bool)> reply) override;
};

} // namespace tavren
