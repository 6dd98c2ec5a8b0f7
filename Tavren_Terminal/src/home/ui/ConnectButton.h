#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavren {

// The round green button that opens a board in the terminal.
class ConnectButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ConnectButton(std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 44, 44 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavren
