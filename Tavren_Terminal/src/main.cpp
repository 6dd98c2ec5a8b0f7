#include "platform/Defaults.h"
#include "shell/ui/QuitSignalNotifier.h"
#include "shell/ui/ShellStyle.h"
#include "shell/ui/SingleInstance.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/TerminalAppDelegate.h"

#include <QApplication>
#include <QFontDatabase>

#include <thread>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Reading the system's font configuration takes about as long as building the first window up to its
    // first line of text, which waits for it; a thread reads it meanwhile (the font database may be used
    // from any thread).  Joined before the application goes, whichever way main returns.
    const std::jthread fontReading([] { QFontDatabase::families(); });
    QApplication::setApplicationName(QStringLiteral("Tavren Terminal"));
    QApplication::setDesktopFileName(QStringLiteral("tavren-terminal"));
    // What is left after Qt took its own options: "tavren:" links from the desktop.
    const QStringList arguments = QApplication::arguments().mid(1);

    tavren::SingleInstance instance;
    if (instance.handOverToRunningInstance(arguments))
        return 0;

    // Before the first menu bar is made.
    tavren::ShellStyle::install();
    tavren::TavrenClientApp app(tavren::Defaults::standard());
    QObject::connect(&instance, &tavren::SingleInstance::handedOver, &app.delegate(),
        &tavren::TerminalAppDelegate::handOver);
    tavren::QuitSignalNotifier quitSignals;
    QObject::connect(&quitSignals, &tavren::QuitSignalNotifier::quitRequested, &app,
        &tavren::TavrenClientApp::requestQuit);
    app.start(arguments);
    return QApplication::exec();
}
