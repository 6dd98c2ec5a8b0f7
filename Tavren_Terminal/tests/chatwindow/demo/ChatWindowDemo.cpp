// tavren-chat-window-demo [--classic] [--font N] [--screen connecting|reconnecting|failed|lost]
//                         [--sheet report|block|blocked|delete] [--preview] [--history5000]
//                         [--actions hover|menu|mentions|editing|bell|panel|keyboard|keymenu] [--dark]
//                         [--idle-report SECONDS] [--in-application [--no-chat]]
// The real chat window over the scripted board (tests/peers/fakeboard/scripted_board.py) and the board's
// HTTP end for its picture: the showcase conversation (every kind, a bot, direct messages both ways, an
// edit, quotes, a link preview, a picture, reactions, two days and a backlog with the unread divider), or
// its 5,000-line history, with the toolbar, a menu, mentions, an edit or the bell opened for a look, or the
// keyboard's current message in the focused list (with its menu opened from the keyboard).  The
// connection screens run over a transport in this process, with the side panel's rooms, people and
// conversations.  For looking at.  --in-application opens the window as the application does, beside its
// favourites window, with its style, menus, notifier and status checks (--no-chat: the favourites window
// alone); --idle-report prints, every given number of seconds, the paints, timer events and other events
// each object received in that span, for finding what runs while nothing changes.
#include "DarkPalette.h"
#include "ScriptedBoardProcess.h"
#include "ScriptedTransport.h"

#include "app/AppState.h"
#include "app/SessionFactory.h"
#include "app/StatusMonitoring.h"
#include "boardsession/TelnetBoardTransport.h"
#include "chat/ChatSession.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatConversationHeader.h"
#include "chat/ui/ChatMessageActions.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ClientChatView.h"
#include "favorites/PushForgetting.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "platform/ui/KeyboardContextMenu.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/ShellStyle.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/WindowManager.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <map>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the status checks of the plain window: every method returns without doing
// anything. main hands it to AppState as a unique_ptr; the --in-application path builds no such
// object and runs with the application's own checks.
struct QuietMonitor final : StatusMonitoring {
    void setViewOpen(View, const QUuid&) override { }
    void removeOpenView(View, const QUuid&) override { }
    void markChatSeen(const QUuid&, const std::optional<QString>&, const std::optional<QString>&) override { }
    void refresh(const QList<Favorite>&, const LoginLookup&) override { }
};

// AppState receives this by pointer and does not own it, so main declares it before the state,
// which makes it outlive the state.
struct NoPush final : PushForgetting {
    void forgetBoard(const Favorite&) override { }
};

// Makes chat sessions only; the other kinds come back as null. makeChatSession reads `defaults`
// and `overTelnet` when it is called, so both have to be set before a chat session is created
// through AppState.
struct DemoSessions final : SessionFactory {
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite&) override { return nullptr; }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override { return nullptr; }
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        ChatSession::Services services;
        if (overTelnet) {
            auto owned = std::make_unique<TelnetBoardTransport>();
            owned->client().setGuidelinesLookup([] { return true; });
            services.transport = std::move(owned);
        } else {
            auto owned = std::make_unique<test::ScriptedTransport>();
            // The plain pointer is taken before the move, because `owned` is null afterwards. The
            // session's services own the transport from then on; this copy is what lets main play
            // the board's side of the connection.
            transport = owned.get();
            services.transport = std::move(owned);
        }
        // Borrowed, not owned: the settings must live at least as long as the session.
        services.defaults = defaults;
        return std::make_unique<ChatSession>(f, u, p, std::move(services));
    }
    std::unique_ptr<AppMailSession> makeMailSession(const Favorite&, const QString&, const QString&) override
    {
        return nullptr;
    }
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite&, const QString&, const QString&) override
    {
        return nullptr;
    }
    Defaults* defaults = nullptr;
    bool overTelnet = false;
    // Null until a session is made without Telnet, and still null over Telnet. Code that uses it
    // checks `overTelnet` first. A further session would replace it with its own transport.
    test::ScriptedTransport* transport = nullptr;
};

