#include "FakeAppState.h"
#include "StandInWindows.h"

#include "app/ApplicationTermination.h"
#include "platform/Defaults.h"
#include "shell/ui/AppCommands.h"
#include "shell/ui/AppEvents.h"
#include "shell/ui/AppServices.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/TerminalAppDelegate.h"
#include "shell/ui/TextSizes.h"
#include "shell/ui/WindowFrameAutosaver.h"
#include "shell/ui/WindowFrameNames.h"
#include "shell/ui/WindowManager.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tavren {
namespace {

// Whatever reaches for the standard settings finds a folder of this test program's own.
struct PrivateConfigHome {
    // The one global object is built before the tests run, so the variable is set before any of
    // them opens settings. Members are initialised before the constructor's body, so dir exists
    // here although it is declared below, and its folder lasts as long as the program.
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
} privateConfigHome;

// A whole application over a fake state and a settings file of its own.
class AppShell : public testing::Test {
protected:
    void SetUp() override
    {
        // The termination flag belongs to the process, not to the application object. Left set by
        // an earlier test that quit, it would make this test's windows behave as if the
        // application were ending.
        ApplicationTermination::resetForTesting();
        makeApp();
    }

    void TearDown() override
    {
        // The application goes first, while the settings it refers to still exist, and the
        // deletions it left behind are carried out next. After this line state points at a
        // destroyed object.
        app.reset();
        flushDeletions();
        ApplicationTermination::resetForTesting();
    }

    // Builds a fresh application on the same settings, which is how a test acts out a second
    // launch. The fake state is new as well, so sessions and favourites added earlier are gone and
    // must be added again.
    void makeApp()
    {
        // The old application is destroyed before the new one is made, so two never exist at once.
        app.reset();
        auto fake = std::make_unique<FakeAppState>();
        // The application takes ownership of the fake; the plain pointer is only borrowed, and is
        // good until the next reset of app.
        state = fake.get();
        app = std::make_unique<TavrenClientApp>(defaults, std::move(fake));
        app->windows().setContentFactory(test::withStandInWindows(app->windows(), *state));
    }

    // deleteLater() only posts an event, and no event loop runs between the steps of a test.
    // Asking for this event type by name makes Qt carry the deletions out now; pointers to closed
    // windows are dead afterwards.
    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Titles are compared without their mnemonic marks, and only the items directly in each menu
    // are searched, not those of submenus. A missing title is recorded as a failure, and the
    // result is then null.
    static QAction* menuAction(AppWindow* window, const QString& title)
    {
        for (QAction* top : window->menuBar()->actions()) {
            for (QAction* each : top->menu()->actions()) {
                if (QString(each->text()).remove(u'&') == title)
                    return each;
            }
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
        return nullptr;
    }

    // Triggers a menu item of `window` with that window active, as a click or its shortcut would.
    void trigger(AppWindow* window, const QString& title)
    {
        // Activation comes first and the enabled states are refreshed next, so the item is judged
        // for the window that the command is about to act on.
        QApplication::setActiveWindow(window);
        AppCommands::refreshEnabled(*window);
        QAction* item = menuAction(window, title);
        // Triggering a disabled QAction does nothing and says nothing, so the state is checked
        // first. A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
        item->trigger();
    }

    // Hidden menus are left out, so a menu bar that merely hides one of its menus does not pass
    // for a whole one.
    static QStringList menuTitles(AppWindow* window)
    {
        QStringList titles;
        for (QAction* top : window->menuBar()->actions()) {
            if (top->isVisible())
                titles.append(QString(top->text()).remove(u'&'));
        }
        return titles;
    }

    // The result keeps the window manager's order and is a copy, so windows may be opened or
    // closed while a test walks through it.
    QList<AppWindow*> windowsOf(Scene scene) const
    {
        QList<AppWindow*> found;
        for (AppWindow* each : app->windows().windows()) {
            if (each->request().scene == scene)
                found.append(each);
        }
        return found;
    }

    // Only the state learns of the session; no window is opened. The default favourite is made
    // anew at each call, so two sessions belong to different boards unless a board is passed, and
    // std::nullopt gives a session without a board.
    QUuid addSession(Scene scene, std::optional<QUuid> favorite = QUuid::createUuid(), bool club = false)
    {
        const QUuid id = QUuid::createUuid();
        state->tables[scene].insert(id, SessionFacts { favorite, club });
        return id;
    }

    // The order matters: defaults builds its path from dir, and app refers to defaults, so they
    // are created in this order and destroyed in reverse.
    QTemporaryDir dir;
    Defaults defaults { dir.path() + "/tavren-terminal.conf" };
    FakeAppState* state = nullptr;
    std::unique_ptr<TavrenClientApp> app;
};

// Start-up

TEST_F(AppShell, RegistersDefaultsWithoutTouchingStoredValues)
{
    // Nothing has been stored yet, so what is read here are the registered values.
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 12, 12, 14 }));
    EXPECT_EQ(defaults.stringValue("notificationSoundName"), "wing-flap");
    for (const char* key : { "mailSoundEnabled", "mailBadgeEnabled", "notificationsEnabled",
             "notificationSound", "appBadgeEnabled", "chatNotificationsEnabled", "gameNotificationsEnabled" })
        EXPECT_TRUE(defaults.boolValue(key)) << key;

    // The second application registers its defaults over the same settings again. Values already
    // stored must win, or each launch would undo the user's choices.
    defaults.setValue("notificationSoundName", "chirp");
    defaults.setValue(TextSizes::mailKey, 20);
    makeApp();
    EXPECT_EQ(defaults.stringValue("notificationSoundName"), "chirp");
    EXPECT_EQ(TextSizes::read(defaults).mail, 20);
}

