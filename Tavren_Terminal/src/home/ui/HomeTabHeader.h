#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tavren {

// The header of the inbox and chat tabs: the tab's title and the Refresh button.  The tab it is made for
// also refreshes on F5 and Ctrl+R, the desktop's stand-in for pulling the list down.
class HomeTabHeader : public QWidget {
    Q_OBJECT

public:
    HomeTabHeader(const QString& title, QWidget* tab, std::function<void()> refresh);

    QLabel* title() const { return title_; }
    QToolButton* refreshButton() const { return refresh_; }

private:
    QLabel* title_;
    QToolButton* refresh_;
};

} // namespace tavren
