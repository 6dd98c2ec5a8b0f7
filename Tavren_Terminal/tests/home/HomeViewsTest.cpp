/*
 * Tests the home window's small widgets, its symbols and the inbox list model. The widgets are
 * drawn off screen with grab() and judged by single pixels, ink counts or accessible names, while
 * the model is fed successive lists and watched through its signals. Logos are read from a cache
 * folder that storeLogo() fills in advance; `privateHome` must have moved that folder to a
 * temporary place before the cache first asks for it. The palette and the icon theme belong to the
 * whole program, so a test that changes them saves the old values and puts them back at its end.
 */
#include "home/ui/ActionTile.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardIcon.h"
#include "home/ui/ConnectButton.h"
#include "home/ui/GameLogo.h"
#include "home/ui/GamesTile.h"
#include "home/ui/HomePalette.h"
#include "home/ui/InboxMailModel.h"
#include "home/ui/LogoPicture.h"
#include "home/ui/MutedBell.h"
#include "home/ui/OnlinePill.h"
#include "home/ui/ProtocolTag.h"

#include "home/HomeFaces.h"
#include "mail/ui/EmailRowView.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "platform/ui/SymbolIconEngine.h"
#include "platform/ui/Symbols.h"
#include "status/LogoCache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Board;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Status;

// Caches and settings of the whole program in a fresh folder, set before the logo cache reads its path.
struct PrivateHome {
    // The folder is a member and therefore exists before this body asks for its path. Qt's
    // standard locations follow these two variables on Linux.
    PrivateHome()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(u"cache"_s).toUtf8());
    }
    QTemporaryDir dir;
};
// An object at namespace scope: its constructor runs at program start, ahead of the test bodies,
// and its destructor removes the folder at exit.
const PrivateHome privateHome;

// Far from the tints the tests give their boards and games, so a pixel of this colour must come
// from the stored picture.
const QColor logoColour(200, 30, 140);

// A logo already in the cache folder, as a finished download leaves it.
void storeLogo(const QString& host, const QString& id, LogoCache::Shape shape, const QString& version)
{
    const QString folder = LogoCache::defaultDirectory();
    QDir().mkpath(folder);
    // The same square image serves the wide shape too: with one colour throughout, the centre
    // pixel looks the same however the picture is scaled.
    QImage image(70, 70, QImage::Format_RGB32);
    image.fill(logoColour);
    // The cache's own fileName() makes the name from host, id, shape and version, so a view finds
    // the picture just when it asks with the same four values.
    ASSERT_TRUE(image.save(folder + u'/' + LogoCache::fileName(host, id, shape, version), "PNG"));
}

// The host is a parameter because it is part of a logo's key and has to match the one given to
// storeLogo().
Favorite board(const QString& name, const QString& host)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = name;
    favorite.host = host;
    return favorite;
}

