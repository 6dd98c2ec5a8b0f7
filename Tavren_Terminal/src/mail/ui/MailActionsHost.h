#pragma once

#include "mail/ComposeEmailState.h"

#include <QObject>

#include <functional>

namespace tavren {

class MailActions;
class MailSession;

// Presents what a MailActions asks for.  So far its compose watch: each compose request set there is taken
// back at once and opens one compose window.
class MailActionsHost final : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void(MailSession&, const ComposeEmailState&)>;

    // An empty opener opens a ComposeWindow.
    explicit MailActionsHost(MailActions& actions, Opener open = {}, QObject* parent = nullptr);

private:
    void composeChanged();

    MailActions& actions_;
    Opener open_;
};

} // namespace tavren
