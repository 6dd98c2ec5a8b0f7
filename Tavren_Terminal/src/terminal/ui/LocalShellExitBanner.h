#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tavren {

// The bar of a local shell whose process ended: how it ended and "Restart" (Ctrl+Shift+R).
class LocalShellExitBanner : public QWidget {
    Q_OBJECT

public:
    explicit LocalShellExitBanner(QWidget* parent = nullptr);

    std::function<void()> onRestart;

    void setExit(int status, std::optional<int> signal);
    QString message() const;
    QPushButton* restartButton() const { return restart_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_;
    QPushButton* restart_;
};

} // namespace tavren