// Renders the widget without showing it. The middle is worked out from the image's size rather
// than the widget's, so it also holds at a pixel ratio other than 1.
QColor centre(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(HomeViews, IconShowsTheSquareLogoAndBannerFallsBackToTheNameWithoutAWideOne)
{
    storeLogo(u"127.0.0.1"_s, u"board"_s, LogoCache::Shape::square, u"v1"_s);
    Board record;
    record.https = 1; // closed on loopback, and never asked: the picture is on disk
    // A square version and no wide one: the same record must give the icon a logo and the banner
    // none.
    record.logos = { { u"square"_s, u"v1"_s } };
    record.tint = u"#1E90FF"_s;
    const Status status { .board = record };
    const Favorite favorite = board(u"Logo Board"_s, u"127.0.0.1"_s);

    BoardIcon icon(favorite, status);
    EXPECT_TRUE(icon.showsLogo());
    EXPECT_EQ(centre(icon), logoColour);

    BoardBanner banner(favorite, status);
    // A widget outside a layout is not sized by its heightForWidth(), so the test applies it by
    // hand. At 350 wide it gives 100.
    banner.resize(350, banner.heightForWidth(350));
    EXPECT_FALSE(banner.showsLogo());
    EXPECT_EQ(banner.height(), 100);
    const QImage picture = banner.grab().toImage();
    // The sample lies in the top right corner, clear of the name. The tint #1E90FF is 30, 144, 255
    // in decimal.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, 2), QColor(30, 144, 255)); // the board's tint behind
}

TEST(HomeViews, BannerDrawsTheWideLogoAtItsProportionsAndTheNameOnAStripOfAtLeast64)
{
    storeLogo(u"127.0.0.1"_s, u"board"_s, LogoCache::Shape::wide, u"w7"_s);
    Board record;
    record.https = 1;
    record.logos = { { u"wide"_s, u"w7"_s } };
    const Favorite favorite = board(u"Wide Board"_s, u"127.0.0.1"_s);
    BoardBanner banner(favorite, Status { .board = record });
    EXPECT_TRUE(banner.showsLogo());
    EXPECT_EQ(banner.heightForWidth(350), 100);
    // The proportions are 7 to 2: 350 wide gives 100 high, and 140 wide gives 140 * 2 / 7 = 40,
    // which stays below the minimum of 64.
    EXPECT_EQ(banner.heightForWidth(140), 40); // a logo is never stretched to the name's strip
    banner.resize(350, 100);
    EXPECT_EQ(centre(banner), logoColour);

    // The picture is still on disk, but without a status no logo version is known, so the banner
    // shows the name.
    BoardBanner named(favorite, std::nullopt);
    EXPECT_FALSE(named.showsLogo());
    // The proportions alone would give 40 here; the strip for the name raises it to 64.
    EXPECT_EQ(named.heightForWidth(140), 64);
}

TEST(HomeViews, ALogoViewTakesUpOnlyItsOwnKeyWhenTheCachePublishes)
{
    QTemporaryDir folder;
    // A cache of its own over an empty folder, so pictures stored by other tests cannot be found.
    LogoCache cache(folder.path());
    QWidget owner;
    owner.resize(44, 44);
    LogoPicture picture(
        owner, [&] { return owner.size(); }, &cache);
    // Port 1 on loopback refuses: the download fails and the picture comes from the folder later.
    picture.setSource(u"127.0.0.1"_s, 1, u"board"_s, LogoCache::Shape::square, u"v9"_s);
    EXPECT_FALSE(picture.hasImage());

    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(logoColour);
    ASSERT_TRUE(image.save(
        folder.filePath(LogoCache::fileName(u"127.0.0.1"_s, u"board"_s, LogoCache::Shape::square, u"v9"_s)),
        "PNG"));
    // The signal is sent by hand in place of a finished download. The wanted file is already on
    // disk by now, yet a key that differs in the id alone must not make the picture load it.
    emit cache.imageLoaded(LogoCache::key(u"127.0.0.1"_s, u"other"_s, LogoCache::Shape::square, u"v9"_s));
    EXPECT_FALSE(picture.hasImage());
    emit cache.imageLoaded(LogoCache::key(u"127.0.0.1"_s, u"board"_s, LogoCache::Shape::square, u"v9"_s));
    EXPECT_TRUE(picture.hasImage());
    // The stored image is 10 by 10; it is scaled up to the size asked for, at a pixel ratio of 1.
    EXPECT_EQ(picture.pixmap(QSize(44, 44), 1.0).size(), QSize(44, 44));
}

TEST(HomeViews, IconWithoutALogoIsTheLetterOnTheFallbackTint)
{
    const Favorite favorite = board(u"3rd Street BBS"_s, u"127.0.0.1"_s);
    BoardIcon icon(favorite, std::nullopt);
    EXPECT_FALSE(icon.showsLogo());
    const QImage picture = icon.grab().toImage();
    // A point near the top edge, away from the strokes of the letter, where the bare background
    // shows. Comparing rgb() leaves the alpha out.
    EXPECT_EQ(picture.pixelColor(22, 4).rgb(), home::boardTintFallback.rgb());
}

TEST(HomeViews, WideGameLogoKeepsItsProportionsAndFallsBackToTheTint)
{
    const Game game { .id = u"chess"_s, .name = u"Chess"_s, .tint = u"#0E3A24"_s };
    GameLogo logo(u"127.0.0.1"_s, std::nullopt, game, LogoCache::Shape::wide);
    // The same 7 to 2 as for a board's banner, here without any picture to take the proportions
    // from.
    EXPECT_EQ(logo.heightForWidth(350), 100);
    logo.resize(350, 100);
    EXPECT_FALSE(logo.showsLogo());
    // Sampled near the left edge, clear of the name in the middle. The tint #0E3A24 is 14, 58, 36
    // in decimal.
    EXPECT_EQ(logo.grab().toImage().pixelColor(10, 50), QColor(14, 58, 36));
}

TEST(HomeViews, GamesTileIsGoldWithAWaitingMoveAndNeutralWithout)
{
    const Favorite favorite = board(u"B"_s, u"127.0.0.1"_s);
    const Game waiting {
        .id = u"kestrune"_s, .name = u"Kestrune"_s, .yourMove = { Move { .game = 1 }, Move { .game = 2 } }
    };
    GamesTile gold(favorite, Status { .games = { waiting } }, {});
    GamesTile neutral(favorite, Status { .games = { Game { .id = u"chess"_s, .name = u"Chess"_s } } }, {});
    for (GamesTile* tile : { &gold, &neutral })
        tile->resize(90, 66);
    // One game with two waiting moves counts as 2: moves are counted, not games.
    EXPECT_EQ(gold.waitingCount(), 2);
    EXPECT_EQ(gold.accessibleName(), u"Games, 2 new"_s);
    EXPECT_EQ(neutral.accessibleName(), u"Games"_s);
    // Both tiles were given the same size, so this point in the lower left means the same place in
    // either picture.
    const QColor goldFill = gold.grab().toImage().pixelColor(8, 50);
    const QColor neutralFill = neutral.grab().toImage().pixelColor(8, 50);
    EXPECT_EQ(goldFill.rgb(), home::goldDeep.rgb());
    EXPECT_NE(neutralFill.rgb(), home::goldDeep.rgb());
    // The badge corner: gold with the count, nothing without.
    EXPECT_EQ(gold.grab().toImage().pixelColor(gold.width() - 3, 7).rgb(), home::gold.rgb());
}

TEST(HomeViews, GamesMenuItemsAreTheNameAndHeadlineAsPlainText)
{
    const Favorite favorite = board(u"B"_s, u"127.0.0.1"_s);
    QStringList launched;
    BoardActions actions;
    actions.game = [&](const Favorite&, const QString& launch) { launched.append(launch); };
    const Game game { .id = u"door"_s, .name = u"<b>Door</b>"_s };
    GamesTile tile(favorite, Status { .clubOpen = true, .games = { game } }, actions);
    const QList<QAction*> items = tile.menu()->actions();
    ASSERT_EQ(items.size(), 2); // the board's game, then the added club, last
    // A game's entry is a widget inside the menu, while the club's is an ordinary action with a
    // text. The cast gives null for the latter kind, hence the assertion before it is used.
    auto* first = qobject_cast<QWidgetAction*>(items[0]);
    ASSERT_NE(first, nullptr);
    const QList<QLabel*> labels = first->defaultWidget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), u"<b>Door</b>"_s);
    // Left to guess the format, a QLabel would take the tags for markup and show a bold "Door". A
    // game's name comes from the board's status and has to appear letter by letter.
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[1]->text(), u"<b>Door</b>"_s); // a generic game's headline is its name
    EXPECT_TRUE(items[1]->text().startsWith(u"The Pellary Club"_s));
    // A click lands on the item's widget, which the menu would not turn into the action by itself.
    QTest::mouseClick(first->defaultWidget(), Qt::LeftButton);
    // One click launches once, and the id "door" is passed on in upper case.
    EXPECT_EQ(launched, QStringList { u"DOOR"_s });
}

