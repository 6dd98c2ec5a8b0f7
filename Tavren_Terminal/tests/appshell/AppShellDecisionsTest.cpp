/*
 * Checks the decisions of the shell that need no open window: the scene table, window identities
 * and frame names, frame arithmetic, link parsing and routing, text sizes and menu commands.
 * Nearly all of it calls plain functions with fixed values and compares the results, mostly
 * through tables of rows whose label goes into a SCOPED_TRACE, so that a failure names its row.
 * Only the routing cases need application state. They fill a FakeAppState with favourites and
 * forums logins, then read back which threads it was told to aim at.
 */
#include "FakeAppState.h"

#include "app/WindowIdentity.h"
#include "shell/ui/ForumsLink.h"
#include "shell/ui/FrameGeometry.h"
#include "shell/ui/LinkRouting.h"
#include "shell/ui/MenuCommands.h"
#include "shell/ui/Scene.h"
#include "shell/ui/TextSizes.h"
#include "shell/ui/WindowFrameNames.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>

#include <map>

// Readable failures for the many QString comparisons below.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace tavren {
namespace {

// Scenes

TEST(SceneTable, DeclaresTheSevenWindowKindsInOrderWithTheirTitlesAndSizes)
{
    // The size passed in comes back only as the terminal row's default size; the other rows have
    // sizes of their own.
    const std::vector<SceneDescription> scenes = sceneTable({ 640, 412 });
    // This has to stop the test on failure, because the loop below runs to scenes.size() while
    // indexing rows: an eighth scene would read past the end of the array.
    ASSERT_EQ(scenes.size(), 7u);
    struct Row {
        Scene scene;
        const char* identifier;
        const char* title;
        QSizeF size;
        QSizeF minimum;
        ScenePlacement placement;
        bool presentsSession;
    };
    // The order of these rows is part of the check, since they are matched to the table by
    // position. An empty size stands for a scene that declares none, as the software update window
    // does for both of its sizes.
    const Row rows[] = {
        { Scene::favorites, "favorites", "Favorites", { 500, 400 }, {}, ScenePlacement::platformDefault,
            false },
        { Scene::settings, "", "Settings", { 520, 560 }, { 520, 560 }, ScenePlacement::centred, false },
        { Scene::softwareUpdate, "software-update", "Software Update", {}, {}, ScenePlacement::centred,
            false },
        { Scene::terminal, "tavren-terminal", "Terminal", { 640, 412 }, {}, ScenePlacement::platformDefault,
            true },
        { Scene::chat, "tavren-chat", "Chat", { 650, 700 }, { 500, 400 }, ScenePlacement::trailingEdge,
            true },
        { Scene::mail, "tavren-mail", "Mail", { 750, 550 }, { 600, 450 }, ScenePlacement::trailingEdge,
            true },
        { Scene::forums, "tavren-forums", "Forums", { 900, 600 }, { 700, 450 }, ScenePlacement::trailingEdge,
            true },
    };
    for (size_t index = 0; index < scenes.size(); ++index) {
        SCOPED_TRACE(rows[index].title);
        EXPECT_EQ(scenes[index].scene, rows[index].scene);
        EXPECT_EQ(scenes[index].identifier, rows[index].identifier);
        EXPECT_EQ(scenes[index].title, rows[index].title);
        EXPECT_EQ(scenes[index].defaultSize, rows[index].size);
        EXPECT_EQ(scenes[index].minimumSize, rows[index].minimum);
        EXPECT_EQ(scenes[index].placement, rows[index].placement);
        EXPECT_EQ(scenes[index].presentsSession, rows[index].presentsSession);
        // The settings scene has an empty identifier, and an empty identifier must find no scene,
        // so the lookup back from identifier to scene is tried only for the others.
        if (!scenes[index].identifier.isEmpty()) {
            EXPECT_EQ(sceneForIdentifier(scenes[index].identifier), rows[index].scene);
        }
    }
    // Index 1 is the settings row, whose default and minimum sizes are both 520 × 560.
    EXPECT_TRUE(scenes[1].hasFixedSize);
    EXPECT_EQ(sceneForIdentifier(""), std::nullopt);
    // Identifiers are matched by case: "favorites" names a scene, while its title "Favorites" does
    // not.
    EXPECT_EQ(sceneForIdentifier("Favorites"), std::nullopt);
}

TEST(SceneTable, TerminalSizeIsEightyCellsByTwentyFourLinesPlusFurnitureAndTheFontResetLeavesItOut)
{
    EXPECT_EQ(terminalDefaultSize(7.5, 15), QSizeF(600, 24 * 15 + 28 + 4));
    EXPECT_EQ(defaultFontContentSize(7.5, 15), QSizeF(600, 360));
}

// Window identities and frame names

TEST(WindowIdentity, CodesAsOneSessionIDEntryAndComparesBySessionAlone)
{
    // The id is written in lower case here and must come out in upper case, so the JSON text does
    // not depend on how the id was first spelled.
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f"));
    const ChatWindowID chat { id };
    EXPECT_EQ(QJsonDocument(chat.toJson()).toJson(QJsonDocument::Compact),
        R"({"sessionID":"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F"})");
    EXPECT_EQ(ChatWindowID::fromJson(chat.toJson()), chat);
    EXPECT_EQ(qHash(chat), qHash(ChatWindowID { id }));

    // Refused are a missing key, a value that is no string, text that is no UUID, a UUID in braces
    // and a wrong key name. The braced form needs a check of its own, because QUuid::fromString
    // would accept it.
    const char* refused[] = { R"({})", R"({"sessionID":42})", R"({"sessionID":"not a uuid"})",
        R"({"sessionID":"{6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f}"})",
        R"({"id":"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F"})" };
    for (const char* json : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(MailWindowID::fromJson(QJsonDocument::fromJson(json).object()), std::nullopt);
    }
}

TEST(WindowFrameNames, KeyByKindAndFavouriteWithUpperCaseIds)
{
    const QUuid favorite = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));
    const QUuid session = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    const QString favoriteText = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
    EXPECT_EQ(WindowFrameNames::storageKey(WindowFrameNames::favorites), "WindowFrame-favorites");
    // Where a favourite is known its id makes the name and the session's is ignored, so every
    // session of one board shares a stored frame. The last argument chooses the prefix, which
    // keeps a board's club window and its ordinary terminal apart.
    EXPECT_EQ(WindowFrameNames::terminal(favorite, session, false), "terminal-" + favoriteText);
    EXPECT_EQ(WindowFrameNames::terminal(favorite, session, true), "club-" + favoriteText);
    // Without a favourite the session's own id is used, so such a window shares its frame with no
    // other session.
    EXPECT_EQ(WindowFrameNames::terminal(std::nullopt, session, false),
        "terminal-11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(WindowFrameNames::chat(favorite), "chat-" + favoriteText);
    EXPECT_EQ(WindowFrameNames::mail(favorite), "mail-" + favoriteText);
    EXPECT_EQ(WindowFrameNames::forums(favorite), "forums-" + favoriteText);
    // The kind can be read back from the name alone, by its prefix.
    EXPECT_TRUE(WindowFrameNames::isClub("club-" + favoriteText));
    EXPECT_FALSE(WindowFrameNames::isClub("terminal-" + favoriteText));
}

