// tavren-forums-window-demo HOST PORT USER PASSWORD [FORUM THREAD [compose|edit|select]]: the forums window
// logged into a board (the scripted forums board of the tests), with settings in a private folder, for
// looking at it; optionally with a thread open, and the new-thread composer (its subject and a coloured
// body filled in), the edit sheet of its first coloured post, or a stretch of the first coloured body
// selected as a drag would.  "--dark" anywhere: the desktop dark.

#include "DarkPalette.h"

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumBodyView.h"
#include "forums/ui/ForumNewThreadComposer.h"
#include "forums/ui/ForumThreadListView.h"
#include "forums/ui/ForumThreadPane.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

using namespace tavren;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    test::takeDarkOption(arguments);
    if (arguments.size() != 4 && arguments.size() != 6 && arguments.size() != 7) {
        std::cerr << "usage: tavren-forums-window-demo HOST PORT USER PASSWORD [FORUM THREAD "
                     "[compose|edit|select]]\n";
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
                view.model().newBody = "\x1b[0;1;33mYellow\x1b[0m, \x1b[0;36mcyan\x1b[0m and plain";
                view.newThreadComposer()->begin();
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
    } else if (extra == "select") {
        QObject::connect(
            &session, &ForumsSession::threadMessagesChanged, &view,
            [&view] {
                // Once the list has placed its widgets: the second row's body from its second character.
                QTimer::singleShot(300, &view, [&view] {
                    ForumThreadListView* list = view.threadPane()->list();
                    for (int row = 0; row < list->model()->rowCount(); ++row) {
                        ForumBodyView* body = list->bodyView(row);
                        if (!body || row == 0)
                            continue;
                        QTextCursor cursor(body->document());
                        cursor.setPosition(1);
                        cursor.setPosition(int(body->shownText().size()), QTextCursor::KeepAnchor);
                        body->setTextCursor(cursor);
                        body->setFocus(Qt::MouseFocusReason);
                        break;
                    }
                });
            },
            Qt::SingleShotConnection);
    }
    session.connect();
    return app.exec();
}
