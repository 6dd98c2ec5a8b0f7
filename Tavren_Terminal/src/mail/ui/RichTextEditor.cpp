/*
 * Wraps a web engine page as the composer's rich text editor. Colours, font and nonce are written
 * into the page's HTML before it loads; afterwards scripts drive it, and it reports edits over a
 * web channel. Loading is asynchronous, so the initial text, the font size and scripts asked for
 * early wait until pageLoaded() sends them, in that order. An event filter on the view and on the
 * engine's input widget takes over drag and drop, so that dropped files reach fileDrop_ instead of
 * the page.
 */
#include "mail/ui/RichTextEditor.h"

#include "TavrenANSI/Log.h"
#include "mail/ui/EditorChangeBridge.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A page whose prompt() is answered by the host.
class EditorPage final : public QWebEnginePage {
public:
    EditorPage(QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent)
    {
    }
    RichTextEditor::Prompt prompt;

protected:
    bool javaScriptPrompt(const QUrl&, const QString& text, const QString&, QString* result) override
    {
        // No prompt set, or no answer from it, counts as a cancel: returning false makes the
        // script's prompt() give null.
        const std::optional<QString> answer = prompt ? prompt(text) : std::nullopt;
        if (!answer)
            return false;
        *result = *answer;
        return true;
    }
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override
    {
        // The editor is one fixed page: a link clicked in the text never replaces it.
        return !std::exchange(started_, true);
    }

private:
    bool started_ = false;
};

QString cssColor(const QColor& color)
{
    // Gives #rrggbb; the colour's alpha is left out.
    return color.name(QColor::HexRgb);
}

QString makeNonce()
{
    // 18 bytes become exactly 24 base64 characters, with no padding. fillRange() writes 18 / 4 = 4
    // words, that is bytes 0 to 15, and the loop adds bytes 16 and 17. The URL alphabet has no
    // character that needs escaping in HTML.
    QByteArray bytes(18, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 18 / 4);
    for (int i = 16; i < 18; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QStringList localFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        // All or nothing: two files and one web link give an empty list, so the whole drag is
        // refused.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

void RichTextEditor::prepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // The engine reads this variable when it starts, so the constructor calls prepareEngine()
    // before it makes a profile. A value already in the environment is left as it is.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        Log::debug(
            [] { return std::string("[Compose] Running as root: the web engine's sandbox is turned off"); });
    }
}

QString RichTextEditor::scriptLiteral(const QString& text)
{
    // The text is wrapped in an array because a JSON document holds an array or object at the top;
    // the brackets are then cut off. So a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    // "[" + literal + "]"; the line and paragraph separators are written out so that any script engine
    // reads the literal whole.
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    literal.replace(QChar(0x2028), "\\u2028"_L1).replace(QChar(0x2029), "\\u2029"_L1);
    return literal;
}

