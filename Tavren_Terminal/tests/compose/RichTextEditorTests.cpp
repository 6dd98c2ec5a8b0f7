// The editor page in a real Qt WebEngine: what it reports, what the host puts in, and what it refuses.

#include "EventLoopWait.h"
#include "mail/ui/RichTextEditor.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavren;

namespace {

// Runs the event loop until `condition` holds; the bound only turns a hang into a failure.
bool waitFor(const std::function<bool()>& condition, int boundMs = 60000)
{
    // The condition is tested before any waiting, so one that already holds returns at once. A
    // condition may itself call waitFor() through evaluate(); each call then runs against its own
    // clock.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > boundMs)
            return false;
        tavren::testing_wait::processEventsOrSleep(10);
        QThread::yieldCurrentThread();
    }
    return true;
}

// Gives each test a fresh editor and an empty list of reports. A test calls make() before the
// other helpers, or builds the editor itself when it has to act before loading ends.
class RichTextEditorTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Chromium refuses its sandbox under root; the editor turns it off there by itself, and so must a
        // test that starts the engine first.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    void make(const QString& initialHTML = {}, double fontSize = 14)
    {
        editor = std::make_unique<RichTextEditor>(initialHTML, fontSize);
        editor->resize(500, 300);
        editor->show();
        // Connected before the wait for loading, so a change reported while the page loads is
        // counted too.
        QObject::connect(
            editor.get(), &RichTextEditor::contentChanged, [this](const QString& html, const QString& text) {
                changes.append({ html, text });
            });
        ASSERT_TRUE(waitFor([&] { return editor->isLoaded(); }));
    }
    // Turns the asynchronous runScript() into a plain call by running the event loop until the
    // answer comes. On a timeout the test is marked failed and an invalid QVariant is returned, so
    // the caller still goes on.
    QVariant evaluate(const QString& script)
    {
        std::optional<QVariant> result;
        editor->runScript(script, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << script.toStdString();
        return result.value_or(QVariant());
    }
    QString editorHTML() { return evaluate("document.getElementById('editor').innerHTML").toString(); }
    // Waits for a round trip through the page, so that anything it posted before has arrived.
    void settle()
    {
        // The value is of no interest, only that the answer comes back after whatever the page
        // sent earlier.
        evaluate("1");
        QCoreApplication::processEvents();
    }
    // Holds for count or more. A test that needs an exact number calls settle() afterwards and
    // compares the size.
    bool waitForChanges(qsizetype count)
    {
        return waitFor([&] { return changes.size() >= count; });
    }

    std::unique_ptr<RichTextEditor> editor;
    // HTML and plain text of each report in order of arrival. Nothing clears it, so waits within a
    // test count from its start.
    QList<std::pair<QString, QString>> changes;
};