TEST(HomeViews, ControlsCarryTheirAccessibleNames)
{
    // Shared by both buttons: it must read 1 after the first click and 2 after the second, so a
    // click that ran its action twice would be noticed.
    int runs = 0;
    ActionTile mail(u"Mail"_s, u"envelope"_s, false, 3, false, [&] { ++runs; });
    EXPECT_EQ(mail.accessibleName(), u"Mail, 3 new"_s);
    mail.click();
    EXPECT_EQ(runs, 1);
    ConnectButton connect([&] { ++runs; });
    EXPECT_EQ(connect.accessibleName(), u"Connect Terminal"_s);
    connect.click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ProtocolTag(ConnectionProtocol::ssh).accessibleName(), u"SSH"_s);
    // Being offline outweighs the count of 5 in the same status.
    OnlinePill offline(Status { .onlineCount = 5, .offline = true });
    EXPECT_EQ(offline.text(), u"Offline"_s);
    OnlinePill nobody(Status {});
    EXPECT_TRUE(nobody.isHidden());
}

TEST(HomeViews, MutedBellFollowsTheStoredSettingWithoutARefresh)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(u"settings.conf"_s));
    const Favorite favorite = board(u"B"_s, u"127.0.0.1"_s);
    MutedBell bell(favorite, &defaults);
    EXPECT_FALSE(bell.showsBell());
    // The setting is a list separated by commas. The other entry in front proves that the board's
    // id is found inside the list and not just when it is the whole text.
    defaults.setValue(QLatin1String(ChatNotifier::mutedBoardsKey), u"X,"_s + Favorite::idText(favorite.id));
    // Nothing was called on the bell since the setting changed, so the change must have reached it
    // by itself.
    EXPECT_TRUE(bell.showsBell());
    EXPECT_EQ(bell.accessibleName(), u"Notifications muted"_s);
    const QImage drawn = bell.grab().toImage();
    bool inked = false;
    // Any pixel that differs from the window colour counts as drawn, and both loops stop at the
    // first one.
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = drawn.pixelColor(x, y) != bell.palette().color(QPalette::Window);
    EXPECT_TRUE(inked);
    // The list is not empty now, it merely lacks this board, so the bell must go by the id and not
    // by whether the setting holds anything.
    defaults.setValue(QLatin1String(ChatNotifier::mutedBoardsKey), u"X"_s);
    EXPECT_FALSE(bell.showsBell());
}