TEST_F(AppShell, StartOpensTheFavouritesWindowListingTheBoardsAndRunsTheRestoreOnce)
{
    state->favoriteList = { { QUuid::createUuid(), "Pellary BBS", "bbs.example.org", true },
        { QUuid::createUuid(), "Retro Hub", "retro.example.net", false } };
    // The restore only names a session to open. It has to be in the state's table as well, or its
    // window would count as stale and not open.
    const QUuid restored = addSession(Scene::mail);
    state->restoreOpens = { { Scene::mail, restored } };
    app->start({});

    AppWindow* favorites = app->windows().favoritesWindow();
    ASSERT_NE(favorites, nullptr);
    EXPECT_EQ(favorites->windowTitle(), "Favorites");
    // The size applies to the content, so the central widget is measured and not the window, which
    // also holds the menu bar.
    EXPECT_EQ(favorites->centralWidget()->size(), QSize(500, 400));
    auto* list = favorites->findChild<QListWidget*>("favoriteList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Pellary BBS");
    EXPECT_EQ(list->item(1)->text(), "Retro Hub");
    EXPECT_EQ(state->restoreRuns, 1);
    EXPECT_EQ(windowsOf(Scene::mail).size(), 1);

    // Hiding and showing the window delivers a second show. The restore belongs to the first one,
    // so its count must stay at one.
    favorites->hide();
    favorites->show();
    EXPECT_EQ(state->restoreRuns, 1);
}

// The icon comes once the first window has been drawn: the theme's, whose first lookup reads its whole
// index, only where the icon was installed for it to find, else the bundled drawing.
TEST_F(AppShell, TheThemeIconIsAskedForOnceTheFirstWindowIsUpWhereItIsInstalled)
{
    QTemporaryDir data;
    const QString apps = data.filePath("icons/hicolor/scalable/apps");
    ASSERT_TRUE(QDir().mkpath(apps));
    // An icon theme is found through its index file, so the folder needs this minimal one that
    // lists the directory the icon is copied to.
    QFile index(data.filePath("icons/hicolor/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                "[scalable/apps]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n");
    index.close();
    // The data folder, search paths and theme name apply to the whole process. They are kept here
    // and put back at the end, so later tests do not look for icons in a folder that is gone.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QIcon::setThemeSearchPaths({ data.filePath("icons") });
    QIcon::setThemeName("hicolor");

    // The pass without the icon has to come first, because the copy made in the second pass stays
    // in the theme folder.
    for (const bool installed : { false, true }) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        if (installed) {
            ASSERT_TRUE(QFile::copy(":/icons/tavren-terminal.svg", apps + "/tavren-terminal.svg"));
        }
        // An icon left from the pass before would satisfy the wait below at once, so each pass
        // starts without one.
        QApplication::setWindowIcon(QIcon());
        makeApp();
        EXPECT_TRUE(QApplication::windowIcon().isNull()) << "an icon was made before any window";
        app->start({});
        AppWindow* favorites = app->windows().favoritesWindow();
        ASSERT_NE(favorites, nullptr);
        // After start() returns there is still no icon. It comes only once events are processed,
        // which the wait on the next line does.
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }));
        EXPECT_TRUE(favorites->windowHandle()->isExposed());
        // A QIcon taken from the theme carries the name it was looked up by, while the bundled
        // drawing has none, so the name tells which of the two was used.
        EXPECT_EQ(QApplication::windowIcon().name(), installed ? "tavren-terminal" : "");
        EXPECT_FALSE(favorites->windowIcon().pixmap(32).isNull());
        app.reset();
    }

    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(AppShell, LogsTheLaunchThePushFailureAndTheExit)
{
    // The fixture's own application goes first, so that only the one built with the log file
    // writes to it. That one gets a fake of its own, and state must not be used in the rest of
    // this test.
    app.reset();
    const QString logFile = dir.filePath("client.log");
    Log::resetForTesting();
    Log::setDebugLogging(true);
    app = std::make_unique<TavrenClientApp>(
        defaults, std::make_unique<FakeAppState>(), logFile.toStdString());
    app->start({});
    app->terminate();
    // Debug logging is a switch for the whole process, so it is turned off again and the log reset
    // before the file is read.
    Log::setDebugLogging(false);
    Log::resetForTesting();

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString launch = QString::fromUtf8("TavrenClient launching \u2014 version ")
        + QString::fromStdString(Log::appVersion() + ", " + Log::platform());
    EXPECT_TRUE(text.contains(launch)) << text.toStdString();
    EXPECT_TRUE(text.contains("[Push] APNs registration failed: "));
    EXPECT_TRUE(text.contains("TavrenTerminal exiting"));
    // Both texts are known to be there from the checks above, so the positions really compare the
    // order of the lines and not a −1 for a missing one.
    EXPECT_LT(text.indexOf(launch), text.indexOf("TavrenTerminal exiting"));
}