// Frame arithmetic

TEST(FrameGeometry, BestScreenTakesTheLargestOverlapThenTheMainScreen)
{
    const QList<QRectF> screens = { { 0, 0, 1440, 900 }, { 1440, 0, 1920, 1080 } };
    struct Row {
        const char* what;
        QRectF frame;
        std::optional<qsizetype> main;
        std::optional<qsizetype> expected;
    };
    // The first frame spans x 1300 to 2100, so 140 of its width lies on the first screen and 660
    // on the second. The third spans 1040 to 1840, 400 on each, and the earlier screen wins
    // although the main one is the second. The main screen counts only when nothing overlaps.
    const Row rows[] = {
        { "mostly on the second", { 1300, 100, 800, 600 }, 0, 1 },
        { "mostly on the first", { 1000, 100, 800, 600 }, 1, 0 },
        { "equal overlap keeps the earlier", { 1040, 100, 800, 600 }, 1, 0 },
        { "off every screen: main", { 5000, 5000, 100, 100 }, 1, 1 },
        { "off every screen, no main: first", { -5000, 0, 100, 100 }, std::nullopt, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FrameGeometry::bestScreen(row.frame, screens, row.main), row.expected);
    }
    // With no screens at all there is no index to return, so callers have to handle an empty
    // result.
    EXPECT_EQ(FrameGeometry::bestScreen({ 0, 0, 10, 10 }, {}, std::nullopt), std::nullopt);
}