// Gives the argument that follows the first occurrence of `name`, or an empty string when the name
// is absent or stands last. Callers treat empty as "not given": `--font` at the very end leaves
// the font size alone.
QString argumentAfter(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Draws the sample picture in memory and returns it as PNG bytes, so no image file has to ship
// with the demo. Both the picture server's file and the --preview sheet use it.
QByteArray picture()
{
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(40, 90, 60));
    // The centre lies below the image, so only the top of the ellipse shows as a hill: 1100 - 500
    // puts its crest at y = 600, and it falls to about y = 727 at the left and right edges of the
    // 800-pixel-high picture.
    painter.drawEllipse(QPoint(600, 1100), 900, 500);
    // Ends the drawing before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps one JSON event in the transport's frame, so that the callers can write events as plain
// objects.
void deliver(test::ScriptedTransport& board, const QJsonObject& event)
{
    board.deliver(test::ScriptedTransport::jsonFrame(event));
}

// The board's HTTP end serving one picture from `folder`; its port, or 0.
quint16 startPictureServer(QProcess& server, const QString& folder)
{
    // The file is written before the server starts, and an empty picture counts as a failure just
    // like a file that cannot be opened.
    QFile file(folder + u"/sunset.png"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture()) <= 0)
        return 0;
    // Closing flushes the bytes to disk, where the separate server process can read them.
    file.close();
    server.start(u"/usr/bin/python3"_s,
        { QStringLiteral(TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/transfers/board_http_server.py"),
            u"--dir"_s, folder });
    if (!server.waitForStarted(10000))
        return 0;
    // Ready data may be only part of a line, so the loop waits until a whole one is there. The 10
    // seconds apply to each wait, not to the loop as a whole.
    while (!server.canReadLine()) {
        if (!server.waitForReadyRead(10000))
            return 0;
    }
    const QByteArray line = server.readLine().trimmed(); // "PORT <n>"
    // For "PORT 8123" the space is at 4, so the number is read from position 5. Text that is not a
    // number converts to 0, which is also the value for failure.
    return quint16(line.mid(line.indexOf(' ') + 1).toUInt());
}

// --- The actions, composer and side panel: the rooms, people and conversations they show, and one of them
// opened for a look (--actions).
void deliverPanelLists(test::ScriptedTransport& transport)
{
    // Each room leaves out different fields: lobby has no unread count, games no user count, and
    // sysops nothing but its name. The panel is thus seen with complete and with sparse rows.
    deliver(transport,
        { { "type", "channelList" },
            { "channels",
                QJsonArray {
                    QJsonObject { { "name", "lobby" }, { "topic", "Anything goes" }, { "users", 4 } },
                    QJsonObject { { "name", "games" }, { "topic", "Door games" }, { "unread", 3 } },
                    QJsonObject { { "name", "sysops" } } } } });
    // Four of the six names begin with "a", which gives the "@a" typed by `--actions mentions`
    // several candidates on the in-process screens. One of them is away and one is a bot.
    deliver(transport,
        { { "type", "userList" },
            { "users",
                QJsonArray { QJsonObject { { "name", "alice" } }, QJsonObject { { "name", "amber" } },
                    QJsonObject { { "name", "andy" }, { "away", true } },
                    QJsonObject { { "name", "archie" }, { "bot", true } }, QJsonObject { { "name", "bob" } },
                    QJsonObject { { "name", "carol" } } } } });
    deliver(transport,
        { { "type", "dmList" },
            { "conversations",
                QJsonArray { QJsonObject { { "channelName", "dm-alice-dave" }, { "otherUser", "dave" },
                    { "unreadCount", 3 }, { "lastMessage", "you there?" } } } } });
    deliver(transport,
        { { "type", "notifyPrefs" },
            { "prefs",
                QJsonArray { QJsonObject { { "target", "#sysops" }, { "muteUntil", "forever" } },
                    QJsonObject { { "target", "board" }, { "level", "mentions" } } } } });
}

// Opens the one thing named by `what`; an unknown name does nothing. The hover, menu and keyboard
// cases need a message from somebody else, while editing and mentions work whatever the
// conversation holds.
void openForALook(ClientChatView& view, ChatSession& session, const QString& what)
{
    ChatMessageListView* list = view.messageList();
    // Searches from the newest message back and returns a copy of the first match with its
    // rectangle in the list. Entries without a database id or of a kind other than "message" are
    // passed over, and the sender is compared without regard to case, so "Alice" counts as alice.
    // The rectangle holds only until the list scrolls or changes.
    const auto lastFrom = [&](bool own) -> std::optional<std::pair<ClientChatMessage, QRect>> {
        const ChatMessageList& messages = session.chatMessages();
        for (qsizetype at = messages.size() - 1; at >= 0; --at) {
            const ClientChatMessage& message = messages.at(at);
            const bool mine = message.username.compare(session.username(), Qt::CaseInsensitive) == 0;
            if (message.dbMessageId && message.type == u"message" && mine == own) {
                // lineRect takes a row of the list's entries, not an index into the messages, so
                // the index is translated first.
                const QRect rect = list->lineRect(list->entries().rowOfMessage(at));
                return std::pair { message, rect };
            }
        }
        return std::nullopt;
    };
    if (what == u"hover") {
        if (const auto found = lastFrom(false))
            view.messageActions()->hoverStarted(found->first, found->second, list->overlayParent());
    } else if (what == u"menu") {
        if (const auto found = lastFrom(false))
            view.messageActions()->showContextMenu(
                found->first, list->viewport()->mapToGlobal(found->second.center()));
    } else if (what == u"mentions") {
        view.composer()->setInput(u"thanks @a"_s);
    } else if (what == u"editing") {
        // An invented message that is never added to the session, so the composer can be shown
        // editing without the user having a message of their own in the list.
        ClientChatMessage own;
        own.id = QUuid::createUuid();
        own.type = u"message"_s;
        own.username = session.username();
        own.body = u"See you at eight, bring the maps"_s;
        own.dbMessageId = 1099;
        own.timestamp = QDateTime::currentDateTime();
        view.composer()->startEditing(own);
    } else if (what == u"bell") {
        // This call does not return until the menu is closed. It runs its own event loop
        // meanwhile, which is why the caller stops its polling timer beforehand.
        view.conversationHeader()->bellButton()->showMenu();
    } else if (what == u"keyboard" || what == u"keymenu") {
        // The window is activated first because a widget gets the keyboard focus only in the
        // active window. The Tab reason makes the focus arrive as it would from the keyboard, and
        // the current message is set before the menu is asked for.
        view.window()->activateWindow();
        list->setFocus(Qt::TabFocusReason);
        if (const auto found = lastFrom(false))
            list->setCurrentMessage(found->first.id);
        if (what == u"keymenu")
            openKeyboardContextMenu(list);
    }
}
// --- end of the actions' part

// Counts what every object receives, by kind, and prints it span by span (--idle-report).
class EventTally final : public QObject {
public:
    // Installed on the application, so it sees an event before the receiving object does. Counts
    // are kept by class, object name and kind: two unnamed objects of the same class share one
    // line.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const char* kind = type == QEvent::Paint ? "paint"
            : type == QEvent::UpdateRequest      ? "update-request"
            : type == QEvent::Timer              ? "timer"
            : type == QEvent::LayoutRequest      ? "layout-request"
                                                 : "other";
        const QString name = watched->objectName().isEmpty() ? QString() : u" "_s + watched->objectName();
        // A missing key starts at 0, so the first event of a span makes it 1.
        ++counts_[{
            QString::fromLatin1(watched->metaObject()->className()) + name, QString::fromLatin1(kind) }];
        // False passes the event on to its receiver; true would swallow it and stop the program
        // from working.
        return false;
    }
    // Prints the counts, then the timers running at this moment, and starts a new span. The report
    // timer's own event has already been counted when this runs, so it shows up as one QTimer
    // event.
    void print(int seconds)
    {
        std::fprintf(stderr, "--- events in the last %d s\n", seconds);
        // The map is sorted by its key, so lines come in order of class and object name, then
        // kind, not by how often something happened.
        for (const auto& [key, count] : counts_)
            std::fprintf(stderr, "%6d %-16s %s\n", count, qPrintable(key.second), qPrintable(key.first));
        // Windows are not children of the application object, so their trees are gathered
        // separately. An object that hangs under neither, such as a timer on main's stack, is
        // counted above but not listed here.
        QList<QObject*> objects = qApp->findChildren<QObject*>() << qApp;
        for (QWidget* window : QApplication::topLevelWidgets())
            objects += window->findChildren<QObject*>() << window;
        for (QObject* object : objects) {
            // A QTimer is registered under itself and so appears as QTimer, while an object that
            // called startTimer appears under its own class.
            for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(object)) {
                std::fprintf(
                    stderr, "  timer of %s every %d ms\n", object->metaObject()->className(), timer.interval);
            }
        }
        // Emptied after each report, so the figures belong to one span and do not add up over the
        // run.
        counts_.clear();
    }