// Menu commands, each through its menu item

TEST_F(AppShell, NewLocalShellOpensAnIndependentTerminalWindowEachTime)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, "New Local Shell");
    trigger(favorites, "New Local Shell");
    const QList<AppWindow*> terminals = windowsOf(Scene::terminal);
    ASSERT_EQ(terminals.size(), 2);
    // Two separate sessions are what keeps the windows apart: a second open for the same session
    // would return the first window.
    EXPECT_NE(terminals[0]->request().sessionID, terminals[1]->request().sessionID);
    EXPECT_EQ(state->tables[Scene::terminal].size(), 2);
    EXPECT_EQ(terminals[0]->windowTitle(), "Terminal");
    // A terminal window's own items use Ctrl+Shift.
    EXPECT_EQ(menuAction(terminals[0], "Favorites")->shortcut(), QKeySequence("Ctrl+Shift+1"));
    EXPECT_EQ(menuAction(favorites, "Favorites")->shortcut(), QKeySequence("Ctrl+1"));
}

TEST_F(AppShell, MailCommandsApplyInMailWindowsAndTheCheckMarkShowsInEveryWindow)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, "New Local Shell");
    AppWindow* terminal = windowsOf(Scene::terminal).front();
    app->windows().open({ Scene::mail, addSession(Scene::mail) });
    AppWindow* mail = windowsOf(Scene::mail).front();
    // The event hub is shared by all windows, and the spy counts from here on, so what the setup
    // above may have posted is not included.
    QSignalSpy posted(&AppEvents::shared(), &AppEvents::posted);

    // Neither of these windows shows mail, so the three mail commands are disabled in both, while
    // New Local Shell is not tied to a kind of window.
    for (AppWindow* window : { favorites, terminal }) {
        AppCommands::refreshEnabled(*window);
        EXPECT_FALSE(menuAction(window, "Save Message...")->isEnabled());
        EXPECT_FALSE(menuAction(window, "Raw Source")->isEnabled());
        EXPECT_FALSE(menuAction(window, "Paste as Quotation")->isEnabled());
        EXPECT_TRUE(menuAction(window, "New Local Shell")->isEnabled());
    }
    trigger(mail, "Save Message...");
    EXPECT_EQ(posted.size(), 1);

    // The check mark follows the application's flag, in every window.
    app->commands().perform(MenuCommand::rawSource, mail);
    // The command was given to the mail window, yet it is the terminal's menu that is read: the
    // flag belongs to the application, and the item is found only if its title already has the
    // check mark.
    EXPECT_EQ(menuAction(terminal, QString::fromUtf8("Raw Source \u2713"))->text(),
        QString::fromUtf8("&Raw Source \u2713"));
    EXPECT_TRUE(app->commands().isRawSourceVisible());
    app->commands().perform(MenuCommand::rawSource, mail);
    EXPECT_NE(menuAction(favorites, "Raw Source"), nullptr);

    QStringList names;
    for (const QList<QVariant>& each : posted)
        names.append(each.at(0).toString());
    // Raw Source posts its event both when it is switched on and when it is switched off, so it
    // appears twice after the single save.
    EXPECT_EQ(names, QStringList({ "saveAsEml", "showRawSource", "showRawSource" }));
}

