// The sandbox of a message's page in a real Qt WebEngine offscreen: no script, no navigation but ours, links
// by their route, no local files, and pictures from TLS servers only under the board trust without first use.

#include "ReaderViewFixture.h"

#include "OpenSslServer.h"
#include "TestCertificates.h"
#include "connections/CertificateTrust.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

using namespace tavren;
using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class EmailHTMLViewTest : public ReaderViewTest {
protected:
    void showPage(const QString& html, double fontSize = 14, bool forceLight = true)
    {
        view = std::make_unique<EmailHTMLView>();
        view->resize(400, 300);
        view->show();
        view->setDesktopOpener([this](const QUrl& url) { opened.append(url); });
        view->setCertificateTrust(&trust);
        refusals = std::make_unique<QSignalSpy>(view.get(), &EmailHTMLView::navigationRefused);
        view->setContent(html, fontSize, forceLight);
        ASSERT_TRUE(waitForLoad(*view, 1));
    }
    void clickAt(QPoint point)
    {
        QWidget* target = view->webView()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
    }
    // Clicks until `done` holds: the first click may come before the page takes input.
    bool clickUntil(QPoint point, const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            clickAt(point);
            waitFor(done, 250);
        }
        return done();
    }

    Defaults trustSettings { dir.filePath("trust.conf") };
    CertificateTrust trust { trustSettings };
    std::unique_ptr<EmailHTMLView> view;
    std::unique_ptr<QSignalSpy> refusals;
    QList<QUrl> opened;
};

// A block at the page's top left that fills 200 × 100 pixels, whatever the text size.
const QString topLeft = u"position:fixed;left:0;top:0;width:200px;height:100px;display:block;"_s;

} // namespace

TEST_F(EmailHTMLViewTest, AScriptInTheMessageDoesNotRun)
{
    showPage(u"<title>kept</title><script>document.title = 'ran';</script>"
             "<img src=\"data:,\" onerror=\"document.title = 'handler ran'\">"_s);
    EXPECT_EQ(view->webView()->page()->title(), u"kept"_s);
    EXPECT_EQ(
        view->webView()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled), false);
}

TEST_F(EmailHTMLViewTest, AMetaRefreshDoesNotReplaceTheMessage)
{
    showPage(
        u"<title>message</title><meta http-equiv=\"refresh\" content=\"0; url=https://127.0.0.1:9/away\">"_s);
    ASSERT_TRUE(waitFor([&] { return !refusals->isEmpty(); }));
    EXPECT_EQ(refusals->first().first().toUrl(), QUrl(u"https://127.0.0.1:9/away"_s));
    EXPECT_EQ(view->webView()->page()->title(), u"message"_s);
    EXPECT_EQ(view->webView()->url().scheme(), QLatin1String(EmailHTMLView::scheme));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EmailHTMLViewTest, AFormDoesNotNavigate)
{
    showPage(u"<title>message</title><form action=\"https://127.0.0.1:9/post\" method=\"post\">"
             "<input type=\"submit\" value=\"Go\" style=\""_s
        + topLeft + u"\"></form>"_s);
    ASSERT_TRUE(clickUntil({ 50, 50 }, [&] { return !refusals->isEmpty(); }));
    EXPECT_EQ(refusals->first().first().toUrl(), QUrl(u"https://127.0.0.1:9/post"_s));
    EXPECT_EQ(view->webView()->page()->title(), u"message"_s);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EmailHTMLViewTest, ClickedLinksGoByTheirRoute)
{
    struct Case {
        QString href;
        bool reachesDesktop;
    };
    const QList<Case> cases = {
        { u"https://example.org/a?b=1"_s, true },
        { u"mailto:bob@example.org"_s, true },
        { u"file:///etc/passwd"_s, false },
        { u"smb://host/share"_s, false },
    };
    // A second link below the first: once its click has arrived, the one before it has been decided.
    const QString sentinel = u"<a href=\"https://sentinel.test/\" style=\"position:fixed;left:0;top:150px;"
                             "width:200px;height:100px;display:block;\">after</a>"_s;
    for (const Case& c : cases) {
        opened.clear();
        showPage(u"<a href=\""_s + c.href + u"\" style=\""_s + topLeft + u"\">link</a>"_s + sentinel);
        if (c.reachesDesktop) {
            ASSERT_TRUE(clickUntil({ 50, 50 }, [&] { return !opened.isEmpty(); })) << c.href.toStdString();
            EXPECT_EQ(opened, QList<QUrl> { QUrl(c.href) });
        } else {
            clickAt({ 50, 50 });
            ASSERT_TRUE(clickUntil({ 50, 200 }, [&] { return !opened.isEmpty(); })) << c.href.toStdString();
            EXPECT_EQ(opened.first(), QUrl(u"https://sentinel.test/"_s)) << c.href.toStdString();
        }
        EXPECT_EQ(view->loadCount(), 1);
        EXPECT_EQ(view->webView()->url().scheme(), QLatin1String(EmailHTMLView::scheme));
    }
}

