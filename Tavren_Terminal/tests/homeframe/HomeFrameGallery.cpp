// The home window's frame as a user sees it, over made-up boards with mail, rooms and conversations:
// --tab boards|inbox|chat|games, --dark, --empty, --size WxH; on the inbox --hover N shows the hover buttons
// of its Nth message row, --menu N that row's context menu.  Looked at, not asserted.

#include "../home/SampleBoards.h"

#include "DarkPalette.h"
#include "app/AppState.h"
#include "app/SessionFactory.h"
#include "home/HomeRouter.h"
#include "home/ui/HomeFrame.h"
#include "home/ui/InboxMailList.h"
#include "home/ui/InboxTab.h"
#include "mail/ui/MailRowControls.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "status/FavoriteStatusMonitor.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// The gallery opens no session: every action answers with no id.
struct NoSessions final : SessionFactory {
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite&) override { return nullptr; }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override { return nullptr; }
    std::unique_ptr<AppChatSession> makeChatSession(const Favorite&, const QString&, const QString&) override
    {
        return nullptr;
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
};

// Falls back both when the option is absent and when it is the last argument with nothing after
// it.
QString argumentAfter(const QStringList& arguments, const QString& name, const QString& fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at < 0 || at + 1 >= arguments.size() ? fallback : arguments[at + 1];
}

// Seconds ago, in the records' numbers.
boardstatus::Date ago(double seconds)
{
    // Fractions of a second are dropped, as addSecs takes whole seconds.
    return boardstatus::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(qint64(-seconds)));
}