TEST_F(AppShell, EveryWindowHasItsOwnWholeMenuBarActiveOrNot)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, "New Local Shell");
    AppWindow* terminal = windowsOf(Scene::terminal).front();
    const QStringList whole { "File", "Edit", "View", "Window", "Help" };
    // Each window in turn is made active and both bars are checked each time, so a bar that is
    // filled, emptied or handed over with activation fails in one of the passes.
    for (AppWindow* active : { favorites, terminal }) {
        QApplication::setActiveWindow(active);
        for (AppWindow* window : { favorites, terminal }) {
            EXPECT_EQ(menuTitles(window), whole);
            for (QAction* top : window->menuBar()->actions()) {
                for (QAction* item : top->menu()->actions())
                    EXPECT_TRUE(item->isSeparator() || item->menu() || item->parent() == window
                        || item->parent() == top->menu())
                        << "an item of one window only: " << item->text().toStdString();
            }
        }
    }
    // The same command has an action object for each window. This lets the shortcut and the
    // enabled state differ between an ordinary window and a terminal.
    EXPECT_NE(AppCommands::action(MenuCommand::favorites, *favorites),
        AppCommands::action(MenuCommand::favorites, *terminal));
}

// The Edit menu of an ordinary window acts on the focused field with the desktop's keys; a terminal window's
// offers the terminal's clipboard commands with its Ctrl+Shift keys.
TEST_F(AppShell, TheEditMenuActsOnTheFocusedFieldOrTheTerminal)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    auto* field = new QLineEdit(favorites);
    field->setText("hello world");
    field->show();
    // The window is activated before the field takes the focus, as a widget has the keyboard focus
    // only in the active window. The selection then covers "hello", the first five characters.
    QApplication::setActiveWindow(favorites);
    field->setFocus();
    field->setSelection(0, 5);
    // The clipboard is shared with the rest of the process and must be empty for the check that
    // Paste is disabled. The refresh after it lets the menu see the new state.
    QApplication::clipboard()->clear();
    AppCommands::refreshEnabled(*favorites);
    for (const char* title : { "Undo", "Redo", "Cut", "Copy", "Paste", "Select All" })
        ASSERT_NE(menuAction(favorites, title), nullptr) << title;
    EXPECT_EQ(menuAction(favorites, "Copy")->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(menuAction(favorites, "Copy")->shortcutContext(), Qt::WidgetShortcut)
        << "the field answers its keys itself";
    // Setting a line edit's text from code clears its undo history, so there is nothing to undo
    // until Cut below.
    EXPECT_FALSE(menuAction(favorites, "Undo")->isEnabled());
    EXPECT_FALSE(menuAction(favorites, "Paste")->isEnabled());
    trigger(favorites, "Cut");
    EXPECT_EQ(field->text(), " world");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    trigger(favorites, "Undo");
    EXPECT_EQ(field->text(), "hello world");
    // The clipboard still holds "hello" from the cut, and undo brought the text back to "hello
    // world". Pasting over the whole selection therefore leaves "hello".
    trigger(favorites, "Select All");
    trigger(favorites, "Paste");
    EXPECT_EQ(field->text(), "hello");

    trigger(favorites, "New Local Shell");
    AppWindow* terminal = windowsOf(Scene::terminal).front();
    // The focus is put on the terminal window itself, so no text field is in play and the menu has
    // to offer the terminal's own commands.
    QApplication::setActiveWindow(terminal);
    terminal->setFocus();
    AppCommands::refreshEnabled(*terminal);
    const std::pair<const char*, const char*> keys[]
        = { { "Copy", "Ctrl+Shift+C" }, { "Paste", "Ctrl+Shift+V" }, { "Select All", "Ctrl+Shift+A" } };
    for (const auto& [title, key] : keys) {
        QAction* item = menuAction(terminal, title);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), QKeySequence(key)) << title;
    }
    // Another window's menu speaks of that window's own field, whichever window is active.
    AppCommands::refreshEnabled(*favorites);
    // The terminal is still the active window here. The favourites window remembers its own focus
    // widget, and its menu must act on that field rather than on the terminal.
    EXPECT_TRUE(menuAction(favorites, "Select All")->isEnabled());
    menuAction(favorites, "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), "hello");
}

TEST_F(AppShell, BiggerAndSmallerMoveTheThreeSizesWithinTheirBounds)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    // One step below the caps: the first press reaches 24, 24, 28 and the second must change
    // nothing. Starting from 9, 9, 11 further down, two sizes are already at their floor and only
    // the third moves, to 10.
    TextSizes { 23, 23, 27 }.write(defaults);
    trigger(favorites, "Bigger");
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 24, 24, 28 }));
    trigger(favorites, "Bigger");
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 24, 24, 28 }));
    TextSizes { 9, 9, 11 }.write(defaults);
    trigger(favorites, "Smaller");
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 9, 9, 10 }));
}

