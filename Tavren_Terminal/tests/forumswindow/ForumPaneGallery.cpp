// tavren-forum-pane-gallery [ROW] [--dark]: the thread pane alone over a scripted board, for looking at it
// (shared/tools/screenshot): a 200-post nested thread of coloured art, prose with links, plain art, an own
// post and a blocked member's, scrolled so that row ROW (0 by default) is on top, as the mouse wheel would.

#include "DarkPalette.h"
#include "ScriptedTransport.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ThreadItemModel.h"
#include "forums/ui/ForumThreadListView.h"
#include "forums/ui/ForumThreadPane.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollBar>
#include <QTimer>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Plays the board's side of a session in a fixed order: connection, greeting, forum tree, thread
// list, then the posts of thread 1, after which the event loop runs until the window closes. Each
// post is made by galleryMessage around a body from galleryBody, and main links the posts into a
// tree through parent numbers. The body kind follows the id modulo 4, so neighbouring ids differ:
// 5 is prose, 6 plain art, 7 a short reply and 8 coloured art.
QString galleryBody(int id)
{
    switch (id % 4) {
    case 0:
        return u"\x1b[1;33m\u2554\u2550\u2550\u2550\u2557\x1b[0m \x1b[44;37m post %1 \x1b[0m\r\n"
               "\x1b[1;31m\u2588\u2593\u2592\u2591\x1b[32m\u2591\u2592\u2593\u2588\x1b[0m in colour\r\n"
               "\x1b[36m\u255A\u2550\u2550\u2550\u255D\x1b[0m"_s.arg(id);
    case 1:
        return u"Some words of post %1, wrapped as prose across the card; see https://example.org/%1 for "
               "more, and then a little more text so that it takes two lines."_s.arg(id);
    case 2:
        // The field width of 2 pads small numbers, so post 6 gives " 6" and the box keeps its
        // right edge in line.
        return u"\u250C\u2500\u2500\u2510   col one   col two\n\u2502%1\u2502   a         b\n"
               "\u2514\u2500\u2500\u2518   c         d"_s.arg(id, 2);
    default:
        return u"A short reply, number %1."_s.arg(id);
    }
}

QJsonObject galleryMessage(int id, int parent)
{
    // Seven is tested before five, so post 35 belongs to alice, not mallory. The isOwn flag uses
    // the same test as the name alice, which is also the name the session logs in with.
    QJsonObject message { { "id", QString::number(id) }, { "forumId", "f1" },
        { "subject", u"Post %1"_s.arg(id) },
        { "author",
            QJsonObject { { "name",
                id % 7 == 0       ? "alice"
                    : id % 5 == 0 ? "mallory"
                                  : "bob" } } },
        { "date", "2026-03-01T10:00:00Z" }, { "body", galleryBody(id) }, { "isUnread", id > 150 },
        { "isOwn", id % 7 == 0 } };
    // A parent of 0 means the root, which is sent without a parentId.
    if (parent > 0)
        message["parentId"] = QString::number(parent);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    test::takeDarkOption(arguments);
    // A missing argument gives an empty string and text that is no number fails to convert; both
    // end as row 0.
    const int topRow = arguments.value(0).toInt();
    auto owned = std::make_unique<test::ScriptedTransport>();
    // Ownership moves into the services and on to the session, so this plain pointer is what the
    // script uses afterwards to deliver events.
    test::ScriptedTransport* transport = owned.get();
    ForumsSession::Services services;
    services.transport = std::move(owned);
    Favorite board;
    board.id = QUuid::createUuid();
    board.host = u"bbs.example"_s;
    board.port = 23;
    board.isTavren = true;
    ForumsSession session(board, u"alice"_s, u"pw"_s, std::move(services));
    const auto event
        = [&](const QJsonObject& object) { transport->deliver(test::ScriptedTransport::jsonFrame(object)); };
    session.connect();
    transport->comeUp();
    // The length of 4 counts the three letters and the byte 0x01, leaving out the terminating
    // zero.
    transport->deliver("Welcome\r\n" + QByteArray("TVP\x01", 4));
    event({ { "type", "forumTree" },
        { "conferences",
            QJsonArray { QJsonObject { { "id", "c1" }, { "name", "General" },
                { "forums",
                    QJsonArray {
                        QJsonObject { { "id", "f1" }, { "name", "Lobby" }, { "canPost", true } } } } } } } });
    event({ { "type", "threadList" }, { "forumId", "f1" },
        { "threads", QJsonArray { galleryMessage(1, 0) } } });
    session.selectForum(u"f1"_s);
    // Session, model and pane refer to one another in this order; being destroyed in reverse, the
    // pane goes before the model and the model before the session.
    ForumsViewModel model(session, ForumsPane::split());
    ForumThreadPane pane(model);
    pane.resize(900, 600);
    pane.show();
    model.chooseThread(u"1"_s);
    QJsonArray messages { galleryMessage(1, 0) };
    // Posts 2 to 12 form a chain, each answering the one before; from 13 on the parent is half the
    // id, so 13 answers 6 and 200 answers 100. A parent has the lower number and is therefore
    // already in the array.
    for (int id = 2; id <= 200; ++id)
        messages.append(galleryMessage(id, id <= 12 ? id - 1 : id / 2));
    event({ { "type", "threadMessages" }, { "rootId", "1" }, { "messages", messages } });
    if (app.arguments().size() > 1) {
        // After the opening scrolls have settled, row ROW to the top as a user's scrolling would.
        QTimer::singleShot(1000, &pane, [&pane, topRow] {
            ForumThreadListView* list = pane.list();
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(0);
            // Walks down in steps of 40 until the row at the top edge is the wanted one. A point
            // between rows gives row -1, which keeps the walk going, and the bar's maximum ends it
            // when ROW is beyond the last row.
            while (bar->value() < bar->maximum() && list->indexAt(QPoint(10, 0)).row() < topRow)
                bar->setValue(bar->value() + 40);
        });
    }
    return app.exec();
}