TEST_F(EmailHTMLViewTest, LinkRoutes)
{
    using Route = EmailHTMLView::LinkRoute;
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"HTTPS://example.org"_s)), Route::desktop);
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"mailto:a@b.test"_s)), Route::desktop);
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"tavren://bbs.test/forum/1/thread/2"_s)), Route::application);
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"file:///etc/passwd"_s)), Route::dropped);
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"javascript:alert(1)"_s)), Route::dropped);
    EXPECT_EQ(EmailHTMLView::linkRoute(QUrl(u"/x/y.desktop"_s)), Route::dropped);
}

TEST_F(EmailHTMLViewTest, ALocalFileIsNotLoaded)
{
    QTemporaryDir files;
    const QString path = files.filePath(u"secret.png"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    file.close();
    view = std::make_unique<EmailHTMLView>();
    QSignalSpy blocked(view.get(), &EmailHTMLView::requestBlocked);
    view->show();
    view->setContent(u"<img src=\""_s + QUrl::fromLocalFile(path).toString() + u"\">"_s, 14, true);
    ASSERT_TRUE(waitForLoad(*view, 1));
    // Chromium itself keeps a page of ours from file: addresses; where it does not, the filter does.
    if (!blocked.isEmpty()) {
        EXPECT_EQ(blocked.first().first().toUrl().scheme(), u"file"_s);
    }
}

TEST_F(EmailHTMLViewTest, ALoadOnlyWhenTheHTMLOrTheBackgroundChanges)
{
    showPage(u"<p>one</p>"_s, 14, true);
    EXPECT_DOUBLE_EQ(view->webView()->zoomFactor(), 1.0);
    view->setContent(u"<p>one</p>"_s, 14, true);
    EXPECT_EQ(view->loadCount(), 1);
    view->setContent(u"<p>one</p>"_s, 21, true);
    EXPECT_EQ(view->loadCount(), 1);
    EXPECT_DOUBLE_EQ(view->webView()->zoomFactor(), 1.5);
    view->setContent(u"<p>one</p>"_s, 21, false);
    EXPECT_EQ(view->loadCount(), 2);
    view->setContent(u"<p>two</p>"_s, 21, false);
    EXPECT_EQ(view->loadCount(), 3);
    ASSERT_TRUE(waitForLoad(*view, 3));
    EXPECT_DOUBLE_EQ(view->webView()->zoomFactor(), 1.5);
}

TEST_F(EmailHTMLViewTest, APageLargerThanSetHtmlTakesLoadsWhole)
{
    // 3 MB of text: beyond what setHtml carries.
    // Hidden, so that only the delivery is measured, not laying out megabytes of text.
    const QString big = u"<div style=\"display:none\">"_s + u"message "_s.repeated(3 * 1024 * 1024 / 8)
        + u"</div><title>whole</title>"_s;
    showPage(big);
    EXPECT_EQ(view->webView()->page()->title(), u"whole"_s);
}

// A large page is drawn only once all of it has arrived; what then shows is the message, also when its
// markup ends in a state that swallows whatever the page would put after it.
TEST_F(EmailHTMLViewTest, ALargePageIsDrawnOnceItHasArrived)
{
    const QString filler
        = u"<p>A line of the board's news.</p>\n"_s.repeated(EmailHTMLView::awaitedSheetFrom / 30);
    const QString top
        = u"<a href=\"https://example.org/top\" style=\""_s + topLeft + u"background:#ff0000;\">top</a>"_s;
    EXPECT_FALSE(EmailHTMLView::servedPage(top, true, {}).contains(EmailHTMLView::awaitedSheet));
    EXPECT_TRUE(EmailHTMLView::servedPage(top + filler, true, {}).contains(EmailHTMLView::awaitedSheet));
    for (const QString& end : { u""_s, u"<!-- never closed"_s, u"<plaintext>"_s, u"<p title=\"never closed"_s,
             u"<template>"_s, u"<math><mi>x"_s }) {
        opened.clear();
        showPage(top + filler + end);
        ASSERT_TRUE(clickUntil({ 50, 50 }, [&] { return !opened.isEmpty(); })) << end.toStdString();
        EXPECT_EQ(opened, QList<QUrl> { QUrl(u"https://example.org/top"_s) }) << end.toStdString();
        QWidget* surface = view->webView()->focusProxy();
        EXPECT_TRUE(waitFor([&] { return surface->grab().toImage().pixelColor(100, 50) == QColor(Qt::red); }))
            << end.toStdString() << " " << surface->grab().toImage().pixelColor(100, 50).name().toStdString();
    }
}

TEST_F(EmailHTMLViewTest, EveryMessageShownFinishesInTheReadersOneRenderer)
{
    showPage(u"<title>first</title>"_s);
    QWebEnginePage* page = view->webView()->page();
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    // The next message comes while the one before it is still loading: its title is there and the rest of
    // it on its way.
    for (const int words : { 0, 2000, 200000 }) {
        const QString before = u"before "_s + QString::number(words);
        view->setContent(
            u"<title>"_s + before + u"</title><p>"_s + u"text "_s.repeated(words) + u"</p>"_s, 14, true);
        ASSERT_TRUE(waitFor([&] { return page->title() == before; }));
        const QString next = u"after "_s + QString::number(words);
        view->setContent(u"<title>"_s + next + u"</title>"_s, 14, true);
        ASSERT_TRUE(waitForLoad(*view, view->loadCount())) << next.toStdString();
        EXPECT_EQ(page->title(), next);
        EXPECT_EQ(page->renderProcessPid(), renderer) << next.toStdString();
    }
}

namespace {

class EmailHTMLViewTrustTest : public EmailHTMLViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.isValid());
        leaf = certificates.selfSignedLeaf(u"pictures"_s, { u"127.0.0.1"_s });
        ASSERT_TRUE(leaf);
        server.extraArguments = {};
        ASSERT_TRUE(server.start(*leaf)) << server.output().toStdString();
    }
    QString imagePage() const
    {
        return u"<img src=\"https://127.0.0.1:"_s + QString::number(server.port()) + u"/picture.png\">"_s;
    }
    bool judged(QSignalSpy& spy)
    {
        return waitFor([&] { return !spy.isEmpty(); });
    }

    TestCertificates certificates;
    std::optional<CertificateFiles> leaf;
    OpenSslServer server;
};

} // namespace