// The size is settled before the position: a frame is first cut to the visible size, and only then
// moved, along each axis on its own and no further than needed.
TEST(FrameGeometry, KeepOnScreenShrinksWhereNeededAndMovesTheLeastDistance)
{
    const QRectF visible(0, 25, 1440, 875);
    struct Row {
        const char* what;
        QRectF frame;
        QRectF expected;
    };
    // The visible area runs from x 0 to 1440 and from y 25 to 900. A frame of 800 × 600 at (1000,
    // 700) would end at 1800 and 1300, so it moves back to 1440 − 800 = 640 and 900 − 600 = 300.
    // The frame that is only too wide keeps its y of 100.
    const Row rows[] = {
        { "inside: unchanged", { 100, 100, 800, 600 }, { 100, 100, 800, 600 } },
        { "too wide: visible width from the left edge", { 200, 100, 3000, 600 }, { 0, 100, 1440, 600 } },
        { "past the right and bottom", { 1000, 700, 800, 600 }, { 640, 300, 800, 600 } },
        { "above and left of the visible frame", { -300, -50, 800, 600 }, { 0, 25, 800, 600 } },
        { "larger both ways", { -10, -10, 5000, 5000 }, { 0, 25, 1440, 875 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FrameGeometry::keepOnScreen(row.frame, visible), row.expected);
    }
}

// A chat, mail or forums window (650 × 700 of content with a 28-point title bar) and the settings window on
// a screen with a panel at the top, the same screen at twice the scale, and a second screen to the left of
// and below the first.
TEST(FrameGeometry, ANewWindowOpensInsideTheAvailableAreaOfItsScreen)
{
    const QRectF screen(0, 27, 1920, 1053);
    const QRectF doubled(0, 14, 960, 526);
    const QRectF second(-1280, 200, 1280, 1024);
    struct Row {
        const char* what;
        ScenePlacement placement;
        QSizeF size;
        QRectF visible;
        QRectF expected;
    };
    // The trailing edge puts x at right edge minus width, 1920 − 650 = 1270, and centres the
    // height: 27 + (1053 − 728) / 2 = 189.5. The second screen ends at x 0, hence −650. Centring
    // works the same way on both axes: −1280 + (1280 − 520) / 2 = −900. A size larger than the
    // area is cut to it first, as 728 is to 526 on the doubled screen.
    const Row rows[] = {
        { "trailing edge, fits", ScenePlacement::trailingEdge, { 650, 728 }, screen,
            { 1270, 189.5, 650, 728 } },
        { "trailing edge, twice the scale: the height gives way", ScenePlacement::trailingEdge, { 650, 728 },
            doubled, { 310, 14, 650, 526 } },
        { "trailing edge, second screen's offset", ScenePlacement::trailingEdge, { 650, 728 }, second,
            { -650, 348, 650, 728 } },
        { "trailing edge, wider and taller than the screen", ScenePlacement::trailingEdge, { 3000, 2000 },
            second, second },
        { "centred", ScenePlacement::centred, { 520, 588 }, screen, { 700, 259.5, 520, 588 } },
        { "centred on the second screen", ScenePlacement::centred, { 520, 588 }, second,
            { -900, 418, 520, 588 } },
        { "centred, wider than the doubled screen", ScenePlacement::centred, { 1200, 300 }, doubled,
            { 0, 127, 960, 300 } },
        { "the platform's: only the size", ScenePlacement::platformDefault, { 3000, 400 }, second,
            { -1280, 200, 1280, 400 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QRectF frame = FrameGeometry::newWindowFrame(row.placement, row.size, row.visible);
        EXPECT_EQ(frame, row.expected);
        if (row.placement != ScenePlacement::platformDefault) {
            EXPECT_TRUE(row.visible.contains(frame));
        }
    }
}

// The 5:3 shape is that of the content, without the 28-point title bar. The width starts at 80 %
// of the screen, and the height limit of 85 % takes over where the resulting window would be
// taller.
TEST(FrameGeometry, ClubDefaultIsFiveByThreeCentredWithinEightyAndEightyFivePercent)
{
    // Here the width decides: 0.8 × 1440 = 1152, content 1152 × 0.6 = 691.2, and 719.2 with the
    // title bar, below the limit of 765. Centring leaves 144 at the side and (900 − 719.2) / 2 =
    // 90.4 at the top.
    const QRectF frame = FrameGeometry::clubDefaultFrame({ 0, 0, 1440, 900 }, 28);
    EXPECT_DOUBLE_EQ(frame.x(), 144);
    EXPECT_DOUBLE_EQ(frame.y(), 90.4);
    EXPECT_DOUBLE_EQ(frame.width(), 1152);
    EXPECT_DOUBLE_EQ(frame.height(), 719.2);
    // A wide screen is bound by its height: the window is 85 % of it high.
    const QRectF wide = FrameGeometry::clubDefaultFrame({ 0, 0, 3440, 1000 }, 28);
    EXPECT_DOUBLE_EQ(wide.height(), 850);
    // At 80 % of 3440 the window would be 2752 wide and about 1679 high, so the height is held at
    // 850 and the width follows from it: (850 − 28) / 0.6 = 1370. The title bar must come off
    // before the ratio is taken.
    EXPECT_DOUBLE_EQ((wide.height() - 28) / wide.width(), 0.6);
    EXPECT_DOUBLE_EQ(wide.center().x(), 1720);
}

// Links

TEST(ForumsLink, ParsesTheThreadFormAndIgnoresWhatFollows)
{
    const ForumsLink expected { "bbs.example.org", "General", "Msg-42" };
    // Scheme and host are compared without regard to case and the host is kept in lower case. The
    // port, further segments, the query, the fragment and empty segments from doubled or trailing
    // slashes change nothing.
    const char* same[] = {
        "tavren://bbs.example.org/forum/General/thread/Msg-42",
        "TAVREN://BBS.Example.ORG/forum/General/thread/Msg-42",
        "Tavren://bbs.example.org:2301/forum/General/thread/Msg-42/more/segments?x=1#top",
        "tavren://bbs.example.org//forum/General/thread/Msg-42/",
    };
    for (const char* text : same) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ForumsLink::fromUrl(QUrl(text)), expected);
    }
    // Segments are decoded after splitting: an encoded slash stays inside the forum name.
    EXPECT_EQ(ForumsLink::fromUrl(QUrl("tavren://h/forum/Art%2FScene%20News/thread/7")),
        (ForumsLink { "h", "Art/Scene News", "7" }));
}

TEST(ForumsLink, RefusesOtherSchemesHostsAndPaths)
{
    // The second and third links have no host, one with an empty authority and one with none.
    // Unlike scheme and host, the words "forum" and "thread" in the path must be in lower case, so
    // "Forum" and "Thread" are refused.
    const char* refused[] = {
        "https://bbs.example.org/forum/General/thread/1",
        "tavren:///forum/General/thread/1",
        "tavren:forum/General/thread/1",
        "tavren://bbs.example.org/forum/General",
        "tavren://bbs.example.org/Forum/General/thread/1",
        "tavren://bbs.example.org/forum/General/Thread/1",
        "tavren://bbs.example.org/",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ForumsLink::fromUrl(QUrl(text)), std::nullopt);
    }
}

