#include "mail/ui/ThreadConversationView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

ThreadConversationView::ThreadConversationView(
    MailSession&, Defaults&, std::function<void(const ComposeEmailState&)>, QWidget* parent)
    : QWidget(parent)
    , subject_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject_);
    layout->addStretch();
}

void ThreadConversationView::showEmails(const QList<ClientEmailDetail>& emails)
{
    subject_->setText(emails.isEmpty() ? QString() : emails.first().subject);
}

} // namespace tavren