TEST_F(AppShell, DefaultFontSizeResetsTheSizesAndGivesTheKeyWindowEightyByTwentyFourCells)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    TextSizes { 20, 18, 22 }.write(defaults);
    trigger(favorites, "Default Font Size");
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 12, 12, 14 }));
    // The expected size is worked out from the same font class at the size just restored, 12, so
    // it holds whatever cell size this machine's fonts give. Fractions are rounded only after
    // multiplying by 80 and 24.
    const TerminalFont font("Menlo", 12);
    EXPECT_EQ(favorites->centralWidget()->size(),
        QSizeF(80 * font.characterWidth(), 24 * font.lineHeight()).toSize());

    // Without a key window only the sizes are reset.
    favorites->resize(700, 300);
    const QSize before = favorites->size();
    TextSizes { 20, 18, 22 }.write(defaults);
    app->commands().perform(MenuCommand::defaultFontSize, nullptr);
    EXPECT_EQ(TextSizes::read(defaults), (TextSizes { 12, 12, 14 }));
    EXPECT_EQ(favorites->size(), before);
}

TEST_F(AppShell, FavoritesBringsTheSameWindowForwardOrOpensOneWhenNoneIsLeft)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, "New Local Shell");
    AppWindow* terminal = windowsOf(Scene::terminal).front();
    trigger(terminal, "Favorites");
    // The comparison is by pointer: the command must bring the same window forward, not replace it
    // with a new one of the same kind.
    EXPECT_EQ(windowsOf(Scene::favorites), QList<AppWindow*>({ favorites }));

    // From the flush on, the pointer favorites is dead, so the rest of the test asks the window
    // manager for the window again.
    favorites->close();
    flushDeletions();
    EXPECT_EQ(app->windows().favoritesWindow(), nullptr);
    trigger(terminal, "Favorites");
    EXPECT_NE(app->windows().favoritesWindow(), nullptr);
    EXPECT_EQ(windowsOf(Scene::favorites).size(), 1);
}

TEST_F(AppShell, CheckForUpdatesOpensTheOneUpdateWindowAndBroadcasts)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    QSignalSpy posted(&AppEvents::shared(), &AppEvents::posted);
    trigger(favorites, QString::fromUtf8("Check for Updates\u2026"));
    // The second press finds the window already open. It must not open another, but it must still
    // broadcast, hence one window and two events.
    trigger(favorites, QString::fromUtf8("Check for Updates\u2026"));
    ASSERT_EQ(windowsOf(Scene::softwareUpdate).size(), 1);
    EXPECT_EQ(windowsOf(Scene::softwareUpdate).front()->windowTitle(), "Software Update");
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.at(0).at(0).toString(), "com.tavren.client.checkForUpdates");
}

TEST_F(AppShell, SettingsAboutCloseAndQuit)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, QString::fromUtf8("Settings\u2026"));
    ASSERT_EQ(windowsOf(Scene::settings).size(), 1);
    EXPECT_EQ(windowsOf(Scene::settings).front()->centralWidget()->size(), QSize(520, 560));

    trigger(favorites, "About Tavren Terminal");
    // The box is found as a child of the window it was asked for from. That this line is reached
    // with the box still open also shows that the command does not wait for it to be closed.
    auto* about = favorites->findChild<QMessageBox*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    about->close();

    AppWindow* settings = windowsOf(Scene::settings).front();
    trigger(settings, "Close Window");
    flushDeletions();
    EXPECT_TRUE(windowsOf(Scene::settings).isEmpty());

    trigger(favorites, "Quit");
    // The menu item is checked through the request flag. The end itself is run by hand below,
    // twice, and the state must be told only once.
    EXPECT_TRUE(ApplicationTermination::isRequested());
    app->terminate();
    app->terminate();
    EXPECT_EQ(state->terminations, 1);
}

