// The mail window's message rows as the row actions see them.

#include "mail/ui/ClientEmailView.h"

#include "mail/MailListModel.h"
#include "mail/MailSession.h"

namespace tavren {

std::optional<MailMessageRow> ClientEmailView::messageRow(const QModelIndex& index) const
{
    if (!session_ || !index.isValid() || index.row() >= model_->rowCount())
        return std::nullopt;
    MailMessageRow row;
    row.target = MailTarget::inSession(*session_, model_->email(index.row()));
    row.actions = actions_;
    row.isSelected = selectedIds_.contains(row.target.email.id);
    // Only the window's own list selects several messages.
    if (pane_ == Pane::split) {
        QPointer<ClientEmailView> self(const_cast<ClientEmailView*>(this));
        row.selection = MailMessageRow::Selection {
            [self] { return self ? self->selectedIds() : QSet<qint64>(); },
            [self](const QSet<qint64>& ids) {
                if (self)
                    self->setSelectedIds(ids);
            },
        };
    }
    return row;
}

} // namespace tavren
