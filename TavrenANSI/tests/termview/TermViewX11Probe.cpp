// A terminal key view on a real X server that prints every byte string it would send to the host, one
// line of hex per string, after "ready <window>" and, once it has the keyboard, "focused".  The host
// modes ask for physical key reports and SGR mouse reports with drags.
#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/TavrenANSIFonts.h"
#include "TavrenANSI/view/TerminalFont.h"
#include "TavrenANSI/view/TerminalKeyView.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>

namespace {

class FocusAnnouncer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && !announced_) {
            announced_ = true;
            std::printf("focused\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavren::ANSIScreen screen(80, 24, 100);
    tavren::TerminalModes modes = screen.modes();
    modes.physicalKeyReports = true;
    modes.mouseClicks = true;
    modes.mouseDrags = true;
    modes.sgrMouse = true;
    screen.setModes(modes);
    tavren::TerminalFont font(QString::fromLatin1(tavren::TavrenANSIFonts::px437Family), 16);
    font.cellSize = QSizeF(8, 16);
    tavren::TerminalKeyView view(screen, font);
    view.onInput = [](const std::string& bytes) {
        for (unsigned char byte : bytes)
            std::printf("%02X", byte);
        std::printf("\n");
        std::fflush(stdout);
    };
    FocusAnnouncer announcer;
    view.installEventFilter(&announcer);
    view.resize(656, 400);
    view.show();
    std::printf("ready %llu\n", static_cast<unsigned long long>(view.winId()));
    std::fflush(stdout);
    return app.exec();
}
