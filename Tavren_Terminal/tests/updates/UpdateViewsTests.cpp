// The software update window and the offer, offscreen, on a checker that asks an HTTPS feed on loopback and
// an installer over a private install prefix (UpdatePeers.h).
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/ui/SoftwareUpdateView.h"
#include "updates/ui/UpdateAvailableView.h"

#include "platform/Scheduler.h"

#include "UpdatePeers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;

// One entry of the server's script: the HTTP status and the name of a file in the served folder.
QJsonArray served(int status, const QString& file)
{
    return { status, file };
}

// Answered only once the test calls ArchiveServer::release().
QJsonArray held(int status, const QString& file)
{
    return { status, file, "held" };
}

// Without a description the feature gets one made from its title, so "Older" is described as
// "About Older".
QJsonObject feature(const QString& title, const QString& symbol = "star", const QString& description = {})
{
    return { { "symbol", symbol }, { "color", "teal" }, { "title", title },
        { "description", description.isEmpty() ? "About " + title : description } };
}

// The texts of the labels with this object name, or of all labels when the name is null, in the
// order of the object tree. Empty labels are left out.
QStringList labelTexts(const QWidget& widget, const QString& name = {})
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>(name)) {
        // isVisibleTo asks whether the label would show if `widget` did. Most views here are never
        // shown, and isVisible() would be false for all their labels.
        if (label->isVisibleTo(&widget) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Finds a button by the title a user reads, or gives null. Tests also use the null to prove that a
// button is not there, so a misspelt title would let such a check pass.
QPushButton* button(const QWidget& widget, const QString& title)
{
    // A button's text doubles the ampersand that it shows.
    for (QPushButton* each : widget.findChildren<QPushButton*>()) {
        // The button's text "Install && Relaunch" becomes "Install & Relaunch" before it is
        // compared. replace() works on the copy that text() returned, so the button keeps its
        // text.
        if (each->text().replace("&&", "&") == title)
            return each;
    }
    return nullptr;
}

// Each test gets a fresh prefix with build 100 installed and a scheduler of its own. The usual
// path is to write a feed into the prefix, serve it, let a checker read it, and give checker and
// installer to a view. Tests of the offer alone skip the checker and fill in an UpdateRelease by
// hand.
class UpdateViews : public ::testing::Test {
protected:
    // A checker of build 100 whose endpoint is `path` on the server.
    std::unique_ptr<UpdateChecker> checkerFor(ArchiveServer& server, const QString& path)
    {
        UpdateChecker::Services services;
        services.defaults = &prefix_.defaults;
        services.scheduler = &scheduler_;
        // No path: nothing configured at all.
        const std::optional<QString> url
            = path.isEmpty() ? std::nullopt : std::optional<QString>(server.url(path).toString());
        // Stands for the process environment and answers for the one variable of the feed's
        // address, so a variable set on the machine cannot steer a test. The address is captured
        // by value because the lambda lives on in the checker after this method returns.
        services.environment = [url](const char* name) {
            return QByteArray(name) == UpdateChecker::urlVariable ? url : std::nullopt;
        };
        // The number that feeds are compared with: a feed naming build 100 leaves the copy up to
        // date, one naming 512 becomes an offer.
        services.currentBuild = 100;
        services.osVersion = "6.1";
        // Without the server's configuration the checker would not accept the certificate of the
        // test's CA.
        services.tls = server.tls();
        return std::make_unique<UpdateChecker>(services);
    }
    void writeFeed(const QString& name, const QJsonObject& feed)
    {
        // An ASSERT ends only the function it stands in, so after a failed write the test itself
        // goes on, with the failure recorded.
        ASSERT_TRUE(writeFile(prefix_.archives + "/" + name, QJsonDocument(feed).toJson()));
    }

    InstallPrefix prefix_ { 100 };
    ManualScheduler scheduler_;
};

TEST_F(UpdateViews, TheWindowShowsItsCheckThenTheOutcome)
{
    writeFeed("current.json", { { "terminal", QJsonObject { { "build", 100 } } } });
    // Only "/current" is in the script; "/absent" is left out on purpose, so that its check fails
    // although the server is running.
    ArchiveServer server(prefix_.archives, { { "/current", served(200, "current.json") } });
    ASSERT_TRUE(server.isRunning());
    const struct {
        const char* path;
        QString headline;
        QString message;
        const char* symbol;
    } cases[] = {
        { "/current", "You're up to date", "Tavren Terminal build 100 is the newest version available.",
            "checkmark.circle" },
        { "/absent", "Couldn't check for updates", "Could not reach the update server.",
            "exclamationmark.triangle" },
        { "", "Updates aren't set up",
            "No update service is set up for this copy. To check for updates, set updateServiceHost in "
            "~/.config/tavren/tavren-terminal.conf.",
            "exclamationmark.triangle" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        auto checker = checkerFor(server, each.path);
        AppSelfInstaller installer(prefix_.services(server.tls()));
        SoftwareUpdateView view(*checker, installer);
        // Making the view is enough to start a check. No event has run since then, so the progress
        // display is still up, even for a check that is bound to fail.
        EXPECT_EQ(view.content(), SoftwareUpdateView::Content::checking);
        QWidget* checking = view.findChild<QWidget*>("checkingPanel");
        ASSERT_TRUE(checking);
        // Equal minimum and maximum sizes fix the panel at 360 by 160, so the layout can neither
        // stretch nor squeeze it.
        EXPECT_EQ(checking->minimumSize(), QSize(360, 160));
        EXPECT_EQ(checking->maximumSize(), QSize(360, 160));
        EXPECT_TRUE(labelTexts(view).contains("Checking for updates…"));

        processUntil([&] { return !view.isChecking(); });
        EXPECT_EQ(view.content(), SoftwareUpdateView::Content::status);
        // Comparing whole lists also proves that there is just one visible headline, not merely
        // that the expected one is among them.
        EXPECT_EQ(labelTexts(view, "headline"), QStringList { each.headline });
        EXPECT_EQ(labelTexts(view, "message"), QStringList { each.message });
        EXPECT_EQ(view.findChild<QLabel*>("statusSymbol")->property("symbol").toString(), each.symbol);
        EXPECT_TRUE(button(view, "OK"));

        // The broadcast of the menu command: the progress display again, and a fresh check.
        view.startCheck();
        // Seen before any event runs: startCheck() itself has to swap the outcome for the progress
        // display, not the answer that comes later.
        EXPECT_EQ(view.content(), SoftwareUpdateView::Content::checking);
        processUntil([&] { return !view.isChecking(); });
        EXPECT_EQ(view.content(), SoftwareUpdateView::Content::status);
    }
}

TEST_F(UpdateViews, TheOfferShowsTheReleaseWithHeadingsOnlyForSeveralBuilds)
{
    const QJsonObject offered { { "build", 512 }, { "version", "2.1" },
        { "url", "https://127.0.0.1/u/tavren-terminal-512.tar.gz" } };
    // The builds stand in the feed with 300 before 512, while the first case expects 512 on top,
    // so the order shown is not simply the feed's. Within build 512 "Newer" stays before "Also",
    // as the feed has them.
    writeFeed("two.json",
        { { "terminal", offered },
            { "whatsNew",
                QJsonArray { QJsonObject { { "build", 300 }, { "date", "d" },
                                 { "features", QJsonArray { feature("Older") } } },
                    QJsonObject { { "build", 512 }, { "date", "d" },
                        { "features",
                            QJsonArray {
                                feature("Newer", "../../../../etc/passwd"), feature("Also") } } } } } });
    writeFeed("one.json",
        { { "terminal", offered },
            { "whatsNew",
                QJsonArray { QJsonObject { { "build", 512 }, { "date", "d" },
                    { "features", QJsonArray { feature("Only") } } } } } });
    // The same release without its version, and with no notes: the subtitle must then end after
    // the build number, with no separator left over.
    QJsonObject bare = offered;
    bare.remove("version");
    writeFeed("none.json", { { "terminal", bare } });
    ArchiveServer server(prefix_.archives,
        { { "/two", served(200, "two.json") }, { "/one", served(200, "one.json") },
            { "/none", served(200, "none.json") } });
    ASSERT_TRUE(server.isRunning());
    const struct {
        const char* path;
        QString subtitle;
        QStringList headings;
        QStringList titles;
    } cases[] = {
        { "/two", "Tavren Terminal build 512 · v2.1", { "Build 512", "Build 300" },
            { "Newer", "Also", "Older" } },
        { "/one", "Tavren Terminal build 512 · v2.1", {}, { "Only" } },
        { "/none", "Tavren Terminal build 512", {}, {} },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        auto checker = checkerFor(server, each.path);
        AppSelfInstaller installer(prefix_.services(server.tls()));
        SoftwareUpdateView view(*checker, installer);
        processUntil([&] { return !view.isChecking(); });
        // Fatal, because the checks below need an offer; a feed that was refused would leave the
        // status page instead.
        ASSERT_EQ(view.content(), SoftwareUpdateView::Content::offer);
        UpdateAvailableView* offer = view.offer();
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->minimumSize(), QSize(480, 420));
        EXPECT_EQ(labelTexts(*offer, "subtitle"), QStringList { each.subtitle });
        EXPECT_EQ(labelTexts(*offer, "buildHeading"), each.headings);
        EXPECT_EQ(labelTexts(*offer, "featureTitle"), each.titles);
        // Tested in both directions: the sentence for missing notes appears when there are no
        // titles and must be absent when there are some.
        EXPECT_EQ(labelTexts(*offer).contains(UpdateAvailableView::noNotes), each.titles.isEmpty());
    }
    // A name the symbol table does not know never reaches the theme or the bundled files.
    EXPECT_EQ(UpdateAvailableView::featureSymbol("../../../../etc/passwd"), "sparkle");
    EXPECT_EQ(UpdateAvailableView::featureSymbol("star"), "star");
}

// A feed as large as the checker takes, with 20,000 features over 400 builds: what it lists is capped as it
// is read, and the offer builds its rows a batch per turn of the event loop, so the window shows at once.
TEST_F(UpdateViews, TheLargestAcceptedFeedShowsABatchAtOnceAndTheRestOnLaterTurns)
{
    QJsonArray builds;
    // Runs from 512 down to 113, which makes 400 builds. With 50 features each that gives the
    // 20,000.
    for (int build = 512; build > 112; --build) {
        QJsonArray features;
        // The number in a title is build times 100 plus the index, so 51200 is the first feature
        // of build 512 and 51249 its last. As the index stays below 100, no two titles are equal.
        for (int i = 0; i < 50; ++i)
            features.append(
                feature("Feature " + QString::number(build * 100 + i), "star", QString(120, 'x')));
        builds.append(QJsonObject { { "build", build }, { "date", "d" }, { "features", features } });
    }
    const QByteArray json = QJsonDocument(
        QJsonObject { { "terminal",
                          QJsonObject { { "build", 512 },
                              { "url", "https://127.0.0.1/u/tavren-terminal-512.tar.gz" } } },
            { "whatsNew",
                builds } }).toJson(QJsonDocument::Compact);
    // Both bounds matter. Above the limit the checker would refuse the feed, and far below it the
    // test would no longer measure a large one. A feature takes about 190 bytes, mostly its 120
    // letters of description, so the body comes to about 3.9 million bytes.
    ASSERT_LT(json.size(), UpdateChecker::bodyLimit);
    ASSERT_GT(json.size(), UpdateChecker::bodyLimit * 3 / 4);
    ASSERT_TRUE(writeFile(prefix_.archives + "/large.json", json));
    ArchiveServer server(prefix_.archives, { { "/large", served(200, "large.json") } });
    ASSERT_TRUE(server.isRunning());
    auto checker = checkerFor(server, "/large");
    bool done = false;
    // The callback only marks the end; the release and its notes are read from the checker
    // afterwards.
    checker->check([&](const std::optional<UpdateRelease>&) { done = true; });
    processUntil([&] { return done; });
    ASSERT_TRUE(checker->available());
    // A reference into the checker, which is also handed to the view below, so the checker has to
    // live on and should not check again meanwhile.
    const QList<UpdateBuildNotes>& notes = checker->releaseNotes();
    ASSERT_EQ(notes.size(), UpdateChecker::notesLimit);
    EXPECT_EQ(notes.front().build, 512);
    qsizetype rows = 0;
    for (const UpdateBuildNotes& each : notes)
        rows += each.features.size();
    // Holds only if every listed build is cut to the same number of features. Each build here
    // brings 50, so the cap, not the feed, sets the count.
    EXPECT_EQ(rows, UpdateChecker::notesLimit * UpdateFeed::featuresLimit);

    AppSelfInstaller installer(prefix_.services(server.tls()));
    UpdateAvailableView view(
        *checker->available(), notes, [] {}, installer);
    // No event has run since the view was made, so these rows are the ones its constructor built.
    EXPECT_EQ(labelTexts(view, "featureTitle").size(), UpdateAvailableView::notesBatch);
    EXPECT_FALSE(view.notesAreComplete());
    processUntil([&] { return view.notesAreComplete(); });
    const QStringList titles = labelTexts(view, "featureTitle");
    ASSERT_EQ(titles.size(), rows);
    EXPECT_EQ(titles.front(), "Feature 51200");
    // The last row belongs to the oldest build that was kept: counting down from 512, build number
    // n of the list is 512 - n + 1. Its last feature has index 29, the thirtieth.
    EXPECT_EQ(titles.back(), "Feature " + QString::number((512 - UpdateChecker::notesLimit + 1) * 100 + 29));
    EXPECT_EQ(labelTexts(view, "buildHeading").size(), UpdateChecker::notesLimit);
}

// Notes what the desktop was asked to open, for every scheme a release could name.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls()
    {
        // The handler is found by the slot's name as text, so renaming open() would compile and
        // then record nothing.
        for (const char* scheme : { "http", "https", "file", "tavren" })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        // The handlers are registered for the whole process. Left in place, they would point to a
        // destroyed object and catch the addresses of later tests.
        for (const char* scheme : { "http", "https", "file", "tavren" })
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// "Download…" goes through the desktop only for http and https, and closes the view in every case.
TEST_F(UpdateViews, DownloadOpensOnlyWebAddressesAndAlwaysCloses)
{
    OpenedUrls opened;
    prefix_.defaults.setValue(AppSelfInstaller::publicKeyKey, "");
    AppSelfInstaller installer(prefix_.services({}));
    // The cases below are about the download alone, so the installer must be one that cannot
    // install; the setting is therefore changed before the installer is made.
    ASSERT_FALSE(installer.canInstall());

    const struct {
        std::optional<QString> url;
        bool opens;
        bool enabled;
    } cases[] = {
        { "https://updates.invalid/tavren-terminal-512.tar.gz", true, true },
        { "http://updates.invalid/t.tar.gz", true, true },
        { "file:///etc/passwd", false, true },
        { "tavren://board/x", false, true },
        { "not an address at all", false, true },
        { std::nullopt, false, false },
    };
    // The list of opened addresses outlives a round and is cleared in each one, while the count of
    // closes starts anew with its view.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.url.value_or("(none)").toStdString());
        opened.urls.clear();
        int closes = 0;
        UpdateRelease release;
        release.build = 512;
        release.url = each.url;
        UpdateAvailableView view(
            release, {}, [&] { ++closes; }, installer);
        EXPECT_FALSE(view.offersInstall());
        EXPECT_FALSE(button(view, "Install & Relaunch"));
        EXPECT_EQ(button(view, "Download…")->isEnabled(), each.enabled);
        // Called directly rather than by a click, because a disabled button ignores clicks and the
        // case without an address has to run through here as well.
        view.openDownload();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(opened.urls, each.opens ? QList<QUrl> { QUrl(*each.url) } : QList<QUrl> {});
    }
}

TEST_F(UpdateViews, LaterAnswersEscapeAndReturnInstallsOnlyWhenOffered)
{
    UpdateRelease release;
    release.build = 512;
    // Nothing is expected to listen on port 1 of loopback, so an install that starts ends in an
    // error soon and needs no server.
    release.url = "https://127.0.0.1:1/none.tar.gz";
    // One round has the prefix's own public key set and must start an install on Return; in the
    // other the offer has no install, and Return must do nothing.
    for (const bool withKey : { false, true }) {
        SCOPED_TRACE(withKey);
        prefix_.defaults.setValue(
            AppSelfInstaller::publicKeyKey, withKey ? InstallPrefix::publicKeyBase64(prefix_.key) : "");
        AppSelfInstaller installer(prefix_.services({}));
        int closes = 0;
        QWidget window;
        window.setObjectName("software-update");
        // The window is the parent and deletes the view at the end of the round. It is declared
        // after `closes`, so it goes first and the callback never outlives its counter.
        auto* view = new UpdateAvailableView(
            release, {}, [&] { ++closes; }, installer, &window);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(view->offersInstall(), withKey);
        // Keys go to the window, not to a button, so this tests that the view takes Return and
        // Escape wherever the focus is.
        QTest::keyClick(&window, Qt::Key_Return);
        // Gives events a turn in the round without an install too, where the wait below returns at
        // once; a close or an install set off by mistake can then show.
        QTest::qWait(0);
        processUntil([&] { return !withKey || view->installError(); });
        EXPECT_EQ(view->installError().has_value(), withKey);
        EXPECT_EQ(closes, 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        processUntil([&] { return closes == 1; });
    }
}

TEST_F(UpdateViews, AnInstallShowsItsStepsThenItsFailureAndCanBeTriedAgain)
{
    // Signed with the other key while the settings hold the public half of the first, so the
    // archive downloads whole and then fails its signature check.
    const QString archive = prefix_.makeArchive(512, prefix_.otherKey);
    ArchiveServer server(prefix_.archives,
        { { "/u.tar.gz", served(200, archive) }, { "/u.tar.gz.sig", held(200, archive + ".sig") } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix_.services(server.tls()));
    UpdateRelease release;
    release.build = 512;
    release.url = server.url("/u.tar.gz").toString();
    UpdateAvailableView view(
        release, {}, [] {}, installer);
    ASSERT_TRUE(view.offersInstall());

    QStringList seen;
    button(view, "Install & Relaunch")->click();
    // The click itself sets the status, before any event runs, so the user sees the first step at
    // once.
    EXPECT_EQ(view.installStatus(), "Downloading…");
    EXPECT_TRUE(view.isInstalling());
    for (const char* title : { "Later", "Download…", "Install & Relaunch" })
        EXPECT_FALSE(button(view, title)->isEnabled()) << title;
    // The signature's answer waits until the step it belongs to has been seen: a step shown and ended
    // between two looks would otherwise never be seen at all.
    processUntil([&] {
        // Adds a status only when it differs from the last one, so many looks at the same step
        // leave one entry.
        if (view.installStatus() && (seen.isEmpty() || seen.back() != *view.installStatus()))
            seen << *view.installStatus();
        // An early error also ends the wait; otherwise an install that failed before asking for
        // the signature would hang the test.
        return server.paths().contains("/u.tar.gz.sig") || view.installError().has_value();
    });
    // The signature is part of the download: it is fetched before anything else happens.
    EXPECT_EQ(seen, QStringList { "Downloading…" });
    EXPECT_FALSE(view.installError());
    // The signature goes out only now, so the failure awaited next must come from checking it, not
    // from the download.
    server.release();
    processUntil([&] { return view.installError().has_value(); });
    EXPECT_EQ(view.installError(), "The downloaded update failed code-signature verification.");
    EXPECT_FALSE(view.installStatus());
    EXPECT_EQ(labelTexts(view, "installError"), QStringList { *view.installError() });
    EXPECT_TRUE(labelTexts(view, "installStatus").isEmpty());
    // A failed install has to give all three buttons back, or the user could neither try again nor
    // leave.
    for (const char* title : { "Later", "Download…", "Install & Relaunch" })
        EXPECT_TRUE(button(view, title)->isEnabled()) << title;

    // An address the installer must not fetch.
    UpdateRelease plain = release;
    // Plain http is refused right in the click: the error is there without a turn of the event
    // loop, and the installer shared with the first view stays free.
    plain.url = "http://127.0.0.1/u.tar.gz";
    UpdateAvailableView other(
        plain, {}, [] {}, installer);
    button(other, "Install & Relaunch")->click();
    EXPECT_EQ(other.installError(), "This copy can't update itself — download the update manually.");
    EXPECT_FALSE(installer.isInstalling());
}

TEST_F(UpdateViews, AnInstallGoesOnWhenItsWindowClosesAndASecondOneIsRefused)
{
    ArchiveServer server(prefix_.archives, { { "/slow.tar.gz", "hang" } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix_.services(server.tls()));
    UpdateRelease release;
    release.build = 512;
    release.url = server.url("/slow.tar.gz").toString();
    // On the heap, so that it can be deleted in the middle of its install, as happens when the
    // window closes.
    auto* first = new UpdateAvailableView(
        release, {}, [] {}, installer);
    button(*first, "Install & Relaunch")->click();
    // Waits until the request has reached the server, so that the view goes away during a download
    // that is really under way.
    processUntil([&] { return server.paths().contains("/slow.tar.gz"); });
    delete first;
    EXPECT_TRUE(installer.isInstalling());

    UpdateAvailableView again(
        release, {}, [] {}, installer);
    // A view knows only the install it started itself. The installer knows of the running one, and
    // that is why the click below is refused.
    EXPECT_FALSE(again.isInstalling());
    button(again, "Install & Relaunch")->click();
    EXPECT_EQ(again.installError(), "The update is already being installed.");
    // The refusal must leave the first install untouched.
    EXPECT_TRUE(installer.isInstalling());
}

TEST_F(UpdateViews, CancelEndsAStuckInstallAndTheNextOneStarts)
{
    ArchiveServer server(prefix_.archives, { { "/slow.tar.gz", "hang" } });
    ASSERT_TRUE(server.isRunning());
    AppSelfInstaller installer(prefix_.services(server.tls()));
    UpdateRelease release;
    release.build = 512;
    release.url = server.url("/slow.tar.gz").toString();
    UpdateAvailableView view(
        release, {}, [] {}, installer);
    // isHidden() reads the button's own flag. The view is never shown, so isVisible() would be
    // false even for a button on offer.
    EXPECT_TRUE(button(view, "Cancel")->isHidden());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        button(view, "Install & Relaunch")->click();
        // The server's list keeps the requests of both rounds, so the second round waits for the
        // count to reach 2 and cannot be satisfied by the first request.
        processUntil([&] { return server.paths().count("/slow.tar.gz") == attempt; });
        EXPECT_EQ(view.installStatus(), "Downloading…");
        ASSERT_FALSE(button(view, "Cancel")->isHidden());
        button(view, "Cancel")->click();
        // Looked at right after the click: cancelling frees the installer at once, and it counts
        // as no error, so no message is left behind.
        EXPECT_FALSE(installer.isInstalling());
        EXPECT_FALSE(view.isInstalling());
        EXPECT_FALSE(view.installError());
        EXPECT_TRUE(button(view, "Cancel")->isHidden());
        EXPECT_TRUE(button(view, "Install & Relaunch")->isEnabled());
    }
}

TEST(SoftwareUpdateWindow, CloseTakesTheFirstSoftwareUpdateWindowOnly)
{
    // With no such window open the call has to do nothing.
    closeSoftwareUpdateWindow();
    QWidget other;
    other.setObjectName("favorites");
    QWidget update;
    update.setObjectName("software-update");
    other.show();
    update.show();
    closeSoftwareUpdateWindow();
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(other.isVisible());
    // The update window is already closed, so this call finds nothing to close and must not take
    // the other window instead.
    closeSoftwareUpdateWindow();
    EXPECT_TRUE(other.isVisible());
}

} // namespace
} // namespace tavren

#include "UpdateViewsTests.moc"
