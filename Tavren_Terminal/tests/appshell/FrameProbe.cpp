// A window that keeps its frame, on a real X server: prints "ready <window id>", "focused" and then "at <x>
// <y> <width> <height>" once it has the keyboard, and "frame <x> <y> <width> <height>" each time it stores
// its frame.
#include "platform/Defaults.h"
#include "shell/ui/WindowFrameAutosaver.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>

namespace {

void printGeometry(const char* what, const QRect& rect)
{
    std::printf("%s %d %d %d %d\n", what, rect.x(), rect.y(), rect.width(), rect.height());
    std::fflush(stdout);
}

class ProbeWindow : public QMainWindow {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !announced_) {
            announced_ = true;
            std::printf("focused\n");
            printGeometry("at", geometry());
        }
        return QMainWindow::event(event);
    }

private:
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ProbeWindow window;
    window.resize(500, 300);
    auto* autosaver = new tavren::WindowFrameAutosaver(
        &window, "terminal-8E0C3A52-74A1-4F2B-9D61-2F4C5B6A7E80", tavren::Defaults::standard());
    QObject::connect(autosaver, &tavren::WindowFrameAutosaver::saved, &window,
        [&window] { printGeometry("frame", window.geometry()); });
    autosaver->restore();
    window.show();
    std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return QApplication::exec();
}
