#pragma once

#include "mail/ClientEmail.h"

#include <QAbstractButton>

#include <optional>

namespace tavren {

// One recent mail of the inbox tab, drawn as the mail window draws a message: the unread dot, the sender
// (bold while unread) and the date, the subject under it, and the board's name when several boards are
// listed.  Sender, subject and board are drawn plain on one line and elided.  The row's menu is its tab's.
class InboxMailRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int dotSide = 8;

    InboxMailRow(ClientEmail email, std::optional<QString> board, QWidget* parent = nullptr);

    const ClientEmail& email() const { return email_; }
    const std::optional<QString>& board() const { return board_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ClientEmail email_;
    std::optional<QString> board_;
    bool hovered_ = false;
};

} // namespace tavren