TEST_F(AppShell, TheWindowMenuListsTheOpenWindowsAfterFavoritesAndItsDivider)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    trigger(favorites, "New Local Shell");
    QMenu* windowMenu = nullptr;
    for (QAction* top : favorites->menuBar()->actions()) {
        if (top->text() == "&Window")
            windowMenu = top->menu();
    }
    ASSERT_NE(windowMenu, nullptr);
    // The window list is filled in when the menu is about to show, so the signal is sent twice:
    // items left from the first pass would make more than three in the second.
    for (int pass = 0; pass < 2; ++pass) {
        emit windowMenu->aboutToShow();
        const QList<QAction*> items = windowMenu->actions();
        // The favourites window once, as the command above the divider, not again in the list.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "&Favorites");
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2]->text(), "Terminal");
    }
    QApplication::setActiveWindow(windowsOf(Scene::terminal).front());
    windowMenu->actions()[0]->trigger();
    EXPECT_EQ(windowsOf(Scene::favorites).size(), 1);
}

// Windows of sessions

TEST_F(AppShell, OneWindowPerSessionNamedAfterItsBoard)
{
    const QUuid board = QUuid::createUuid();
    const QUuid chat = addSession(Scene::chat, board);
    AppWindow* first = app->windows().open({ Scene::chat, chat });
    AppWindow* again = app->windows().open({ Scene::chat, chat });
    // Opening a session that already has a window gives back that window, so callers need not look
    // for it first.
    EXPECT_EQ(first, again);
    EXPECT_EQ(windowsOf(Scene::chat).size(), 1);
    EXPECT_EQ(first->windowTitle(), "Chat");
    EXPECT_EQ(first->centralWidget()->minimumSize(), QSize(500, 400));
    // The frame is stored under the board's id and not the session's, so the next session of this
    // board finds it again.
    EXPECT_EQ(first->findChild<WindowFrameAutosaver*>()->name(), WindowFrameNames::chat(board));
    // Chat, mail and forums windows open at the trailing edge of the screen.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(first->frameGeometry().right(), visible.right(), 4);

    const QUuid club = addSession(Scene::terminal, board, true);
    // A shell without a board has only its session's id to be named after, as the last check
    // shows.
    const QUuid shell = addSession(Scene::terminal, std::nullopt);
    EXPECT_EQ(app->windows().open({ Scene::terminal, club })->findChild<WindowFrameAutosaver*>()->name(),
        WindowFrameNames::terminal(board, club, true));
    EXPECT_EQ(app->windows().open({ Scene::terminal, shell })->findChild<WindowFrameAutosaver*>()->name(),
        "terminal-" + WindowFrameNames::uuidText(shell));
}

TEST_F(AppShell, AStaleSessionOpensNothingButRunsTheRestoreAndFallsBackToTheFavourites)
{
    // The id was never added to the state. The application has not been started either, so it is
    // this failed open that runs the restore, and since the fake restores nothing, the favourites
    // window opens instead.
    EXPECT_EQ(app->windows().open({ Scene::chat, QUuid::createUuid() }), nullptr);
    EXPECT_EQ(state->restoreRuns, 1);
    EXPECT_TRUE(windowsOf(Scene::chat).isEmpty());
    ASSERT_EQ(windowsOf(Scene::favorites).size(), 1);

    // Once the restore has run, a stale window only goes away.
    app->windows().favoritesWindow()->close();
    flushDeletions();
    // A request without any session id is treated like one whose session is gone. With the restore
    // already done, no favourites window is opened in its place.
    EXPECT_EQ(app->windows().open({ Scene::mail, std::nullopt }), nullptr);
    EXPECT_EQ(state->restoreRuns, 1);
    EXPECT_TRUE(app->windows().windows().isEmpty());
}

TEST_F(AppShell, AStaleSessionWhoseRestoreOpensWindowsLeavesTheFavouritesClosed)
{
    const QUuid mail = addSession(Scene::mail);
    // The restore now has a window to open, and that is what keeps the favourites closed. Compare
    // the test above, where the restore opens nothing.
    state->restoreOpens = { { Scene::mail, mail } };
    EXPECT_EQ(app->windows().open({ Scene::forums, QUuid::createUuid() }), nullptr);
    EXPECT_EQ(windowsOf(Scene::mail).size(), 1);
    EXPECT_TRUE(windowsOf(Scene::favorites).isEmpty());
}

TEST_F(AppShell, ClosingASessionWindowClosesItsSessionExceptWhileTerminating)
{
    const QUuid mail = addSession(Scene::mail);
    const QUuid forums = addSession(Scene::forums);
    app->windows().open({ Scene::mail, mail })->close();
    flushDeletions();
    ASSERT_EQ(state->closed.size(), 1);
    EXPECT_EQ(state->closed[0], std::make_pair(Scene::mail, mail));

    AppWindow* window = app->windows().open({ Scene::forums, forums });
    // The window is opened before termination begins and closed after it. The count stays at one
    // from the mail window, because windows closed by a quit must leave their sessions alone.
    app->delegate().applicationShouldTerminate();
    window->close();
    flushDeletions();
    EXPECT_EQ(state->closed.size(), 1);

    // The state's own flag counts as well.
    makeApp();
    // The new state knows none of the earlier sessions and has an empty record of closed ones, so
    // it gets a session of its own.
    const QUuid other = addSession(Scene::mail);
    window = app->windows().open({ Scene::mail, other });
    state->terminating = true;
    window->close();
    EXPECT_TRUE(state->closed.isEmpty());
}