TEST(HomeViews, EveryHomeSymbolDrawsWithoutADesktopTheme)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // With no search path left, no icon can come from a desktop theme on disk.
    QIcon::setThemeSearchPaths({});
    const QString names[] = { u"gamecontroller"_s, u"terminal"_s, u"bell.slash.fill"_s, u"bell.slash"_s,
        u"envelope"_s, u"bubble.left.and.bubble.right"_s, u"text.bubble"_s, u"ellipsis"_s,
        u"rectangle.grid.1x2"_s, u"chevron.right"_s, u"person.crop.circle.badge.questionmark"_s,
        u"arrow.up"_s, u"arrow.down"_s, u"tray"_s,
        // The boards tab's header: drawn without asking the icon theme, whose first lookup is a good part of
        // a start's work and loads every picture format.
        u"plus"_s, u"chevron.left"_s, u"arrow.clockwise"_s, u"list.bullet"_s, u"globe"_s,
        u"textformat.size"_s, u"textformat.size.larger"_s, u"textformat.size.smaller"_s };
    // A symbol passes when more than ten pixels are more than half opaque, which rules out a blank
    // picture and a few stray dots.
    for (const QString& name : names) {
        EXPECT_TRUE(hasBundledSymbol(name)) << name.toStdString();
        const QImage image = symbolPixmap(name, 24, Qt::red).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        EXPECT_GT(inked, 10) << name.toStdString();
        EXPECT_FALSE(symbolIcon(name).isNull()) << name.toStdString();
    }
    // Reached even when a symbol failed, because the checks in the loop record a failure without
    // leaving the test.
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST(HomeViews, PaletteJudgesDarkByTheWindowLightness)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_FALSE(HomePalette::isDark(light));
    EXPECT_TRUE(HomePalette::isDark(dark));
    // In a light palette the card is solid white. In a dark one it is the same white at 7 percent
    // opacity, and a tile at 6, so the window shows through.
    EXPECT_EQ(HomePalette::card(light), QColor(Qt::white));
    EXPECT_EQ(HomePalette::card(dark).rgb(), QColor(Qt::white).rgb());
    // QColor stores alpha as an integer, so the fraction read back may be slightly off and is
    // compared with a tolerance.
    EXPECT_NEAR(HomePalette::card(dark).alphaF(), 0.07, 0.001);
    EXPECT_EQ(HomePalette::tile(dark).rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(HomePalette::tile(dark).alphaF(), 0.06, 0.001);
}