private:
    std::map<std::pair<QString, QString>, int> counts_;
};

// The application itself over the scripted board (--in-application): its favourites window and, unless
// `withChat` is false, the board's chat window opened as the application opens one.
int runInApplication(
    QApplication& qt, Defaults& defaults, quint16 port, bool withChat, const QString& logFile)
{
    // The style is installed before the application object exists and opens its first window.
    ShellStyle::install();
    TavrenClientApp app(defaults, nullptr, logFile.toStdString());
    app.start({});
    if (withChat) {
        Favorite board;
        board.id = QUuid::createUuid();
        board.name = u"Tavren"_s;
        board.host = u"127.0.0.1"_s;
        board.port = port;
        board.isTavren = true;
        AppState* state = app.state().appState();
        // Without a state or a session the chat window is left out, and the program goes on with
        // the favourites window alone.
        if (const auto id = state ? state->createChatSession(board, u"alice"_s, u"secret"_s) : std::nullopt)
            app.windows().open({ Scene::chat, *id });
    }
    // The status is kept so that terminate() can run after the event loop has ended and before the
    // value is returned.
    const int status = qt.exec();
    app.terminate();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home; // the application's settings, caches and data: none of this machine's user's
    // argv is searched by hand because the environment has to be set before QApplication exists,
    // and the argument list is only available from that object.
    const bool inApplication = std::find_if(argv, argv + argc, [](const char* a) {
        return qstrcmp(a, "--in-application") == 0;
    }) != argv + argc;
    if (inApplication) {
        // Each variable gets a folder named after itself inside the temporary home, so the four
        // never share one.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
            qputenv(name, (home.path() + u'/' + QString::fromLatin1(name)).toUtf8());
    }
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    tavren::test::takeDarkOption(arguments);
    // Settings start empty in each run and are removed with the folder at the end, so one run's
    // options do not reach the next.
    QTemporaryDir settingsDir;
    Defaults defaults(settingsDir.filePath(u"demo.conf"_s));
    defaults.setValue(AppState::favoritesSeededKey, true);
    defaults.setValue(u"chatClassicLayout"_s, arguments.contains(u"--classic"_s));
    if (const QString size = argumentAfter(arguments, u"--font"_s); !size.isEmpty())
        defaults.setValue(u"chatFontSize"_s, size.toDouble());
    const QString screen = argumentAfter(arguments, u"--screen"_s);
    const QString sheet = argumentAfter(arguments, u"--sheet"_s);
    NoPush push;
    DemoSessions sessions;
    sessions.defaults = &defaults;
    // The absence of --screen selects the board over Telnet; any value selects the transport in
    // this process. The steps below follow this one flag.
    sessions.overTelnet = screen.isEmpty();

    // Declared before the server process and therefore destroyed after it: the process is ended
    // before its folder is removed.
    QTemporaryDir pictures;
    QProcess pictureServer;
    test::ScriptedBoardProcess scriptedBoard(u"scripted_board.py"_s, QProcess::ForwardedErrorChannel);
    if (sessions.overTelnet) {
        // A failure here gives port 0 and is not fatal; the conversation then comes up without its
        // picture. The board itself is required, and without it the demo exits with 1.
        const quint16 picturePort = startPictureServer(pictureServer, pictures.path());
        const QString scenario = arguments.contains(u"--history5000"_s) ? u"history5000"_s : u"showcase"_s;
        if (!scriptedBoard.start({ u"--scenario"_s, scenario, u"--picture-url"_s,
                u"http://127.0.0.1:%1/file/sunset.png"_s.arg(picturePort) })) {
            qWarning("the scripted board did not start");
            return 1;
        }
    }
    EventTally tally;
    QTimer report;
    // A missing or non-numeric value converts to 0, which leaves the tally uninstalled and the
    // timer stopped. With 30, the report comes every 30,000 ms.
    if (const int every = argumentAfter(arguments, u"--idle-report"_s).toInt(); every > 0) {
        app.installEventFilter(&tally);
        report.setInterval(every * 1000);
        // `every` is captured by value because it ends with this if statement, long before the
        // timer first fires.
        QObject::connect(&report, &QTimer::timeout, &tally, [&tally, every] { tally.print(every); });
        report.start();
    }
    // The application builds its own state and sessions, so this path leaves before those below.
    // The sheet, preview and action options act only on the single window made further down.
    if (inApplication) {
        return runInApplication(app, defaults, scriptedBoard.port(), !arguments.contains(u"--no-chat"_s),
            home.filePath(u"tavren-client.log"_s));
    }

    // The settings, push and session objects are passed by pointer. They are declared earlier in
    // main, so they are destroyed after the state that uses them.
    AppState state(AppState::Services { &defaults, { &defaults, &defaults, &push },
        std::make_unique<QuietMonitor>(), &sessions, &Scheduler::system() });

    Favorite board;
    board.id = QUuid::createUuid();
    board.name = u"Tavren"_s;
    board.host = u"127.0.0.1"_s;
    board.port = sessions.overTelnet ? scriptedBoard.port() : 2323;
    board.isTavren = true;
    const auto id = state.createChatSession(board, u"alice"_s, u"secret"_s);
    // The cast gives access to members of the concrete session, such as its message list, which
    // the polling below reads.
    auto* session = qobject_cast<ChatSession*>(state.chatSession(*id));

    // Declared after the state, so the view is gone before the session it refers to.
    ClientChatView view(
        *session, state, [] { QApplication::quit(); }, &defaults);
    view.resize(650, 700);
    view.show();

    // Runs on the first turn of the event loop, once the view is shown and listening. Capturing
    // main's locals by reference works because exec() runs inside main. The connecting screen
    // returns before comeUp(), so its connection never gets further.
    QTimer::singleShot(0, &view, [&] {
        if (sessions.overTelnet || screen == u"connecting")
            return;
        test::ScriptedTransport& transport = *sessions.transport;
        transport.comeUp();
        if (screen == u"failed") {
            transport.deliver("Auto-login failed\r\n");
            return;
        }
        // The length is given so that exactly four bytes are sent: the three letters and the byte
        // 1. They go out before any JSON event. The reconnecting screen drops the line straight
        // after them, with no conversation delivered.
        transport.deliver("Welcome\r\n" + QByteArray("TVP\x01", 4));
        if (screen == u"reconnecting") {
            transport.lose();
            return;
        }
        deliver(transport,
            { { "type", "users" },
                { "users",
                    QJsonArray {
                        QJsonObject { { "name", "bob" } }, QJsonObject { { "name", "carol" } } } } });
        deliver(transport, { { "type", "channel" }, { "name", "lobby" } });
        deliverPanelLists(transport);
        // The line drops after 1.5 seconds, so the rooms and people are in place first. The
        // pointer is read from `sessions` because the local reference has gone out of scope when
        // this fires.
        if (screen == u"lost")
            QTimer::singleShot(1500, &view, [&] { sessions.transport->lose(); });
    });
    // Sheets and the preview once the conversation is there (over Telnet that takes a moment).
    QTimer ready;
    ready.setInterval(100);
    QObject::connect(&ready, &QTimer::timeout, &view, [&] {
        // Tried again every 100 ms until the board has sent enough: 17 messages wait for another
        // turn, 18 go on. Without Telnet the first turn goes ahead, even with an empty list.
        if (sessions.overTelnet && session->chatMessages().size() < 18)
            return;
        // Stopped before anything opens, since a menu that runs its own event loop would otherwise
        // let this timer fire again and open things twice.
        ready.stop();
        // The target is written out here rather than looked up, so the report sheet also opens on
        // a screen that has no messages.
        if (sheet == u"report")
            view.setReportTarget(ReportTarget { u"chat"_s, 1002, u"bob"_s,
                u"Morning all! Anyone up for a game of **Trade Wars** tonight?"_s, true });
        else if (sheet == u"block")
            view.setBlockTarget(u"bob"_s);
        else if (sheet == u"blocked")
            view.setShowingBlocked(true);
        else if (sheet == u"delete")
            view.setConfirmingDelete(
                session->chatMessages().isEmpty() ? ClientChatMessage {} : session->chatMessages().last());
        // Independent of the sheet above, so both can be asked for together. The picture is drawn
        // afresh and does not depend on the picture server.
        if (arguments.contains(u"--preview"_s))
            view.showPreview(picture(), u"sunset.png"_s);
        if (const QString actions = argumentAfter(arguments, u"--actions"_s); !actions.isEmpty())
            openForALook(view, *session, actions);
    });
    // The first turn comes about 1,700 ms after the start (1,600 plus one interval of 100), which
    // is after the lost screen has dropped its line at 1,500. qOverload picks the start() without
    // arguments, which keeps the interval set above.
    QTimer::singleShot(1600, &ready, qOverload<>(&QTimer::start));
    return app.exec();
}
