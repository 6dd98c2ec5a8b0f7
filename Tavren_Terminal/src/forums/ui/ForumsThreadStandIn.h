#pragma once

#include "forums/ForumsViewModel.h"

#include <QPlainTextEdit>

namespace tavren {

// The open thread as plain text, message after message, until the thread reader exists: each message's
// subject, author and time, then its body as the terminal parser reads it, colours left out.
class ForumsThreadStandIn : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ForumsThreadStandIn(ForumsViewModel& model, QWidget* parent = nullptr);

    static QString threadText(const QList<ForumMessage>& messages);
    void refresh();

private:
    ForumsViewModel& model_;
};

} // namespace tavren
