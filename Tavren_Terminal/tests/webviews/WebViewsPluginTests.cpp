// The views that need the web engine, from the plugin the application loads on first need, in a program
// linked as the application is (its symbols exported, the libraries whole).

#include "EventLoopWait.h"
#include "mail/ui/MailHTMLView.h"
#include "mail/ui/RichBodyEditor.h"
#include "mail/ui/WebViewMaker.h"
#include "mail/ui/WebViews.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <unistd.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Looks for the engine's library among the files mapped into this process, which shows it whether
// it came by linking or by a later load. It gives false as well if the map cannot be read.
bool engineLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

class WebViewsPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Chromium refuses its sandbox under root; the views turn it off there by themselves.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
};

// The second candidate goes up one folder and then into lib/tavren-terminal: from
// /work/build/Tavren_Terminal to /work/build/lib/tavren-terminal. These folders need not exist, as
// only the paths are compared.
TEST_F(WebViewsPluginTest, TheCandidatesAreBesideTheProgramThenTheInstalledLibraryFolder)
{
    const struct {
        QString folder;
        QStringList expected;
    } cases[] = {
        { u"/work/build/Tavren_Terminal"_s,
            { u"/work/build/Tavren_Terminal/tavren-webviews.so"_s,
                u"/work/build/lib/tavren-terminal/tavren-webviews.so"_s } },
        { u"/home/a/.local/opt/tavren-terminal/bin"_s,
            { u"/home/a/.local/opt/tavren-terminal/bin/tavren-webviews.so"_s,
                u"/home/a/.local/opt/tavren-terminal/lib/tavren-terminal/tavren-webviews.so"_s } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(WebViews::pluginCandidates(test.folder), test.expected) << test.folder.toStdString();
}

TEST_F(WebViewsPluginTest, TheEngineIsLoadedOnlyWithThePluginAndItsViewsLoadPages)
{
    // Taken before the load; if the program itself were linked to the engine, this would fail.
    EXPECT_FALSE(engineLoaded());
    QString error;
    WebViewMaker* maker
        = WebViews::load({ u"/nonexistent/tavren-webviews.so"_s, TAVREN_WEBVIEWS_PLUGIN }, &error);
    ASSERT_NE(maker, nullptr) << error.toStdString();
    EXPECT_TRUE(engineLoaded());
    // From here on the make functions of WebViews use the plugin's maker, so this has to come
    // before them.
    WebViews::setBuiltIn(maker);

    std::unique_ptr<MailHTMLView> page(WebViews::makeHTMLView(nullptr));
    page->resize(300, 200);
    page->show();
    page->setContent(u"<p>Hello from the plugin</p>"_s, 14, true);
    ASSERT_TRUE(testing_wait::waitUntil([&] { return page->isLoaded(); }, 60s));
    // One setContent() must cause one load, not a second one for the size or the font.
    EXPECT_EQ(page->loadCount(), 1);
    EXPECT_EQ(page->html(), u"<p>Hello from the plugin</p>"_s);

    std::unique_ptr<RichBodyEditor> editor(WebViews::makeRichEditor(u"<p>draft</p>"_s, 14, nullptr));
    editor->show();
    ASSERT_TRUE(testing_wait::waitUntil([&] { return editor->isLoaded(); }, 60s));
    QString body;
    // The result comes later through the callback, so the test waits for the text instead of
    // reading it at once.
    editor->runScript(
        u"document.body.innerText"_s, [&](const QVariant& result) { body = result.toString(); });
    ASSERT_TRUE(testing_wait::waitUntil([&] { return body.contains(u"draft"_s); }, 60s))
        << body.toStdString();
}

// This test needs a process in which the plugin has not been loaded and no maker set, since both
// hold for the whole process.
TEST_F(WebViewsPluginTest, WithoutThePluginTheViewsSaySoAndKeepTheirText)
{
    QString error;
    EXPECT_EQ(WebViews::load({ u"/nonexistent/tavren-webviews.so"_s }, &error), nullptr);
    EXPECT_TRUE(error.contains(u"/nonexistent/tavren-webviews.so: no such file"_s)) << error.toStdString();

    // This program's folder has no plugin: the views stand in with a sentence.
    std::unique_ptr<MailHTMLView> page(WebViews::makeHTMLView(nullptr));
    page->setContent(u"<p>kept</p>"_s, 16, false);
    // The text is kept by the view itself and can be read back although no page was ever loaded.
    EXPECT_EQ(page->html(), u"<p>kept</p>"_s);
    EXPECT_FALSE(page->isLoaded());
    ASSERT_NE(page->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(page->findChild<QLabel*>()->text(),
        u"This message cannot be shown. The web view library (tavren-webviews.so) could not be loaded."_s);

    std::unique_ptr<RichBodyEditor> editor(WebViews::makeRichEditor(u"<p>draft</p>"_s, 14, nullptr));
    EXPECT_EQ(editor->html(), u"<p>draft</p>"_s);
    ASSERT_NE(editor->findChild<QLabel*>(), nullptr);
    EXPECT_TRUE(editor->findChild<QLabel*>()->text().startsWith(u"Rich text cannot be edited."_s));
    // Making both views and setting their text must not have pulled in the engine.
    EXPECT_FALSE(engineLoaded());
}

} // namespace
