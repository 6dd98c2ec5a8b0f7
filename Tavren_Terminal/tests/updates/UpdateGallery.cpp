// tavren-update-gallery STATE: the software update window in one state, to be looked at
// (checking, uptodate, failed, offer, installing).  The feed comes from a canned HTTP answer on loopback.
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/ui/SoftwareUpdateView.h"
#include "updates/ui/UpdateAvailableView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace tavren;

namespace {

// Fills all the keys a feature requires. Leaving one out would make the whole feed fail to decode,
// and the window would show a failure.
QJsonObject feature(const QString& symbol, const QString& color, const QString& title, const QString& text)
{
    return { { "symbol", symbol }, { "color", color }, { "title", title }, { "description", text } };
}

QByteArray feedFor(const QString& state, quint16 port)
{
    // The same number as currentBuild in main, so there is nothing newer to offer.
    if (state == "uptodate")
        return QJsonDocument(QJsonObject { { "terminal", QJsonObject { { "build", 100 } } } }).toJson();
    // Both builds are above the running 100, so both sets of notes belong to the offer. "nope" is
    // no known colour name and shows the accent fallback.
    const QJsonArray notes {
        QJsonObject { { "build", 512 }, { "date", "2026-12-01" },
            { "features",
                QJsonArray {
                    feature("star", "teal", "Faster scrollback", "Long sessions scroll without a stutter."),
                    feature("lock", "indigo", "Pinned certificates", "Boards you trust stay trusted.") } } },
        QJsonObject { { "build", 300 }, { "date", "2026-10-01" },
            { "features",
                QJsonArray {
                    feature("ladybug", "nope", "Fixes", "A crash on a long chat line is gone.") } } },
    };
    // The port is put in after the JSON has become text. replace() changes each "PORT" it finds,
    // so no other text of the feed may contain that word in capitals.
    return QJsonDocument(
        QJsonObject { { "terminal",
                          QJsonObject { { "build", 512 }, { "version", "2.1" },
                              { "url", "https://127.0.0.1:PORT/tavren-terminal-512.tar.gz" } } },
            { "whatsNew", notes } })
        .toJson()
        .replace("PORT", QByteArray::number(port));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("offer");
    // Holds the settings and the pretended installation. Declared first among the objects that use
    // it, so the folder is removed after they are gone.
    QTemporaryDir folder;
    Defaults defaults(folder.filePath("tavren-terminal.conf"));
    // Nothing here advances it, so no time limit passes and the "checking" state stays on screen.
    ManualScheduler scheduler;

    // Answers every request with the feed, except while "checking", when it never answers.
    QTcpServer server;
    // Without a port the system picks a free one, so the addresses can be built only after this
    // call.
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // state and port are copied into the handler, and with socket as its context the
        // connection ends with the socket.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, port = server.serverPort()] {
            const QByteArray request = socket->readAll();
            // The download address is https while this server speaks plain HTTP. The client's TLS
            // greeting doesn't start with "GET ", so it gets no answer and the installation stays
            // in progress.
            if (state == "checking" || !request.startsWith("GET ") || request.contains(".tar.gz"))
                return;
            // "failed" sends a body that is not valid JSON under status 200, so the check fails at
            // decoding and not at the connection.
            const QByteArray body = state == "failed" ? QByteArray("{") : feedFor(state, port);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the pending bytes have been written, so the answer is not cut
            // short.
            socket->disconnectFromHost();
        });
    });
    UpdateChecker::Services services;
    services.defaults = &defaults;
    services.scheduler = &scheduler;
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/update-check").arg(server.serverPort());
    // "unconfigured": no update service at all, as in a build nobody set one up for.
    services.environment = [url, configured = state != "unconfigured"](const char* name) {
        return configured && QByteArray(name) == UpdateChecker::urlVariable ? std::optional<QString>(url)
                                                                            : std::nullopt;
    };
    // Below the 512 and 300 of the feed and equal to the "uptodate" build. Change them together.
    services.currentBuild = 100;
    services.osVersion = "6.1";
    UpdateChecker checker(services);

    // An installer that can install: the gallery itself stands for the installed program.
    const QString root = folder.filePath("opt/tavren-terminal");
    QDir().mkpath(root + "/bin");
    // Points to the running program itself. The bin folder must exist before the link can be made.
    QFile::link(QCoreApplication::applicationFilePath(), root + "/bin/tavren-terminal");
    defaults.setValue(AppSelfInstaller::publicKeyKey, QByteArray(32, '\x01').toBase64());
    AppSelfInstaller::Services installing;
    installing.defaults = &defaults;
    installing.programPath = root + "/bin/tavren-terminal";
    installing.installRoot = root;
    installing.temporaryFolder = folder.path();
    AppSelfInstaller installer(installing);

    // Declared after checker and installer and so destroyed before them, since the view inside is
    // handed both.
    QWidget window;
    window.setObjectName("software-update");
    window.setWindowTitle("Software Update");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the size its content asks for, so it follows when the view changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* view = new SoftwareUpdateView(checker, installer, true, &window);
    layout->addWidget(view);
    if (state == "installing") {
        // Once the offer is up, as if "Install & Relaunch" was pressed; the download never ends.
        auto* poll = new QTimer(view);
        QObject::connect(poll, &QTimer::timeout, view, [view, poll] {
            // The offer appears only once the feed has been read, so each tick before that does
            // nothing.
            if (!view->offer() || view->isChecking())
                return;
            view->offer()->startInstall();
            // Stops the timer, so that the installation is started once and not every 100 ms.
            poll->stop();
        });
        poll->start(100);
    }
    window.show();
    return app.exec();
}
