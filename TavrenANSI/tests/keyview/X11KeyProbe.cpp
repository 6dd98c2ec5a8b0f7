// A window that prints, for every key pressed in it, what the terminal makes of the key: one line
// "<key> <evdev> <bytes>" on standard output, after a line "focused" once it has the keyboard.  The X11 key
// test drives it with xdotool on an Xvfb display.
#include "TavrenANSI/input/PhysicalKeys.h"
#include "TavrenANSI/input/TerminalInputHandler.h"
#include "TavrenANSI/view/QtKeyTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>

namespace {

class KeyProbe : public QWidget {
protected:
    // The test types only once the window has the keyboard.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (!announcedFocus_) {
            announcedFocus_ = true;
            std::printf("focused\n");
            std::fflush(stdout);
        }
    }

    void keyPressEvent(QKeyEvent* qtEvent) override
    {
        const tavren::KeyEvent event = tavren::QtKeyTranslation::keyEvent(*qtEvent);
        const auto code = tavren::PhysicalKeys::evdev(event);
        const auto bytes
            = tavren::TerminalInputHandler::bytesForKeyEvent(event, {}, tavren::TerminalProfile::modern);
        std::printf("%d %d", static_cast<int>(event.key), code ? *code : -1);
        if (bytes) {
            std::printf(" ");
            for (unsigned char byte : *bytes)
                std::printf("%02X", byte);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    bool announcedFocus_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KeyProbe probe;
    probe.setFocusPolicy(Qt::StrongFocus);
    probe.resize(200, 100);
    probe.show();
    probe.setFocus();
    std::printf("ready %llu\n", static_cast<unsigned long long>(probe.winId()));
    std::fflush(stdout);
    return app.exec();
}