TEST_F(AppShell, AWindowWhoseSessionEndsClosesWithoutClosingAnythingElse)
{
    const QUuid first = addSession(Scene::mail);
    const QUuid second = addSession(Scene::mail);
    app->windows().open({ Scene::mail, first });
    app->windows().open({ Scene::mail, second });
    // The session is taken out of the table before the signal goes out, as the windows compare
    // themselves with the state when they hear it.
    state->tables[Scene::mail].remove(first);
    emit state->sessionsChanged();
    // Other posted events are delivered before the deletions, so a window that closes through a
    // queued call is already gone when the windows are counted.
    QCoreApplication::sendPostedEvents();
    flushDeletions();
    ASSERT_EQ(windowsOf(Scene::mail).size(), 1);
    EXPECT_EQ(windowsOf(Scene::mail).front()->request().sessionID, second);
    // The session ended by itself, so the closing window must not ask the state to close it once
    // more.
    EXPECT_TRUE(state->closed.isEmpty());
}

// Windows hand their actions to the process-wide services

TEST_F(AppShell, LinksBeforeTheFirstWindowWaitAndAreHandledInOrderWhenItShows)
{
    const FavoriteSummary board { QUuid::createUuid(), "Board", "bbs.example.org", true };
    state->favoriteList = { board };
    const QUuid session = QUuid::createUuid();
    state->forumsLogins.insert(board.id, session);

    // Both links lead to the same board and so to the same session. Each aims the forums at its
    // thread, in the order given, but together they open a single window.
    app->start({ "tavren://bbs.example.org/forum/A/thread/1", "tavren://bbs.example.org/forum/B/thread/2" });
    EXPECT_TRUE(app->services().pendingLinks.isEmpty());
    ASSERT_EQ(state->aimed.size(), 2);
    EXPECT_EQ(std::get<1>(state->aimed[0]), "A");
    EXPECT_EQ(std::get<1>(state->aimed[1]), "B");
    ASSERT_EQ(windowsOf(Scene::forums).size(), 1);
    EXPECT_EQ(windowsOf(Scene::forums).front()->request().sessionID, session);

    // Once a window has been shown, links are handled at once.
    app->delegate().openURLs({ QUrl("tavren://bbs.example.org/forum/C/thread/3") });
    // No show happens between the call and this check, so the link was routed within openURLs()
    // and did not wait in the pending list.
    EXPECT_EQ(state->aimed.size(), 3);
    EXPECT_EQ(windowsOf(Scene::forums).size(), 1);
}

TEST_F(AppShell, TheWindowShownLastHoldsTheOpenerAndTheLinkHandler)
{
    app->delegate().openURLs({ QUrl("https://example.org/") });
    // Links are queued as they come, even one that is no Tavren link. What they are is decided
    // when the first window takes them over.
    EXPECT_EQ(app->services().pendingLinks.size(), 1);
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    EXPECT_EQ(app->services().registeredBy, favorites);
    EXPECT_TRUE(app->services().pendingLinks.isEmpty());

    trigger(favorites, "New Local Shell");
    AppWindow* terminal = windowsOf(Scene::terminal).front();
    // Each window that is shown takes over the registration, so the opener and the link handler
    // belong to the newest one and not to the first.
    EXPECT_EQ(app->services().registeredBy, terminal);
    ASSERT_TRUE(app->services().favoritesOpener);
    ASSERT_TRUE(app->services().incomingLinkHandler);
}

// The delegate

