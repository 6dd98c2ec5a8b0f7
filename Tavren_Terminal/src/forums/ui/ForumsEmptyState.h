#pragma once

#include <QWidget>

class QLabel;

namespace tavren {

// A pane's "nothing to show": a large symbol, a bold title and one line of explanation, centred both ways in
// whatever room it is given.
class ForumsEmptyState : public QWidget {
    Q_OBJECT

public:
    ForumsEmptyState(
        const QString& title, const QString& symbol, const QString& description, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

private:
    QLabel* title_;
    QLabel* description_;
};

} // namespace tavren
