#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavren {

// SIGTERM and SIGINT ask the application to quit through the same path as its Quit command.  The handler only
// writes a byte to a pipe; the main thread reads it and emits `quitRequested`.
class QuitSignalNotifier : public QObject {
    Q_OBJECT

public:
    // One per process; a second one stays inert.
    explicit QuitSignalNotifier(QObject* parent = nullptr);
    ~QuitSignalNotifier() override;

    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void quitRequested();

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tavren
