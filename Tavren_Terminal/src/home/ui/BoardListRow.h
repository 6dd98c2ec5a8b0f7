#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QAbstractButton>

#include <optional>

namespace tavren {

class BoardIcon;

// One board of the inbox's mailbox section and the chat tab's board section, drawn as a plain button: the
// board's icon, its name over a one-line subtitle, an accent dot while there is something unread, and a
// chevron.
class BoardListRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int dotSide = 10;
    static constexpr int spacing = 12;

    BoardListRow(Favorite favorite, std::optional<boardstatus::Status> status, QString subtitle,
        qint64 unread, QWidget* parent = nullptr);

    const Favorite& favorite() const { return favorite_; }
    const QString& subtitle() const { return subtitle_; }
    qint64 unread() const { return unread_; }
    bool showsDot() const { return unread_ >= 1; }
    BoardIcon* icon() const { return icon_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Favorite favorite_;
    QString subtitle_;
    qint64 unread_ = 0;
    BoardIcon* icon_;
    bool hovered_ = false;
};

} // namespace tavren
