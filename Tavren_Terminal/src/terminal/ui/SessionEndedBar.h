#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tavren {

class ReturnKeyCatcher;

// Shown after the board ended the session: "Session ended", "Stay Open" and "Close Window", which Return
// and keypad Enter press too.
class SessionEndedBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 520;

    explicit SessionEndedBar(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onStay;

    // A sentence under "Session ended" that says how it ended; none when empty.
    void setDetail(const QString& detail);
    QString detail() const;

    QPushButton* closeButton() const { return close_; }
    QPushButton* stayButton() const { return stay_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* detail_;
    QPushButton* stay_;
    QPushButton* close_;
    ReturnKeyCatcher* catcher_;
};

} // namespace tavren
