// tavren-mail-actions-gallery SCENE
//
// The mail window over a scripted board with one of the row actions on show, for a person to look at:
//   menu       a row's context menu          selection  the menu of a two-row selection
//   move-menu  the "Move to" submenu          hover      the hover buttons of a row
//   more       the "More" dialog              move       the move sheet
//   report     the report sheet               queued     "Report Sent" for a report waiting for the board
//   block      the block confirmation

#include "ScriptedTransport.h"

#include "boardsession/ui/ReportSheet.h"
#include "mail/MailActions.h"
#include "mail/MailListModel.h"
#include "mail/MailSession.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/MailListView.h"
#include "mail/ui/MailMoveMenu.h"
#include "mail/ui/MailRowControls.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QJsonArray>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

using namespace tavren;
using namespace tavren::test;

namespace {

// The length is given explicitly, so the array holds four bytes: the letters TVP and a byte of
// value 1. The script in main sends it right after the welcome text and before the first JSON
// frame.
const QByteArray galleryMarker("TVP\x01", 4);

QJsonObject galleryInbox()
{
    struct Row {
        qint64 id;
        const char* from;
        qint64 fromUserId;
        const char* subject;
        const char* date;
        bool unread;
    };
    // Newest first. 101 and 104 are unread, which has to agree with the unread count of 2 that
    // main delivers, and the five rows have to agree with the totalCount below. The scenes pick
    // mails by these ids, so a changed id needs a change there too.
    const Row rows[] = {
        { 101, "bob", 4, "Door code for Saturday", "2026-01-02T09:41:00Z", true },
        { 102, "carol", 5, "Re: the ANSI art contest", "2026-01-02T08:15:00Z", false },
        { 103, "sysop", 1, "Welcome to the board", "2026-01-01T18:02:00Z", false },
        { 104, "dave", 6, "Photos from the meet-up", "2025-12-30T12:00:00Z", true },
        { 105, "erin", 7, "Your trade offer", "2025-12-28T16:30:00Z", false },
    };
    QJsonArray emails;
    for (const Row& row : rows)
        emails.append(QJsonObject { { "id", row.id }, { "fromUserId", row.fromUserId },
            { "fromUsername", row.from }, { "toUsername", "alice" }, { "subject", row.subject },
            { "date", row.date }, { "isUnread", row.unread } });
    return { { "type", "emailList" }, { "folder", "inbox" }, { "emails", emails }, { "totalCount", 5 } };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the gallery shows the "menu" scene.
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("menu");
    // Each name needs its branch in the timer below; a name without one would pass the check and
    // show just the plain window.
    const QStringList scenes { "menu", "selection", "move-menu", "hover", "more", "move", "report", "queued",
        "block" };
    if (!scenes.contains(scene)) {
        std::cerr << "usage: tavren-mail-actions-gallery " << scenes.join('|').toStdString() << "\n";
        // An unknown scene ends here, before any settings, session or window are made.
        return 2;
    }

    // The settings file lives in a temporary folder that is removed at exit, so the gallery leaves
    // no settings behind.
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    ManualScheduler clock;
    auto owned = std::make_unique<ScriptedTransport>();
    // Kept for playing the board's part, since `owned` is empty once it has been moved into the
    // services and on to the session. The pointer must not be used after the session is gone.
    ScriptedTransport* transport = owned.get();
    MailSession::Services services;
    services.transport = std::move(owned);
    services.scheduler = &clock;
    services.defaults = &defaults;
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = "Harbour Lights";
    board.host = "bbs.example";
    board.port = 2323;
    board.isTavren = true;
    MailSession session(board, "alice", "secret", std::move(services));
    session.connect();
    // The script's order matters: the link comes up, the welcome with the marker follows, and then
    // come the frames with the unread count, the folders and the inbox.
    transport->comeUp();
    transport->deliver("Welcome\r\n" + galleryMarker);
    transport->deliver(ScriptedTransport::jsonFrame({ { "type", "unreadCount" }, { "count", 2 } }));
    transport->deliver(ScriptedTransport::jsonFrame({ { "type", "folderList" },
        { "folders",
            QJsonArray { QJsonObject { { "name", "Work" } }, QJsonObject { { "name", "Archive" } } } } }));
    transport->deliver(ScriptedTransport::jsonFrame(galleryInbox()));

    ClientEmailViewServices viewServices;
    viewServices.scheduler = &clock;
    viewServices.defaults = &defaults;
    // Does nothing, so a request for a compose window has no effect in the gallery.
    viewServices.openCompose = [](MailSession&, const ComposeEmailState&) {};
    ClientEmailView view(session, ClientEmailView::Pane::split, viewServices);
    view.resize(1100, 640);
    view.move(20, 20);
    view.show();

    // Both helpers look the mail up by id when called, so they do not depend on its position in
    // the list.
    const auto indexOf = [&](qint64 id) { return view.model()->index(view.model()->rowOf(id)); };
    const auto targetOf = [&](qint64 id) {
        return MailTarget::inSession(session, view.model()->email(view.model()->rowOf(id)));
    };
    // The wait lets the event loop show and lay out the window first; the row's rectangle and its
    // place on the screen are worked out only after that. With `view` as context, the shot is
    // dropped if the view is destroyed before it fires.
    QTimer::singleShot(700, &view, [&] {
        const QRect row = view.list()->visualRect(indexOf(102));
        const QPoint at = view.list()->viewport()->mapToGlobal(row.center());
        if (scene == "menu") {
            view.rowControls()->showContextMenu(indexOf(102), at);
        } else if (scene == "selection") {
            // The menu is asked for on 103, a row inside the selection; a row outside it would get
            // its own full menu.
            view.setSelectedIds({ 102, 103 });
            view.rowControls()->showContextMenu(indexOf(103), at);
        } else if (scene == "move-menu") {
            auto* menu = new MailMoveMenu(targetOf(102), &view.actions(), &view);
            // popup() returns at once, so the menu cannot be a local. It deletes itself when
            // closed, and its parent, the view, deletes it otherwise.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        } else if (scene == "hover") {
            view.rowControls()->hover(indexOf(102));
        } else if (scene == "more") {
            view.actions().requestMore(targetOf(102));
        } else if (scene == "move") {
            view.actions().requestMove(targetOf(102));
        } else if (scene == "report") {
            view.actions().requestReport(targetOf(104));
        } else if (scene == "queued") {
            // The link has to drop before the report is sent, or the report would go straight out
            // instead of waiting. The sheet is then sent from code, so the result is on show
            // without a click.
            transport->lose();
            view.actions().requestReport(targetOf(104));
            view.actionsHost()->reportSheet()->send();
        } else if (scene == "block") {
            view.actions().requestBlock(targetOf(104));
        }
    });
    return app.exec();
}
