#pragma once

#include "mail/ComposeEmailState.h"
#include "mail/MailTarget.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tavren {

class MailSession;

// The requests of one mail view's rows that its host presents.  A compose request set here opens exactly
// one compose window; the host clears it when it takes it.
class MailActions final : public QObject {
    Q_OBJECT

public:
    struct Compose {
        QPointer<MailSession> session;
        ComposeEmailState state;
    };

    explicit MailActions(QObject* parent = nullptr);

    const std::optional<Compose>& compose() const { return compose_; }
    void setCompose(std::optional<Compose> compose);

    // Told after an entry left its session's list through a row action.
    std::function<void(const MailTarget&)> onRemoved = [](const MailTarget&) {};

    // A request that changes the mailbox goes out now while the board is connected, else as soon as it is:
    // a change made offline is kept, not dropped.
    static void whenConnected(MailSession& session, std::function<void()> request);

signals:
    void composeChanged();

private:
    std::optional<Compose> compose_;
};

} // namespace tavren