// The last value of each favourite marks it as a Tavren board. Such a board wins over an ordinary
// one saved earlier for the same host, and list order decides only when the mark does not.
TEST(LinkRouting, PrefersATavrenFavouriteOfTheHostElseTheFirst)
{
    // The host is saved in capitals here, so the lookup of "bbs.example.org" two checks below has
    // to ignore case.
    const FavoriteSummary plain { QUuid::createUuid(), "Plain", "BBS.example.org", false };
    const FavoriteSummary tavren { QUuid::createUuid(), "Tavren", "bbs.example.org", true };
    const FavoriteSummary other { QUuid::createUuid(), "Other", "other.example.org", true };
    EXPECT_EQ(favoriteForHost({ plain, tavren, other }, "bbs.example.org")->id, tavren.id);
    EXPECT_EQ(favoriteForHost({ plain, other }, "bbs.example.org")->id, plain.id);
    EXPECT_EQ(favoriteForHost({ other }, "bbs.example.org"), std::nullopt);
}

TEST(LinkRouting, OpensTheBoardsForumsSessionAtTheThreadOrEndsAtTheFavourites)
{
    FakeAppState state;
    // Both boards match a link by host, but only this one is given a forums login further down.
    // That separates a board that is unknown from one that cannot be entered.
    const FavoriteSummary board { QUuid::createUuid(), "Board", "bbs.example.org", true };
    const FavoriteSummary noLogin { QUuid::createUuid(), "No login", "nologin.example.org", true };
    state.favoriteList = { board, noLogin };
    const QUuid session = QUuid::createUuid();
    state.forumsLogins.insert(board.id, session);

    EXPECT_EQ(routeIncomingLink(QUrl("tavren://BBS.example.org/forum/F1/thread/T9"), state),
        (LinkRoute { session, std::nullopt }));
    // One route call must aim exactly once, and the entry is read by index on the next line, so
    // the count has to hold first.
    ASSERT_EQ(state.aimed.size(), 1);
    EXPECT_EQ(state.aimed[0], std::make_tuple(session, QString("F1"), QString("T9")));

    // The first link has a matching board without a login, and the second names no thread. Both
    // give an empty route, with neither a session nor an unmatched host, which stands for ending
    // at the favourites.
    const char* toFavorites[]
        = { "tavren://nologin.example.org/forum/F/thread/T", "tavren://bbs.example.org/forum/F" };
    for (const char* text : toFavorites) {
        SCOPED_TRACE(text);
        EXPECT_EQ(routeIncomingLink(QUrl(text), state), LinkRoute {});
    }
    // The count is still the one from the first link: a route that ends at the favourites must not
    // aim the forums anywhere.
    EXPECT_EQ(state.aimed.size(), 1);
}