TEST_F(AppShell, TrayFavoritesBringsTheExistingWindowForwardAndReopenShowsItOnlyWithoutVisibleWindows)
{
    app->start({});
    AppWindow* favorites = app->windows().favoritesWindow();
    // The menu is handed to the caller, who has to delete it.
    std::unique_ptr<QMenu> menu(app->delegate().dockMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* item = menu->actions().front();
    EXPECT_EQ(item->text(), "Favorites");
    EXPECT_TRUE(item->shortcut().isEmpty());
    item->trigger();
    EXPECT_EQ(windowsOf(Scene::favorites), QList<AppWindow*>({ favorites }));

    // A result of true means that nothing was done here. The delegate relies on the flag it is
    // given: with no window left and true passed, still nothing opens, and only false opens the
    // favourites and returns false.
    EXPECT_TRUE(app->delegate().shouldHandleReopen(true));
    favorites->close();
    flushDeletions();
    EXPECT_TRUE(app->windows().windows().isEmpty());
    EXPECT_TRUE(app->delegate().shouldHandleReopen(true));
    EXPECT_TRUE(app->windows().windows().isEmpty());
    EXPECT_FALSE(app->delegate().shouldHandleReopen(false));
    EXPECT_EQ(windowsOf(Scene::favorites).size(), 1);
}

TEST_F(AppShell, ASecondLaunchOpensItsLinksOrActsAsAReopen)
{
    app->start({});
    app->windows().favoritesWindow()->close();
    flushDeletions();
    // A hand-over without links acts as a reopen, and since no window is left the favourites come
    // back. With a link, below, the forums window is opened instead.
    app->delegate().handOver({});
    EXPECT_EQ(windowsOf(Scene::favorites).size(), 1);

    const FavoriteSummary board { QUuid::createUuid(), "Board", "bbs.example.org", true };
    state->favoriteList = { board };
    state->forumsLogins.insert(board.id, QUuid::createUuid());
    app->delegate().handOver({ "tavren://bbs.example.org/forum/F/thread/T" });
    EXPECT_EQ(windowsOf(Scene::forums).size(), 1);
}

// Frames, on the offscreen screen

TEST_F(AppShell, StoredFramesComeBackOnScreenAndClubWindowsGetTheirDefault)
{
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QUuid board = QUuid::createUuid();
    const QUuid first = addSession(Scene::forums, board);

    AppWindow* window = app->windows().open({ Scene::forums, first });
    // The frame starts 200 to the left of the screen and is 500 wider than it, so both its
    // position and its width have to be corrected later. Its top and height fit, and must survive
    // unchanged.
    window->setGeometry(visible.left() - 200, visible.top() + 40, visible.width() + 500, 520);
    const QString key = WindowFrameNames::storageKey(WindowFrameNames::forums(board));
    // The frame is stored as soon as the window is moved, before it is closed.
    ASSERT_FALSE(defaults.stringValue(key).isEmpty());
    window->close();
    flushDeletions();

    // Another session of the same board opens where the board's window was left, inside the screen.
    window = app->windows().open({ Scene::forums, addSession(Scene::forums, board) });
    // The width is cut to the screen's and the left edge moves to the screen's edge. The content's
    // top and height are still the 40 and 520 that were set, so only the axis that did not fit was
    // touched.
    EXPECT_EQ(window->frameGeometry().left(), visible.left());
    EXPECT_EQ(window->frameGeometry().width(), visible.width());
    EXPECT_EQ(window->geometry().top(), visible.top() + 40);
    EXPECT_EQ(window->geometry().height(), 520);

    // The board is the same as above, but a club window is stored under a name of its own. Nothing
    // is saved there yet, so it gets the centred default and not the forums window's frame.
    AppWindow* club = app->windows().open({ Scene::terminal, addSession(Scene::terminal, board, true) });
    EXPECT_NEAR(club->frameGeometry().center().x(), visible.center().x(), 1);
    EXPECT_NEAR(club->frameGeometry().center().y(), visible.center().y(), 1);
    EXPECT_LE(club->frameGeometry().width(), visible.width() * 0.8 + 1);
    // The 3:5 ratio is that of the content, so geometry() is used, which leaves out the window's
    // frame. The tolerance allows for rounding to whole pixels.
    EXPECT_NEAR(double(club->geometry().height()) / club->geometry().width(), 0.6, 0.01);
}

// At a large scale factor a window's least size can pass the screen's; it opens inside the screen all
// the same.
TEST_F(AppShell, AWindowWhoseLeastSizePassesTheScreenOpensInsideIt)
{
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    app->windows().setContentFactory([visible](const WindowRequest&, const std::optional<SessionFacts>&) {
        auto* content = new QWidget;
        content->setMinimumSize(visible.width() * 3 / 2, visible.height() * 3 / 2);
        return content;
    });
    AppWindow* window = app->windows().open({ Scene::mail, addSession(Scene::mail) });
    ASSERT_NE(window, nullptr);
    window->show();
    EXPECT_LE(window->width(), visible.width());
    EXPECT_LE(window->height(), visible.height());
    // The least size the window itself reports is checked too: if it were larger than the screen,
    // the window could be forced back to that size after opening.
    EXPECT_LE(window->minimumSizeHint().width(), visible.width());
    window->close();
}

} // namespace
} // namespace tavren