// A row of the inbox's model: `id` is board letter, "-", mail id.
InboxMailModel::Row inboxModelRow(const QString& id, bool unread = true)
{
    ClientEmail email;
    // Takes what follows the first dash: "a-1" becomes mail id 1 on "Board a". "b-1" has mail id 1
    // as well, so the row's full text id is what tells the two apart.
    email.id = id.section(u'-', 1).toLongLong();
    email.subject = u"About "_s + id;
    email.isUnread = unread;
    return { id, email, u"Board "_s + id.section(u'-', 0, 0) };
}

// Keeps the rows' order, so comparing the result checks the order along with the content.
QStringList inboxModelIds(const InboxMailModel& model)
{
    QStringList ids;
    for (const InboxMailModel::Row& row : model.rows())
        ids.append(row.id);
    return ids;
}

TEST(InboxMailModel, ANewListTellsOnlyWhatChangedSoTheRowUnderThePointerStays)
{
    InboxMailModel model;
    // Checks the model's structure and signals on each change and, in this mode, aborts the
    // program at the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({ inboxModelRow(u"a-1"_s), inboxModelRow(u"b-1"_s), inboxModelRow(u"a-2"_s) });
    // The spies start after the first list was set, so the counts below belong to the later
    // changes alone.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Stands for the row under the pointer. Qt moves a persistent index along when rows are
    // inserted or removed, whereas a model reset makes it invalid.
    const QPersistentModelIndex hovered = model.index(1);

    // Marked read: the row changes in place.
    model.setRows({ inboxModelRow(u"a-1"_s), inboxModelRow(u"b-1"_s, false), inboxModelRow(u"a-2"_s) });
    EXPECT_EQ(hovered.row(), 1);
    EXPECT_FALSE(model.email(1).isUnread);
    // Two of the three rows are unchanged and must not be announced.
    EXPECT_EQ(changes.count(), 1);

    // One goes, a newer one comes on top: the hovered row is still the same message.
    model.setRows({ inboxModelRow(u"a-3"_s), inboxModelRow(u"b-1"_s, false), inboxModelRow(u"a-2"_s) });
    // "a-1" is removed above it and "a-3" inserted above it. The two shifts cancel out, which
    // leaves the index at row 1.
    EXPECT_EQ(hovered.row(), 1);
    EXPECT_EQ(inboxModelIds(model), (QStringList { u"a-3"_s, u"b-1"_s, u"a-2"_s }));
    EXPECT_EQ(model.rowOf(u"a-2"_s), 2);
    // An id that is no longer in the list gives -1.
    EXPECT_EQ(model.rowOf(u"a-1"_s), -1);

    // Deleted: its row goes.
    model.setRows({ inboxModelRow(u"a-3"_s), inboxModelRow(u"a-2"_s) });
    // The index became invalid because its row was removed; the reset count of zero below rules
    // out the other cause.
    EXPECT_FALSE(hovered.isValid());
    EXPECT_EQ(resets.count(), 0);

    // A kept row that moved (its date changed) lays the list out afresh.
    model.setRows({ inboxModelRow(u"a-2"_s), inboxModelRow(u"a-3"_s) });
    // "a-3", "a-2" turned into "a-2", "a-3". Both rows were kept but their order changed, and the
    // model answers that with one reset rather than with moves.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inboxModelIds(model), (QStringList { u"a-2"_s, u"a-3"_s }));

    // What the mail window's row view reads.
    const QVariant email = model.index(0).data(EmailRowView::emailRole);
    // The type is checked before the value is taken, because value() on a variant of another type
    // would quietly give a default email.
    ASSERT_EQ(email.metaType(), QMetaType::fromType<ClientEmail>());
    // The first row is now "a-2", hence mail id 2.
    EXPECT_EQ(email.value<ClientEmail>().id, 2);
    EXPECT_EQ(model.index(0).data(EmailRowView::boardRole).toString(), u"Board a"_s);
    model.setRows({ { u"a-2"_s, model.email(0), std::nullopt } });
    // A row without a board name answers with an invalid variant, not with an empty string.
    EXPECT_FALSE(model.index(0).data(EmailRowView::boardRole).isValid());
}

