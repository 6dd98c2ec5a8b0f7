#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tavren {

// Covers the terminal while a transfer blocks it: black at 70 %, a busy indicator, the title, a pointer to
// the transfer list and "Cancel".  Also the reconnect overlay, with its own texts.
class TransferOverlayView : public QWidget {
    Q_OBJECT

public:
    TransferOverlayView(const QString& title, const QString& detail, QWidget* parent = nullptr);

    std::function<void()> onCancel;

    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    QString title() const;
    QString detail() const;
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* detail_;
    QPushButton* cancel_;
};

} // namespace tavren
