#pragma once

#include "status/BoardStatus.h"

#include <QWidget>

#include <optional>

namespace tavren {

// The people-online marker on a board's banner: a dot and "3 online" or "Offline" in a dark capsule.
// Hidden when there is nothing to say.
class OnlinePill : public QWidget {
    Q_OBJECT

public:
    explicit OnlinePill(const std::optional<boardstatus::Status>& status, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QString text() const { return text_; }
    void setStatus(const std::optional<boardstatus::Status>& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont pillFont() const;

    QString text_;
    bool offline_ = false;
};

} // namespace tavren