// Fills in mail, rooms and a direct conversation that vary with the board number, so that lists
// merged from several boards have different senders, ages and unread counts.
void addConversation(boardstatus::Status& status, int board)
{
    using boardstatus::DM;
    using boardstatus::MailItem;
    using boardstatus::Room;
    const QStringList senders { u"marisol"_s, u"kestrel_9"_s, u"the sysop"_s, u"night-owl"_s };
    for (int m = 0; m < 3; ++m) {
        // The ids 100 to 102 repeat on every board, so a message is identified only together with
        // its board. Message 0 is unread with a long subject, 1 belongs to a thread and 2 has no
        // subject; on board 1 the last also has no date. Ages grow by ten minutes per message and
        // seven hours per board, so message 0 on board 1 is 25800 s old, or 7 h 10 min.
        status.recentMail.append(MailItem { .id = 100 + m,
            .thread = m == 1 ? std::optional<qint64>(40) : std::nullopt,
            .from = senders[(m + board) % senders.size()],
            .subject = m == 2
                ? QString()
                : (m == 0 ? u"Tournament brackets for Saturday night — please read before joining"_s
                          : u"Re: the door game high scores"_s),
            .at
            = m == 2 && board == 1 ? std::nullopt : std::optional(ago(600.0 * (m + 1) + 3600.0 * board * 7)),
            .unread = m == 0 });
    }
    // Only board 0 has people in the lobby. The last text holds a line break, to show how a
    // one-line row copes with it. The games room has a topic but no last message, and its 120
    // unread on board 1 tries a three-digit count.
    status.chatRooms = {
        Room { .room = u"lobby"_s,
            .topic = u"Welcome"_s,
            .people = board == 0 ? QList<QString> { u"marisol"_s, u"bo"_s, u"cy"_s } : QList<QString> {},
            .lastFrom = u"bo"_s,
            .lastText = u"anyone up for a round?\nline two"_s,
            .at = ago(120.0 + board * 90000),
            .unread = board == 0 ? 3 : 0 },
        Room { .room = u"games"_s,
            .topic = u"Door games and scores"_s,
            .at = ago(86400.0 * (board + 2)),
            .unread = board == 1 ? 120 : 0 },
    };
    // Unread equals the board number, so board 0 shows a conversation that has been read and
    // boards 1 and 2 show one and two unread.
    status.dms = { DM { .with = board == 0 ? u"kestrel_9"_s : u"marisol"_s,
        .last = u"See you on the board tonight"_s,
        .at = ago(300.0 + board * 4000),
        .unread = board } };
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last, which removes the folder after everything that
    // uses files in it has gone.
    QTemporaryDir home;
    // Both variables are set before the application and any settings exist, so the gallery's files
    // stay out of the user's own folders and the logos go to the temporary cache.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    QApplication app(argc, argv);
    // Fusion draws from the palette, so --dark takes effect whatever the desktop's own style is.
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    const QStringList arguments = app.arguments();
    if (arguments.contains(u"--dark"_s))
        app.setPalette(tavren::test::darkPalette());

    Defaults defaults(home.filePath(u"user.conf"_s));
    Defaults suite(home.filePath(u"suite.conf"_s));
    sample::Boards boards;
    if (!arguments.contains(u"--empty"_s)) {
        // Comes after the application object, because drawing the logos needs fonts.
        boards = sample::boards(3, 2, 2);
        int index = 0;
        for (const Favorite& favorite : boards.favorites) {
            // Plain favourites lie between the boards, so a separate counter numbers the Tavren
            // ones 0, 1 and 2.
            if (favorite.isTavren)
                addConversation(boards.statuses[favorite.id], index++);
        }
    }
    QJsonArray stored;
    // Each favourite is copied, so the fixed creation time goes into the stored JSON and not into
    // boards.
    for (Favorite favorite : boards.favorites) {
        favorite.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        stored.append(favorite.toJson());
    }
    // Written before the state is constructed, so that the favourites are already in its settings.
    // With --empty this stores an empty array.
    defaults.setValue(
        FavoritesStore::standardStorageKey, QJsonDocument(stored).toJson(QJsonDocument::Compact));
    defaults.setValue(AppState::favoritesSeededKey, true);

    FavoriteStatusMonitor::Setup setup;
    setup.defaults = &defaults;
    setup.services = StatusServices::inactive();
    auto monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
    // The state takes ownership of the monitor below; this plain pointer stays usable while the
    // state lives.
    FavoriteStatusMonitor* records = monitor.get();
    // Sessions and clock are declared before the state, which keeps pointers to them, so they
    // outlive it.
    NoSessions sessions;
    ManualScheduler clock;
    AppState state(AppState::Services {
        &defaults, { &defaults, &suite, nullptr }, std::move(monitor), &sessions, &clock });
    // The records are keyed by the same ids as the stored favourites and are in place before the
    // frame is built.
    records->setStatuses(boards.statuses);

    BoardActions actions;
    // Only Tavren boards with an even index have a username, so the gallery shows boards both with
    // and without a login.
    actions.hasCredentials = [](const Favorite& favorite) { return favorite.username.has_value(); };
    HomeFrame::Services services;
    services.defaults = &defaults;
    HomeFrame frame(state, records, actions, std::move(services));
    const QString tab = argumentAfter(arguments, u"--tab"_s, u"boards"_s);
    // An unknown tab name ends up on boards.
    frame.router().setTab(tab == u"inbox"_s ? HomeTab::inbox
            : tab == u"chat"_s              ? HomeTab::chat
            : tab == u"games"_s             ? HomeTab::games
                                            : HomeTab::boards);
    const QStringList size = argumentAfter(arguments, u"--size"_s, u"1100x700"_s).split(u'x');
    // Set before resizing, because a widget never shrinks below its minimum: with --size 900 the
    // missing height reads as 0 and becomes 480.
    frame.setMinimumSize(760, 480);
    frame.resize(size.value(0).toInt(), size.value(1).toInt());
    frame.setWindowTitle(u"Tavren Terminal"_s);
    frame.show();
    // Once laid out: the row's place is known only then.
    QTimer::singleShot(300, &frame, [&frame, arguments] {
        InboxTab* inbox = frame.inboxTab();
        // Without an inbox tab there are no rows, so --hover and --menu have no effect.
        if (!inbox)
            return;
        QListView* list = inbox->messageList();
        // Without the option the row is -1, whose index is invalid, so nothing is hovered. Text
        // that is no number reads as 0, the first row.
        const QModelIndex hovered
            = list->model()->index(argumentAfter(arguments, u"--hover"_s, u"-1"_s).toInt(), 0);
        if (hovered.isValid())
            inbox->rowControls()->hover(hovered);
        const QModelIndex menu
            = list->model()->index(argumentAfter(arguments, u"--menu"_s, u"-1"_s).toInt(), 0);
        if (menu.isValid()) {
            // visualRect is in the viewport's coordinates, so the viewport, not the list, maps the
            // point to the screen.
            const QPoint at = list->visualRect(menu).center();
            inbox->rowControls()->showContextMenu(menu, list->viewport()->mapToGlobal(at));
        }
    });
    return app.exec();
}
