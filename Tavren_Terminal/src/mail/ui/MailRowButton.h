#pragma once

#include "mail/MailRowItems.h"

#include <QAbstractButton>

namespace tavren {

// A hover button of a message row: its symbol in white on a small rounded square of its tint, a little
// lighter while the pointer is over it.  Its text is the tooltip and the accessible name.
class MailRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 20;
    static constexpr int symbolSide = 12;
    static constexpr qreal cornerRadius = 5;

    MailRowButton(MailRowItem item, QWidget* parent = nullptr);

    const MailRowItem& item() const { return item_; }
    static QColor tintColor(MailRowTint tint, const QPalette& palette);

    QSize sizeHint() const override { return { side, side }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MailRowItem item_;
};

} // namespace tavren
