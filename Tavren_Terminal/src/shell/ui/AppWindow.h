#pragma once

#include "shell/ui/MenuCommands.h"
#include "shell/ui/WindowRequest.h"

#include <QMainWindow>

namespace tavren {

// A top-level window of the application: it knows which scene (and session) it shows and tells its manager
// each time it is shown and when the user has closed it.
class AppWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit AppWindow(const WindowRequest& request, QWidget* parent = nullptr);

    const WindowRequest& request() const { return request_; }
    WindowContext context() const;
    // Content that names itself (a terminal window's board and address) names this window, now and whenever
    // its title changes; content without a title leaves the scene's title in place.
    void setContent(QWidget* content);

signals:
    void shown();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowRequest request_;
};

} // namespace tavren