TEST(InboxMailModel, ARecordThatRepeatsAnIdStillGivesItsRows)
{
    InboxMailModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const InboxMailModel::Row twice = inboxModelRow(u"a-5"_s);
    // The order counts, since each list is applied on top of the one before: a double shrinks to
    // one, grows to three copies around another row, drops to one behind that row, and finally all
    // rows go.
    const QList<QList<InboxMailModel::Row>> lists { { twice, twice }, { twice },
        { twice, inboxModelRow(u"a-6"_s), twice, twice }, { inboxModelRow(u"a-6"_s), twice }, {} };
    for (const QList<InboxMailModel::Row>& rows : lists) {
        model.setRows(rows);
        // Rows are compared whole and in order, so neither a dropped duplicate nor a misplaced row
        // gets through.
        EXPECT_EQ(model.rows(), rows);
    }
}

// The average colour of what an icon draws at 24 pixels, for telling a light ink from a dark one.
QColor symbolInk(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = icon.pixmap(24, 24, mode).toImage();
    double red = 0, green = 0, blue = 0, inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels less than half opaque are mostly smoothed edges, which would blur the
            // average.
            if (pixel.alpha() < 128)
                continue;
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++inked;
        }
    // With nothing drawn there is no average. The invalid colour avoids a division by zero and can
    // be told from black with isValid().
    if (inked == 0)
        return {};
    return QColor(int(red / inked), int(green / inked), int(blue / inked));
}

// One-colour symbols, the theme's "-symbolic" icons (Junk, Mark as Unread) as much as our drawings, take the
// palette's text colour, so that they do not vanish in a dark palette; a colour the caller gives wins.
TEST(HomeViews, OneColourSymbolsFollowThePaletteOrTheColourAsked)
{
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(246, 246, 246));
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    const QString names[] = { u"xmark.bin"_s, u"envelope.badge"_s, u"flag"_s, u"bell.slash"_s, u"tray"_s };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Made once, before either palette is set: the same icon must come out light and then
        // dark, so its colour has to be looked up when it is drawn.
        const QIcon icon = symbolIcon(name);
        QGuiApplication::setPalette(dark);
        const QColor onDark = symbolInk(icon);
        QGuiApplication::setPalette(light);
        const QColor onLight = symbolInk(icon);
        ASSERT_TRUE(onDark.isValid() && onLight.isValid());
        // The palette's text has lightness 235 here and 20 below. The limits 180 and 80 leave room
        // for blended pixels while keeping the two well apart.
        EXPECT_GT(onDark.lightness(), 180);
        EXPECT_LT(onLight.lightness(), 80);
        // The light palette is still in force, so nearly black text would fail the green limit of
        // 120; passing means that the colour asked for was used.
        const QColor green = symbolInk(symbolIcon(name, QColor(0, 160, 0)));
        EXPECT_GT(green.green(), 120);
        EXPECT_LT(green.red(), 60);
    }
    QGuiApplication::setPalette(original);
}

