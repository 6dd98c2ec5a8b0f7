#pragma once

#include <QFrame>

class QPushButton;

namespace tavren {

// The bar above a message whose remote content was held back, with the button that loads it.
class RemoteContentBar : public QFrame {
    Q_OBJECT

public:
    explicit RemoteContentBar(QWidget* parent = nullptr);

    QPushButton* loadButton() const { return load_; }

signals:
    void loadRequested();

private:
    QPushButton* load_;
};

} // namespace tavren
