#include "mail/ui/EmailDetailView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavren {

EmailDetailView::EmailDetailView(MailSession&, Defaults&, QWidget* parent)
    : QWidget(parent)
    , subject_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject_);
    layout->addStretch();
}

void EmailDetailView::showEmail(const ClientEmailDetail& email)
{
    subject_->setText(email.subject);
}

} // namespace tavren