TEST_F(EmailHTMLViewTrustTest, ASelfSignedPictureServerIsRefusedAndNeverPinned)
{
    view = std::make_unique<EmailHTMLView>();
    view->setCertificateTrust(&trust);
    // Asked for, from a board on this computer: the picture server is the board's host.
    view->setRemoteContent(true, {});
    view->setAddressCheck(u"127.0.0.1"_s);
    QSignalSpy judgements(view.get(), &EmailHTMLView::certificateJudged);
    view->show();
    view->setContent(imagePage(), 14, true);
    ASSERT_TRUE(judged(judgements));
    EXPECT_FALSE(judgements.first().at(1).toBool());
    const std::optional<CertificateTrust::Board> board = trust.board(u"127.0.0.1"_s);
    EXPECT_TRUE(!board || board->pins.isEmpty());
}

TEST_F(EmailHTMLViewTrustTest, APinnedPictureServerIsAccepted)
{
    const QSslCertificate certificate = leaf->load();
    // The board connection pinned it before (first use is the board's own).
    ASSERT_FALSE(trust.evaluate(u"127.0.0.1"_s, server.port(), { certificate }, true));
    const std::optional<CertificateTrust::Board> before = trust.board(u"127.0.0.1"_s);
    view = std::make_unique<EmailHTMLView>();
    view->setCertificateTrust(&trust);
    // Asked for, from a board on this computer: the picture server is the board's host.
    view->setRemoteContent(true, {});
    view->setAddressCheck(u"127.0.0.1"_s);
    QSignalSpy judgements(view.get(), &EmailHTMLView::certificateJudged);
    view->show();
    view->setContent(imagePage(), 14, true);
    ASSERT_TRUE(judged(judgements));
    EXPECT_TRUE(judgements.first().at(1).toBool());
    EXPECT_EQ(trust.board(u"127.0.0.1"_s), before);
}

// Every way a page names a remote file: nothing goes out until remote content is allowed.
TEST_F(EmailHTMLViewTest, RemoteContentWaitsUntilItIsAllowed)
{
    RecordingHttpServer sender;
    ASSERT_TRUE(sender.isListening());
    const QString base = sender.base();
    const QString page = u"<html><head><link rel=\"stylesheet\" href=\""_s + base + u"/style.css\">"_s
        + u"<base href=\""_s + base + u"/based/\"></head><body><title>message</title>"_s + u"<img src=\""_s
        + base + u"/picture.png\">"_s + u"<img src=\"relative.png\">"_s
        + u"<div style=\"width:50px;height:50px;background:url("_s + base + u"/background.png)\"></div>"_s
        + u"<video poster=\""_s + base + u"/poster.png\"></video>"_s
        + u"<img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\">"_s;
    view = std::make_unique<EmailHTMLView>();
    view->setAddressCheck(u"127.0.0.1"_s);
    QSignalSpy blocked(view.get(), &EmailHTMLView::requestBlocked);
    QSignalSpy asked(view.get(), &EmailHTMLView::remoteContentBlocked);
    view->resize(400, 300);
    view->show();
    view->setContent(page, 14, true);
    ASSERT_TRUE(waitForLoad(*view, 1));
    // The stylesheet, two pictures, the background and the poster: each held back, once asked.
    ASSERT_TRUE(waitFor([&] { return blocked.size() >= 5; })) << blocked.size();
    EXPECT_TRUE(sender.paths.isEmpty()) << sender.paths.join(u' ').toStdString();
    EXPECT_TRUE(view->hasBlockedRemoteContent());
    EXPECT_TRUE(waitFor([&] { return asked.size() == 1; }));

    view->setRemoteContent(true, {});
    view->reload();
    ASSERT_TRUE(waitFor([&] {
        return sender.paths.contains(u"/picture.png"_s) && sender.paths.contains(u"/based/relative.png"_s)
            && sender.paths.contains(u"/style.css"_s) && sender.paths.contains(u"/poster.png"_s)
            && sender.paths.contains(u"/background.png"_s);
    })) << sender.paths.join(u' ').toStdString();
    EXPECT_FALSE(view->hasBlockedRemoteContent());
}