TEST(LinkRouting, AForumLinkThatNoSavedTavrenBoardMatchesSaysSo)
{
    FakeAppState state;
    // This favourite has the right host and even a forums login but is not marked as a Tavren
    // board. The favourite lookup alone would return it; routing must still report its host as
    // unmatched.
    const FavoriteSummary ordinary { QUuid::createUuid(), "Plain", "plain.example.org", false };
    state.favoriteList = { ordinary };
    state.forumsLogins.insert(ordinary.id, QUuid::createUuid());
    const struct {
        const char* link;
        const char* host;
    } cases[] = {
        { "tavren://Unknown.example.org/forum/F/thread/T", "unknown.example.org" },
        { "tavren://plain.example.org/forum/F/thread/T", "plain.example.org" },
    };
    // The host handed back is the normalised one, so "Unknown.example.org" in the link is reported
    // as "unknown.example.org".
    for (const auto& each : cases) {
        SCOPED_TRACE(each.link);
        EXPECT_EQ(
            routeIncomingLink(QUrl(each.link), state), (LinkRoute { std::nullopt, QString(each.host) }));
    }
    EXPECT_TRUE(state.aimed.isEmpty());
    const UnmatchedLinkText text = unmatchedLinkText("unknown.example.org");
    EXPECT_EQ(text.sentence, "No saved Tavren board matches \u201Cunknown.example.org\u201D.");
    EXPECT_EQ(text.addButton, "Add Favorite\u2026");
}