TEST_F(RichTextEditorTest, StartingContentArrivesWholeAndPostsNoChange)
{
    // Quotes, a backslash, line ends and U+2028 are what a badly escaped script string would break
    // on. The escape takes exactly four hex digits, so the "e" of "end" stays text.
    const QString start = "it's <b>a \\ path</b>\nline\r\n\u2028end";
    make(start);
    ASSERT_TRUE(waitFor([&] { return editorHTML().contains("end"); }));
    // The expected value comes from the page's own sanitize(), so the test need not spell out how
    // the engine writes the line ends. The next check uses fixed text, so a loss on both sides
    // alike would still show.
    EXPECT_EQ(editorHTML(), evaluate("sanitize(" + RichTextEditor::scriptLiteral(start) + ")").toString());
    EXPECT_TRUE(editorHTML().startsWith("it's <b>a \\ path</b>\nline"));
    // An empty list proves something only after a round trip, since a report could still be on its
    // way.
    settle();
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(RichTextEditorTest, EveryEditReportsOneChangeWithHtmlAndText)
{
    make();
    // execCommand acts on the current selection, hence the focus first.
    evaluate("document.getElementById('editor').focus(); document.execCommand('insertText', false, 'Hello')");
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(changes.back(), std::make_pair(QString("Hello"), QString("Hello")));

    // A toolbar command, through the page's own button.
    evaluate("document.execCommand('selectAll'); document.querySelector('button[title=Bold]').click()");
    ASSERT_TRUE(waitForChanges(2));
    EXPECT_EQ(changes.back().first, "<b>Hello</b>");
    EXPECT_EQ(changes.back().second, "Hello");
    settle();
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(RichTextEditorTest, PastedHtmlLosesEverythingThatRunsOrEmbeds)
{
    make();
    // The space before "javascript:" matters because URL parsers drop leading blanks, so a plain
    // prefix test would miss it. The data addresses come in pairs: a PNG picture may stay, while
    // HTML data goes from both link and picture.
    const QString hostile
        = "<p onclick=\"x()\">kept <i>text</i></p>"
          "<script>window.ran = 1</script><style>body{display:none}</style>"
          "<iframe src=\"https://example.org\"></iframe><object data=\"x\"></object><embed src=\"x\">"
          "<img src=\"x\" onerror=\"window.ran = 2\">"
          "<a href=\" javascript:alert(1)\">bad</a><a href=\"https://example.org/\">good</a>"
          "<a href=\"data:text/html,hi\">data</a><img src=\"data:image/png;base64,iVBORw0KGgo=\">"
          "<img src=\"data:text/html;base64,PGI+\">";
    editor->appendHTML(hostile);
    ASSERT_TRUE(waitForChanges(1));
    const QString html = changes.back().first;
    for (const char* gone : { "<script", "<style", "<iframe", "<object", "<embed", "onclick", "onerror",
             "javascript:", "data:text" })
        EXPECT_FALSE(html.contains(gone, Qt::CaseInsensitive)) << gone << " in " << html.toStdString();
    for (const char* kept : { "kept <i>text</i>", "href=\"https://example.org/\"", "data:image/png" })
        EXPECT_TRUE(html.contains(kept)) << kept << " missing from " << html.toStdString();
    settle();
    // The script would set 1 and the error handler 2, so any value but 0 means that something from
    // the pasted HTML ran.
    EXPECT_FALSE(evaluate("window.ran === undefined ? 0 : window.ran").toInt());
}

TEST_F(RichTextEditorTest, LinksTakeOnlyWebAndMailAddresses)
{
    make("<p>word</p>");
    std::optional<QString> answer;
    QStringList asked;
    // The callback reads `answer` by reference, so the loop below changes what the next prompt
    // returns. An empty optional stands for a cancelled prompt.
    editor->setPrompt([&](const QString& text) {
        asked.append(text);
        return answer;
    });
    struct Case {
        std::optional<QString> answer;
        bool linked;
    };
    const Case cases[] = {
        { std::nullopt, false },
        { "", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "mailto:bob@example.org", true },
        { "https://example.org/", true },
    };
    for (const Case& c : cases) {
        answer = c.answer;
        // The paragraph is put back each round, so a link made by one case can't count for the
        // next, and selecting it gives the link its text.
        evaluate("document.getElementById('editor').innerHTML = '<p>word</p>';"
                 "document.getElementById('editor').focus(); document.execCommand('selectAll');"
                 "document.querySelector('button[title=\"Insert Link\"]').click()");
        settle();
        EXPECT_EQ(editorHTML().contains("<a href="), c.linked)
            << c.answer.value_or("(cancelled)").toStdString();
    }
    // One prompt per case: refused and cancelled answers don't lead to a second question.
    EXPECT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked.value(0), "Enter URL:");
}

TEST_F(RichTextEditorTest, TheFontSizeIsWholePixelsAndFollowsOnlyRealChanges)
{
    // The fraction is cut off, not rounded: 15.7 gives 15, where rounding would give 16.
    make({}, 15.7);
    ASSERT_TRUE(
        waitFor([&] { return evaluate("document.getElementById('editor').style.fontSize") == "15px"; }));
    editor->setFontSize(18);
    EXPECT_EQ(evaluate("document.getElementById('editor').style.fontSize"), "18px");
    // An unchanged size runs no script: a size set by hand in the page stays.
    evaluate("document.getElementById('editor').style.fontSize = '9px'");
    editor->setFontSize(18);
    EXPECT_EQ(evaluate("document.getElementById('editor').style.fontSize"), "9px");
}

TEST_F(RichTextEditorTest, PicturesGoInWithTheirNameAsTextAndOtherDataIsRefused)
{
    make();
    // Quotes and angle brackets would end the attribute or the tag if the name went into the
    // markup unescaped. getAttribute() returns the decoded value, so it must equal the name
    // exactly.
    editor->insertImage("data:image/png;base64,iVBORw0KGgo=", "a \"quoted\" <name>'s.png");
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(
        evaluate("document.querySelector('#editor img').getAttribute('alt')"), "a \"quoted\" <name>'s.png");
    EXPECT_EQ(evaluate("document.querySelector('#editor img').getAttribute('style')"),
        "max-width:100%;height:auto;");
    editor->insertImage("data:text/html;base64,PGI+", "x.html");
    settle();
    EXPECT_EQ(evaluate("document.querySelectorAll('#editor img').length").toInt(), 1);
    EXPECT_EQ(changes.size(), 1); // one report for the one picture that went in
}

TEST_F(RichTextEditorTest, WhatTheHostSendsWhileThePageLoadsArrivesOnceItHasLoaded)
{
    // Built by hand because make() returns only after loading, and the picture has to be sent
    // before that.
    editor = std::make_unique<RichTextEditor>("<p>start</p>", 14);
    QObject::connect(
        editor.get(), &RichTextEditor::contentChanged, [this](const QString& html, const QString& text) {
            changes.append({ html, text });
        });
    // No event loop has run yet, so this makes sure that the insert below really takes the early
    // path.
    ASSERT_FALSE(editor->isLoaded());
    editor->insertImage("data:image/png;base64,iVBORw0KGgo=", "early.png");
    ASSERT_TRUE(waitFor([&] { return editor->isLoaded(); }));
    ASSERT_TRUE(waitForChanges(1));
    // The starting text came first: the picture went into it, not under a later setContent.
    EXPECT_TRUE(changes.back().first.contains("start"));
    EXPECT_TRUE(changes.back().first.contains("alt=\"early.png\""));
}

TEST_F(RichTextEditorTest, FilesDraggedOntoThePageGoToTheHostNotTheEngine)
{
    make();
    QStringList dropped;
    editor->setFileDrop([&](const QStringList& paths) { dropped += paths; });
    // The web view passes focus to the inner widget that takes its input, so events go there when
    // it exists and to the view otherwise.
    QWidget* target = editor->view()->focusProxy() ? editor->view()->focusProxy() : editor->view();

    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.png") });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(dropped, QStringList({ "/tmp/a.txt", "/tmp/b.png" }));

    QMimeData words;
    words.setText("just text");
    // This data has a URL too, but not one of a local file, so having URLs is not enough to be
    // accepted.
    words.setUrls({ QUrl("https://example.org/") });
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());
    settle();
    // Neither the dropped files nor the refused text changed the page's content.
    EXPECT_TRUE(changes.isEmpty());
}

