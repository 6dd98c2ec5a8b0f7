#pragma once

#include "TavrenANSI/screen/ANSIScreen.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tavren {

// The strip at the top of the terminal view that searches the screen and its scrollback.  It keeps no
// search state: the query, the matches and the current match live in the screen.
class FindBarView : public QWidget {
    Q_OBJECT

public:
    explicit FindBarView(ANSIScreen& screen, QWidget* parent = nullptr);
    ~FindBarView() override;

    QLineEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* closeButton() const { return close_; }

    // Brings the field, the counter and the buttons up to the screen's state.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queryEdited(const QString& text);
    void screenChanged(const ANSIScreen::Change& change);

    ANSIScreen& screen_;
    QLineEdit* field_;
    QLabel* counter_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* close_;
    ANSIScreen::Subscription subscription_;
    bool searching_ = false;
};

} // namespace tavren