QString RichTextEditor::pageHTML(const QString& nonce, const QPalette& palette, const QString& fontFamily)
{
    QFile file(u":/compose/editor.html"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString page = QString::fromUtf8(file.readAll());
    // The font family goes through scriptLiteral() as well: its quotes make a name with spaces one
    // CSS string.
    const QString variables = u"--label: "_s + cssColor(palette.color(QPalette::WindowText))
        + u"; --secondary-label: "_s + cssColor(palette.color(QPalette::PlaceholderText))
        + u"; --separator: "_s + cssColor(palette.color(QPalette::Mid)) + u"; --grouped-background: "_s
        + cssColor(palette.color(QPalette::Window)) + u"; --background: "_s
        + cssColor(palette.color(QPalette::Base)) + u"; --tertiary-fill: "_s
        + cssColor(palette.color(QPalette::AlternateBase)) + u"; --font-family: "_s
        + scriptLiteral(fontFamily) + u';';
    page.replace(u"@PALETTE@"_s, variables);
    page.replace(u"@NONCE@"_s, nonce);
    return page;
}

RichTextEditor::RichTextEditor(const QString& initialHTML, double fontSize, QWidget* parent)
    : RichBodyEditor(parent)
    , fontSize_(fontSize)
{
    prepareEngine();
    // No storage name: nothing of the page is kept on disk.
    profile_ = new QWebEngineProfile(this);
    auto* page = new EditorPage(profile_, this);
    page_ = page;
    view_ = new QWebEngineView(this);
    view_->setPage(page);
    view_->setAcceptDrops(true);
    view_->installEventFilter(this);
    channel_ = new QWebChannel(this);
    bridge_ = new EditorChangeBridge(this);
    channel_->registerObject(u"editorChange"_s, bridge_);
    page->setWebChannel(channel_);
    connect(bridge_, &EditorChangeBridge::changed, this, [this](const QString& html, const QString& text) {
        // Stored before the signal, so that a slot reading html_ or text_ through the editor gets
        // the new content.
        html_ = html;
        text_ = text;
        emit contentChanged(html, text);
    });
    connect(page, &QWebEnginePage::loadFinished, this, &RichTextEditor::pageLoaded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    if (!initialHTML.isEmpty())
        pendingContent_ = initialHTML;
    // Loading comes last: the channel, the load handler and the pending text must be in place
    // before the page starts.
    page->setHtml(pageHTML(makeNonce(), palette(), font().family()), QUrl(u"qrc:/compose/editor.html"_s));
}

RichTextEditor::~RichTextEditor()
{
    // Deleting the page answers its waiting scripts; with alive_ released first, the callbacks
    // from runScript() notice and do not call done.
    alive_.reset();
    // The page goes before its profile.
    delete view_;
    view_ = nullptr;
    // Left to itself, QObject would delete the children in the order they were made, profile_
    // ahead of page_.
    delete page_;
    delete profile_;
}

void RichTextEditor::setPrompt(Prompt prompt)
{
    // The cast holds because the constructor gives the view an EditorPage and nothing here
    // replaces it.
    static_cast<EditorPage*>(view_->page())->prompt = std::move(prompt);
}

void RichTextEditor::pageLoaded(bool ok)
{
    if (!ok || loaded_)
        return;
    // Set before the steps below, since setFontSize() and runScript() test it: runScript() would
    // otherwise put each script back in the queue. The initial text goes first, so that a queued
    // insertImage() or appendHTML() adds to it.
    loaded_ = true;
    if (pendingContent_) {
        const QString content = *std::exchange(pendingContent_, std::nullopt);
        view_->page()->runJavaScript(u"setContent("_s + scriptLiteral(content) + u')');
    }
    // The page starts at its own 14 px; the composer's size is applied as soon as the page can take it.
    shownFontSize_ = -1;
    setFontSize(fontSize_);
    watchFocusProxy();
    for (auto& [script, done] : std::exchange(pendingScripts_, {}))
        runScript(script, std::move(done));
    emit loaded();
}

void RichTextEditor::setFontSize(double fontSize)
{
    fontSize_ = fontSize;
    // Before loading only the value is kept, and pageLoaded() sends the latest one. A size already
    // shown is not sent again.
    if (!loaded_ || fontSize == shownFontSize_)
        return;
    shownFontSize_ = fontSize;
    view_->page()->runJavaScript(u"setFontSize("_s + QString::number(pixelSize(fontSize)) + u')');
}

void RichTextEditor::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    // A script run while the page loads would go to the document being replaced: a picture dropped
    // right after the window opened would vanish.
    if (!loaded_) {
        pendingScripts_.append({ script, std::move(done) });
        return;
    }
    if (done)
        // A page going away answers its scripts still waiting; by then their callers may be gone too.
        view_->page()->runJavaScript(
            script, [alive = std::weak_ptr<bool>(alive_), done](const QVariant& result) {
                if (alive.lock())
                    done(result);
            });
    else
        view_->page()->runJavaScript(script);
}

void RichTextEditor::insertImage(const QString& dataURL, const QString& filename)
{
    // scriptLiteral() keeps a quote or line break in the file name inside its string, so the call
    // stays one valid statement.
    runScript(u"insertImage("_s + scriptLiteral(dataURL) + u", "_s + scriptLiteral(filename) + u')');
}

void RichTextEditor::appendHTML(const QString& html)
{
    runScript(u"appendHTML("_s + scriptLiteral(html) + u')');
}

void RichTextEditor::watchFocusProxy()
{
    QWidget* proxy = view_->focusProxy();
    if (!proxy || proxy == watchedProxy_)
        return;
    proxy->installEventFilter(this);
    proxy->setAcceptDrops(true);
    watchedProxy_ = proxy;
}

bool RichTextEditor::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (fileDrop_ && !localFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Reported as handled even when refused, so that the engine does not act on the drag
        // itself.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!fileDrop_ || paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        fileDrop_(paths);
        return true;
    }
    case QEvent::DragLeave:
        return true;
    default:
        return false;
    }
}

bool RichTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The engine makes and replaces the widget that takes the input as the page comes and goes, and when the
    // editor moves to another parent; it names it the view's focus proxy just after adding it.
    if (watched == view_) {
        watchFocusProxy();
        // ChildAdded arrives before the new child is made the focus proxy, so the call above may
        // still see the old one; the zero timer looks again once control is back in the event
        // loop.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ParentChange)
            QTimer::singleShot(0, this, &RichTextEditor::watchFocusProxy);
    }
    if ((watched == view_ || watched == watchedProxy_) && handleDrag(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace tavren
