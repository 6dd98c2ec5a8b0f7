#pragma once

#include "home/StatusText.h"

#include <QList>
#include <QWidget>

namespace tavren {

// The compact row's waiting chips in one line, each at its natural size: gold for a move that waits, the
// accent colour for the rest.
class StatusChips : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr int radius = 7;

    explicit StatusChips(QWidget* parent = nullptr);

    void setChips(QList<home::StatusChip> chips);
    const QList<home::StatusChip>& chips() const { return chips_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont chipFont() const;
    QSizeF chipSize(const home::StatusChip& chip) const;

    QList<home::StatusChip> chips_;
};

} // namespace tavren
