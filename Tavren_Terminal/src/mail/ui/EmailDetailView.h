#pragma once

#include "mail/ClientEmailDetail.h"

#include <QWidget>

class QLabel;

namespace tavren {

class Defaults;
class MailSession;

// The open message of the mail window.
class EmailDetailView : public QWidget {
    Q_OBJECT

public:
    EmailDetailView(MailSession& session, Defaults& defaults, QWidget* parent = nullptr);
    void showEmail(const ClientEmailDetail& email);

private:
    QLabel* subject_;
};

} // namespace tavren
