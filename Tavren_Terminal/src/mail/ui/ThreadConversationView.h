#pragma once

#include "mail/ClientEmailDetail.h"
#include "mail/ComposeEmailState.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace tavren {

class Defaults;
class MailSession;

// Every message of the open conversation.
class ThreadConversationView : public QWidget {
    Q_OBJECT

public:
    ThreadConversationView(MailSession& session, Defaults& defaults,
        std::function<void(const ComposeEmailState&)> onCompose, QWidget* parent = nullptr);
    void showEmails(const QList<ClientEmailDetail>& emails);

private:
    QLabel* subject_;
};

} // namespace tavren
