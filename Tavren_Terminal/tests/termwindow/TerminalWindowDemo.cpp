// Shows the terminal window over a local shell, for looking at it on a screen: `--exit` runs a shell that
// ends at once, so the exit banner shows; `--fonts` opens the font panel; `--board HOST PORT` shows a Telnet
// board instead (a closed port shows the failure's sentence); `--overlay` lays the transfer overlay over it;
// `--find` opens the find bar; `--dark` makes the desktop dark.
#include "DarkPalette.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalWindow.h"
#include "terminal/ui/TransferOverlayView.h"

#include <QApplication>
#include <QTimer>

using namespace tavren;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    test::takeDarkOption(arguments);
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = QStringLiteral("Demo Shell");
    favorite.connectionProtocol = ConnectionProtocol::localShell;
    favorite.shellPath = QStringLiteral("/bin/sh");
    const qsizetype boardAt = arguments.indexOf("--board");
    if (boardAt >= 0 && boardAt + 2 < arguments.size()) {
        favorite.name = QStringLiteral("Demo Board");
        favorite.connectionProtocol = ConnectionProtocol::telnet;
        favorite.host = arguments[boardAt + 1];
        favorite.port = arguments[boardAt + 2].toInt();
        favorite.shellPath.reset();
    } else if (arguments.contains("--exit"))
        favorite.shellArguments = { QStringLiteral("-c"), QStringLiteral("echo bye; exit 3") };
    else
        favorite.shellArguments = { QStringLiteral("-c"),
            QStringLiteral("ls -la /; printf '\\033[1;32mready\\033[0m '; sleep 60") };
    TerminalSession session(favorite, TerminalSession::Services {});
    TerminalWindow window(session, nullptr, nullptr);
    window.resize(1100, 700);
    window.show();
    if (arguments.contains("--fonts"))
        QTimer::singleShot(1000, &window, [&] { window.setShowingFontSizePicker(true); });
    if (arguments.contains("--transfers"))
        QTimer::singleShot(1000, &window, [&] { window.setShowingTransfers(true); });
    if (arguments.contains("--overlay"))
        QTimer::singleShot(1000, &window, [&] {
            window.transferOverlay()->setTitle(QStringLiteral("ZMODEM Transfer in Progress"));
            window.transferOverlay()->setGeometry(window.transferOverlay()->parentWidget()->rect());
            window.transferOverlay()->show();
            window.transferOverlay()->raise();
        });
    if (arguments.contains("--find"))
        QTimer::singleShot(1000, &window, [&] { window.sessionView().screen().showFindBar(); });
    return app.exec();
}