// The sidebar's and headers' symbols are drawn when first shown; they must look exactly as the icons made
// of every picture up front did, in every mode and state a button or a row asks for, at both pixel ratios.
TEST(HomeViews, SymbolsDrawnWhenShownMatchThePicturesMadeUpFront)
{
    const QColor text(20, 20, 20), highlighted(255, 255, 255), accent(0, 122, 255);
    struct Case {
        QString symbol;
        QList<SymbolIconEngine::Colour> colours;
    };
    // The tables leave most combinations out on purpose: "chevron.left" has a picture for Normal
    // and Off alone. For the missing ones the engine must fall back to the picture a plain QIcon
    // would choose.
    const Case cases[] = {
        { u"tray"_s,
            { { QIcon::Normal, QIcon::Off, accent }, { QIcon::Selected, QIcon::Off, highlighted } } },
        { u"chevron.left"_s, { { QIcon::Normal, QIcon::Off, text } } },
        { u"list.bullet"_s,
            { { QIcon::Normal, QIcon::Off, text }, { QIcon::Normal, QIcon::On, highlighted } } },
    };
    for (const Case& c : cases) {
        // The reference: an ordinary QIcon that holds a finished pixmap for each listed colour at
        // both ratios.
        QIcon upFront;
        for (const qreal ratio : { 1.0, 2.0 })
            for (const SymbolIconEngine::Colour& colour : c.colours)
                upFront.addPixmap(
                    symbolPixmap(c.symbol, 18, colour.colour, ratio), colour.mode, colour.state);
        const QIcon drawnWhenShown = SymbolIconEngine::icon(c.symbol, c.colours);
        EXPECT_FALSE(drawnWhenShown.isNull());
        // Four modes, two states and two ratios make 16 comparisons per symbol, with the ones that
        // have no picture of their own among them.
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled })
            for (const QIcon::State state : { QIcon::Off, QIcon::On })
                for (const qreal ratio : { 1.0, 2.0 }) {
                    SCOPED_TRACE(testing::Message() << c.symbol.toStdString() << " mode " << mode << " state "
                                                    << state << " ratio " << ratio);
                    const QPixmap expected = upFront.pixmap(QSize(18, 18), ratio, mode, state);
                    const QPixmap ours = drawnWhenShown.pixmap(QSize(18, 18), ratio, mode, state);
                    EXPECT_EQ(ours.size(), expected.size());
                    EXPECT_EQ(ours.devicePixelRatio(), expected.devicePixelRatio());
                    // QImage treats pictures of different formats as unequal, so both are brought
                    // to one format before their pixels are compared.
                    EXPECT_EQ(ours.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                        expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
                }
    }
    // An empty table of colours leaves nothing to draw with, and the icon is null.
    EXPECT_TRUE(SymbolIconEngine::icon(u"tray"_s, {}).isNull());
}

