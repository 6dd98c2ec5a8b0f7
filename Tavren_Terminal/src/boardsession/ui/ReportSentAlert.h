#pragma once

#include <QMessageBox>

namespace tavren {

// The acknowledgement after a report went to the board; OK only closes it.
class ReportSentAlert : public QMessageBox {
    Q_OBJECT

public:
    static QString title();
    static QString message();

    explicit ReportSentAlert(QWidget* parent = nullptr);
};

} // namespace tavren