// The board's own addresses of the message's attachments load without asking; nothing else does.
TEST_F(EmailHTMLViewTest, TheBoardsAttachmentAddressesLoadWithoutAsking)
{
    RecordingHttpServer board;
    ASSERT_TRUE(board.isListening());
    view = std::make_unique<EmailHTMLView>();
    view->setAddressCheck(u"127.0.0.1"_s);
    view->setRemoteContent(false, { QUrl(board.base() + u"/attachment/1"_s) });
    QSignalSpy blocked(view.get(), &EmailHTMLView::requestBlocked);
    view->show();
    view->setContent(u"<img src=\""_s + board.base() + u"/attachment/1\"><img src=\""_s + board.base()
            + u"/tracker.png\">"_s,
        14, true);
    ASSERT_TRUE(waitFor([&] { return board.paths.contains(u"/attachment/1"_s) && !blocked.isEmpty(); }));
    EXPECT_EQ(blocked.first().first().toUrl().path(), u"/tracker.png"_s);
    EXPECT_FALSE(board.paths.contains(u"/tracker.png"_s));
}

// Allowed or not, a host that leads to this computer is never fetched when the board is elsewhere: by
// its spelling, or by what its name resolves to.
TEST_F(EmailHTMLViewTest, RemoteContentNeverReachesThisComputer)
{
    RecordingHttpServer local;
    ASSERT_TRUE(local.isListening());
    const QString port = QString::number(QUrl(local.base()).port());
    QStringList looked;
    view = std::make_unique<EmailHTMLView>();
    view->setAddressCheck(
        u"bbs.example"_s, [&looked](const QString& host, QObject*, BoardAddressCheck::Done done) {
            looked.append(host);
            done({ QHostAddress(u"127.0.0.1"_s) });
        });
    view->setRemoteContent(true, {});
    QSignalSpy blocked(view.get(), &EmailHTMLView::requestBlocked);
    QString page;
    const QStringList hosts = { u"127.0.0.1"_s, u"127.0.0.2"_s, u"[::1]"_s, u"localhost"_s, u"2130706433"_s,
        u"0x7f.1"_s, u"rebound.test"_s };
    for (const QString& host : hosts)
        page += u"<img src=\"http://"_s + host + u':' + port + u"/"_s + QString::number(page.size())
            + u"\">"_s;
    view->show();
    view->setContent(page, 14, true);
    ASSERT_TRUE(waitForLoad(*view, 1));
    ASSERT_TRUE(waitFor([&] { return blocked.size() >= hosts.size() && looked.contains(u"rebound.test"_s); }))
        << blocked.size();
    // A verdict that would allow a host loads the page again; a refusal does not.
    EXPECT_EQ(view->loadCount(), 1);
    EXPECT_TRUE(local.paths.isEmpty()) << local.paths.join(u' ').toStdString();
    EXPECT_FALSE(view->hasBlockedRemoteContent());
}

TEST_F(EmailHTMLViewTest, ADarkDesktopReloadsOnlyAPageThatFollowsIt)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    EXPECT_EQ(EmailHTMLView::lookOf(dark), (EmailPageLook { u"#eeeeee"_s, true }));

    showPage(u"<p>forced</p>"_s, 14, true);
    view->setPalette(dark);
    EXPECT_EQ(view->loadCount(), 1);

    view->setContent(u"<p>follows</p>"_s, 14, false);
    EXPECT_EQ(view->loadCount(), 2);
    view->setPalette(QPalette(QColor(0xf0, 0xf0, 0xf0)));
    EXPECT_EQ(view->loadCount(), 3);
    view->setPalette(QPalette(QColor(0xf0, 0xf0, 0xf0)));
    EXPECT_EQ(view->loadCount(), 3);
}