// Where no colour was asked for, a symbol we draw ourselves showed the theme's full-colour legacy icon
// instead (a coloured bin among outlines in a toolbar): our drawing wins, in the palette's text colour.
TEST(HomeViews, OurOwnDrawingWinsOverAFullColourThemeIcon)
{
    // As on a desktop with Adwaita: the offscreen platform knows no theme and looks in the resources only.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // Saved together with the search paths, because the test replaces both.
    const QString themeName = QIcon::themeName();
    QIcon::setThemeName(u"Adwaita"_s);
    QIcon::setThemeSearchPaths(searchPaths
        + QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, u"icons"_s, QStandardPaths::LocateDirectory));
    QStringList fullColourInTheme;
    for (const QString& name : knownSymbols()) {
        // Called for its side effect; the result is dropped.
        symbolIcon(name); // the theme in use without a desktop is chosen on first use
        const QStringList themed = symbolThemeNames(name);
        // Walks the symbol's theme names in their order and stops at the first that the theme has.
        const auto found = std::find_if(
            themed.begin(), themed.end(), [](const QString& each) { return QIcon::hasThemeIcon(each); });
        // Gathers the symbols where the choice matters: we have a drawing, the theme has an icon
        // too, and the theme's first match is not a one-colour "-symbolic" one.
        if (hasBundledSymbol(name) && found != themed.end() && !found->endsWith(u"-symbolic"_s))
            fullColourInTheme << name;
    }
    // Adwaita's legacy set has a coloured icon for several of ours ("trash" is "edit-delete").
    ASSERT_TRUE(fullColourInTheme.contains(u"trash"_s)) << fullColourInTheme.join(u", "_s).toStdString();
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    for (const QPalette& palette : { original, dark }) {
        QGuiApplication::setPalette(palette);
        const QRgb text = palette.color(QPalette::WindowText).rgb();
        for (const QString& name : fullColourInTheme) {
            SCOPED_TRACE(name.toStdString());
            const QImage image = symbolIcon(name).pixmap(24, 24).toImage();
            int inked = 0;
            int otherColour = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Partly covered edge pixels can shift a little through rounding, so the exact
                    // comparison is kept to fully opaque ones.
                    if (pixel.alpha() < 255)
                        continue;
                    ++inked;
                    otherColour += pixel.rgb() == text ? 0 : 1;
                }
            // Needed beside the colour check, which an empty picture would pass with a count of
            // zero.
            EXPECT_GT(inked, 10);
            EXPECT_EQ(otherColour, 0);
        }
    }
    QGuiApplication::setPalette(original);
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

// How much of a pill's picture is ink of the given colour and where the leftmost such ink lies.
std::pair<int, int> pillInk(OnlinePill& pill, Qt::LayoutDirection direction, const QColor& ink)
{
    pill.setLayoutDirection(direction);
    const QImage image = pill.grab().toImage();
    int count = 0;
    // Starts one past the last column. If no pixel matches, the result is a count of 0 and the
    // image's width.
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel matches when its three channel differences add up to less than 40: 10, 15
            // and 10 make 35 and count, three times 15 makes 45 and does not. This takes in
            // slightly blended ink.
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - ink.red()) + qAbs(pixel.green() - ink.green())
                    + qAbs(pixel.blue() - ink.blue())
                < 40) {
                ++count;
                leftmost = qMin(leftmost, x);
            }
        }
    return { count, leftmost };
}

// Right to left, the pill mirrors: the dot leads on the right and the whole text still shows.
TEST(HomeViews, TheOnlinePillMirrorsWholeInARightToLeftLayout)
{
    Status status;
    status.onlineCount = 1;
    OnlinePill pill(status);
    // The pill gets just the room it asks for, so a text placed wrongly in the mirrored layout
    // would be cut off and lose ink.
    pill.resize(pill.sizeHint());
    const auto [textLeftToRight, textStartLeftToRight]
        = pillInk(pill, Qt::LeftToRight, home::onlinePillGreen);
    const auto [textRightToLeft, textStartRightToLeft]
        = pillInk(pill, Qt::RightToLeft, home::onlinePillGreen);
    ASSERT_GT(textLeftToRight, 10);
    // The count may differ by a tenth, as the glyphs can be smoothed differently at another
    // position: 200 matching pixels allow 20 more or fewer.
    EXPECT_NEAR(textRightToLeft, textLeftToRight, textLeftToRight / 10) << "no part of the text is cut off";
    // With the dot moved to the right, the text begins further to the left than before.
    EXPECT_LT(textStartRightToLeft, textStartLeftToRight);
    const auto dotLeftToRight = pillInk(pill, Qt::LeftToRight, home::green).second;
    const auto dotRightToLeft = pillInk(pill, Qt::RightToLeft, home::green).second;
    // Both values are the dot's leftmost pixel. In a pill 90 wide it must lie left of 30 in one
    // direction and right of 60 in the other.
    EXPECT_LT(dotLeftToRight, pill.width() / 3);
    EXPECT_GT(dotRightToLeft, pill.width() * 2 / 3);
}

} // namespace
} // namespace tavren
