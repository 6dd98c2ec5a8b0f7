// tavren-forums-window-demo HOST PORT USER PASSWORD [FORUM THREAD [compose|edit]]: the forums window logged
// into a board (the scripted forums board of the tests), with settings in a private folder, for looking at
// it; optionally with a thread open, and the new-thread composer or the edit sheet of its first own post.

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ClientForumsView.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <iostream>

using namespace tavren;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 4 && arguments.size() != 6 && arguments.size() != 7) {
        std::cerr
            << "usage: tavren-forums-window-demo HOST PORT USER PASSWORD [FORUM THREAD [compose|edit]]\n";
        return 2;
    }
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    CertificateTrust trust(defaults);
    auto transport = std::make_unique<TelnetBoardTransport>();
    transport->client().setCertificateTrust(&trust);
    transport->client().setGuidelinesLookup([] { return true; });
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = "Scripted Board";
    board.host = arguments.at(0);
    board.port = arguments.at(1).toInt();
    board.isTavren = true;
    ForumsSession::Services services;
    services.transport = std::move(transport);
    ForumsSession session(board, arguments.at(2), arguments.at(3), std::move(services));
    ClientForumsView view(session);
    view.setMinimumSize(700, 450);
    view.resize(900, 600);
    view.show();
    if (arguments.size() >= 6)
        session.open(arguments.at(4), arguments.at(5));
    const QString extra = arguments.value(6);
    if (extra == "compose") {
        QObject::connect(
            &session, &ForumsSession::threadMessagesChanged, &view,
            [&view] {
                view.model().startNewThread();
                view.model().newSubject = "Colours";
            },
            Qt::SingleShotConnection);
    } else if (extra == "edit") {
        QObject::connect(
            &session, &ForumsSession::threadMessagesChanged, &view,
            [&view, &session] {
                for (const ForumMessage& message : session.threadMessages())
                    if (message.body && message.body->contains(u'\x1b')) {
                        view.model().startEdit(message);
                        break;
                    }
            },
            Qt::SingleShotConnection);
    }
    session.connect();
    return app.exec();
}