// Only static functions are called here, so no editor is built and no page loaded.
TEST(RichTextEditorPage, HostStringsTravelAsLiteralsAndThePageCarriesItsNonceAndColours)
{
    EXPECT_EQ(
        RichTextEditor::scriptLiteral("it's \"x\"\n\\\r</script>"), "\"it's \\\"x\\\"\\n\\\\\\r</script>\"");
    // U+2028 counted as a line end inside string literals in older JavaScript, so it travels as an
    // escape.
    EXPECT_EQ(RichTextEditor::scriptLiteral(QString(QChar(0x2028))), "\"\\u2028\"");
    EXPECT_EQ(RichTextEditor::pixelSize(15.7), 15);
    EXPECT_EQ(RichTextEditor::pixelSize(14), 14);

    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor("#123456"));
    const QString page = RichTextEditor::pageHTML("N0NCE", palette, "Cantarell");
    EXPECT_TRUE(page.contains("script-src 'nonce-N0NCE'"));
    // Two tags with the nonce and two script tags in total: together the counts prove that no
    // script tag lacks it.
    EXPECT_EQ(page.count("<script nonce=\"N0NCE\""), 2);
    EXPECT_EQ(page.count("<script"), 2);
    EXPECT_TRUE(page.contains("--label: #123456;"));
    EXPECT_TRUE(page.contains("--font-family: \"Cantarell\";"));
    EXPECT_FALSE(page.contains(QString("@") + "NONCE@"));
}

} // namespace