TEST(LinkRouting, TakesOnlyTavrenLinksFromTheArguments)
{
    const QList<QUrl> links = linksFromArguments({ "--verbose", "TAVREN://a/forum/b/thread/c",
        "https://example.org/", "tavren://x/y", "plain words" });
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].host(), "a");
    EXPECT_EQ(links[1].host(), "x");
}

// Text sizes

TEST(TextSizes, MoveTogetherWithinTheirOwnBounds)
{
    struct Row {
        const char* what;
        TextSizes from;
        TextSizes bigger;
        TextSizes smaller;
    };
    // Each size moves by one step and stops at its own bound: 24, 24 and 28 at the top, 9, 9 and
    // 10 at the bottom. At 9, 9, 11 only the third can still shrink. A stored 30 is brought down
    // to 24 by bigger(), while smaller() takes one step to 29 and does not jump to the cap.
    const Row rows[] = {
        { "defaults", { 12, 12, 14 }, { 13, 13, 15 }, { 11, 11, 13 } },
        { "next to the caps", { 23, 23, 27 }, { 24, 24, 28 }, { 22, 22, 26 } },
        { "at the caps", { 24, 24, 28 }, { 24, 24, 28 }, { 23, 23, 27 } },
        { "at the floors but mail", { 9, 9, 11 }, { 10, 10, 12 }, { 9, 9, 10 } },
        { "stored past the cap", { 30, 12, 14 }, { 24, 13, 15 }, { 29, 11, 13 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.from.bigger(), row.bigger);
        EXPECT_EQ(row.from.smaller(), row.smaller);
    }
}

// Menus

TEST(MenuCommands, TitlesAreExactAndRawSourceCarriesItsCheckMark)
{
    // The two endings differ on purpose of the comparison: this title ends in the single character
    // U+2026, the next one in three full stops, and the strings must match exactly.
    EXPECT_EQ(menuTitle(MenuCommand::checkForUpdates, false), QString::fromUtf8("Check for Updates\u2026"));
    EXPECT_EQ(menuTitle(MenuCommand::saveMessage, false), "Save Message...");
    EXPECT_EQ(menuTitle(MenuCommand::rawSource, false), "Raw Source");
    EXPECT_EQ(menuTitle(MenuCommand::rawSource, true), QString::fromUtf8("Raw Source \u2713"));
    // These are asked for with the flag set and must come back without a check mark, as the flag
    // changes the raw source title and none of these.
    const std::pair<MenuCommand, const char*> plain[] = {
        { MenuCommand::newLocalShell, "New Local Shell" },
        { MenuCommand::pasteAsQuotation, "Paste as Quotation" },
        { MenuCommand::defaultFontSize, "Default Font Size" },
        { MenuCommand::bigger, "Bigger" },
        { MenuCommand::smaller, "Smaller" },
        { MenuCommand::favorites, "Favorites" },
    };
    for (const auto& [command, title] : plain)
        EXPECT_EQ(menuTitle(command, true), title);
}

TEST(MenuCommands, EachItemHasAMnemonicOfItsOwnWithinItsMenu)
{
    // Letters are collected for each menu separately, because the same mnemonic may be used again
    // in another menu but not twice in one.
    std::map<AppMenu, QSet<QChar>> taken;
    for (const MenuCommandDescription& each : menuCommands()) {
        SCOPED_TRACE(each.title.toStdString());
        const QString text = menuItemText(each.command, false);
        // The position must be valid before the letter after it is read. Letters are compared in
        // lower case, since a mnemonic answers to either case.
        const qsizetype at = text.indexOf(u'&');
        ASSERT_GE(at, 0);
        EXPECT_EQ(QString(text).remove(u'&'), each.title) << "the title is shown as written";
        const QChar letter = text.at(at + 1).toLower();
        EXPECT_FALSE(taken[each.menu].contains(letter));
        taken[each.menu].insert(letter);
    }
    EXPECT_EQ(menuItemText(MenuCommand::rawSource, true), QString::fromUtf8("&Raw Source \u2713"));
    // An ampersand that belongs to the title is doubled, because Qt shows "&&" as one ampersand
    // and would otherwise take it for the mnemonic mark.
    EXPECT_EQ(withMnemonic("Save & Quit", u'Q'), "Save && &Quit");
}

TEST(MenuCommands, ACommandThatCannotApplyInTheWindowIsDisabled)
{
    struct Row {
        MenuCommand command;
        CommandWindow window;
        bool enabled;
    };
    // With the window's second value set, Raw Source is enabled in the favourites window as well
    // as in a mail window, while Save Message stays disabled outside mail. Commands for the whole
    // application, such as New Local Shell, ignore both values.
    const Row rows[] = {
        { MenuCommand::saveMessage, { Scene::terminal, false }, false },
        { MenuCommand::saveMessage, { Scene::favorites, true }, false },
        { MenuCommand::saveMessage, { Scene::mail, true }, true },
        { MenuCommand::rawSource, { Scene::terminal, false }, false },
        { MenuCommand::rawSource, { Scene::mail, false }, false },
        { MenuCommand::rawSource, { Scene::mail, true }, true },
        { MenuCommand::rawSource, { Scene::favorites, true }, true },
        { MenuCommand::pasteAsQuotation, { Scene::mail, true }, false },
        { MenuCommand::newLocalShell, { Scene::terminal, false }, true },
        { MenuCommand::bigger, { Scene::chat, false }, true },
        { MenuCommand::favorites, { Scene::settings, false }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describeMenuCommand(row.command).title.toStdString() + " in scene "
            + std::to_string(int(row.window.scene)));
        EXPECT_EQ(isMenuCommandEnabled(row.command, row.window), row.enabled);
    }
}

TEST(MenuCommands, ShortcutsUseCtrlAndCtrlShiftInTerminalWindowsWithoutTakingTheTerminalsKeys)
{
    struct Row {
        MenuCommand command;
        const char* ordinary;
        const char* terminal;
    };
    // A terminal passes plain Ctrl combinations such as Ctrl+W and Ctrl+Q to the program running
    // in it, so its window's commands add Shift. Paste as Quotation has no key there, because
    // Ctrl+Shift+V is the terminal's own Paste. Bigger has two keys, one for "+" and one for "=".
    const Row rows[] = {
        { MenuCommand::newLocalShell, "Ctrl+Shift+T", "Ctrl+Shift+T" },
        { MenuCommand::pasteAsQuotation, "Ctrl+Shift+V", "" },
        { MenuCommand::saveMessage, "Ctrl+Alt+S", "Ctrl+Alt+Shift+S" },
        { MenuCommand::rawSource, "Ctrl+Alt+U", "Ctrl+Alt+Shift+U" },
        { MenuCommand::defaultFontSize, "Ctrl+0", "Ctrl+Shift+0" },
        { MenuCommand::bigger, "Ctrl++; Ctrl+=", "Ctrl+Shift++; Ctrl+Shift+=" },
        { MenuCommand::smaller, "Ctrl+-", "Ctrl+Shift+-" },
        { MenuCommand::favorites, "Ctrl+1", "Ctrl+Shift+1" },
        { MenuCommand::closeWindow, "Ctrl+W", "Ctrl+Shift+W" },
        { MenuCommand::quit, "Ctrl+Q", "Ctrl+Shift+Q" },
        { MenuCommand::checkForUpdates, "", "" },
    };
    // All keys of a command are joined into one string, so their number and order are compared
    // too, and a command without keys gives the empty string. The portable form keeps the text
    // independent of the desktop's language.
    const auto text = [](const QList<QKeySequence>& keys) {
        QStringList parts;
        for (const QKeySequence& each : keys)
            parts.append(each.toString(QKeySequence::PortableText));
        return parts.join("; ");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describeMenuCommand(row.command).title.toStdString());
        EXPECT_EQ(text(linuxShortcuts(row.command, WindowContext::ordinary)), row.ordinary);
        EXPECT_EQ(text(linuxShortcuts(row.command, WindowContext::terminal)), row.terminal);
    }
}

} // namespace
} // namespace tavren
