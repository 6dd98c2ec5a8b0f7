#include "mail/ui/WebViews.h"

#include "mail/ui/MailHTMLView.h"
#include "mail/ui/RichBodyEditor.h"
#include "mail/ui/WebViewMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QVBoxLayout>

// Qt's own modules set the context that every GL context shares with through this function of Qt Gui's
// (exported, its header private).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

struct MakerState {
    WebViewMaker* maker = nullptr;
    bool tried = false;
    QString error;
    std::function<void(const QUrl&)> linkHandler;
};

MakerState& state()
{
    static MakerState instance;
    return instance;
}

QLabel* addUnavailableSentence(QWidget* view, const QString& sentence)
{
    auto* label = new QLabel(sentence, view);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(label);
    return label;
}

// The web engine draws through a GL context shared with every window's, which Qt makes as the application
// starts when asked before (Qt::AA_ShareOpenGLContexts): made here instead, only when the engine first
// comes, it costs nothing to the windows that never show HTML.
void shareGLContextWithTheEngine()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    // Set also when it could not be made (no GL, as offscreen): the engine reads its format, then draws in
    // software.
    context->create();
    qt_gl_set_global_share_context(context);
}

QString unavailableReason()
{
    return u"The web view library (%1) could not be loaded."_s.arg(QLatin1String(WebViews::pluginFileName));
}

// Stands for the message page when the plugin is missing: the reader still works, its HTML is not shown.
class UnavailableHTMLView final : public MailHTMLView {
public:
    explicit UnavailableHTMLView(QWidget* parent)
        : MailHTMLView(parent)
    {
        addUnavailableSentence(this, u"This message cannot be shown. "_s + unavailableReason());
    }
    void setContent(const QString& html, double fontSize, bool forceLightBackground) override
    {
        html_ = html;
        fontSize_ = fontSize;
        forceLight_ = forceLightBackground;
    }
    void reload() override { }
    const QString& html() const override { return html_; }
    double fontSize() const override { return fontSize_; }
    bool forceLightBackground() const override { return forceLight_; }
    int loadCount() const override { return 0; }
    bool isLoaded() const override { return false; }
    void setRemoteContent(bool, const QList<QUrl>&) override { }
    bool hasBlockedRemoteContent() const override { return false; }
    void setAddressCheck(const QString&, BoardAddressCheck::Lookup) override { }

private:
    QString html_;
    double fontSize_ = 14;
    bool forceLight_ = true;
};

// Stands for the rich body when the plugin is missing; the text it was given is kept as it was.
class UnavailableRichEditor final : public RichBodyEditor {
public:
    UnavailableRichEditor(const QString& initialHTML, QWidget* parent)
        : RichBodyEditor(parent)
        , html_(initialHTML)
    {
        addUnavailableSentence(this, u"Rich text cannot be edited. "_s + unavailableReason());
    }
    void setFontSize(double) override { }
    void insertImage(const QString&, const QString&) override { }
    void appendHTML(const QString&) override { }
    void setPrompt(Prompt) override { }
    void setFileDrop(FileDrop) override { }
    bool isLoaded() const override { return false; }
    const QString& html() const override { return html_; }
    const QString& text() const override { return text_; }
    void runScript(const QString&, std::function<void(const QVariant&)>) override { }

private:
    QString html_;
    QString text_;
};

} // namespace

MailHTMLView* WebViews::makeHTMLView(QWidget* parent)
{
    if (WebViewMaker* made = maker())
        return made->makeHTMLView(parent);
    return new UnavailableHTMLView(parent);
}

RichBodyEditor* WebViews::makeRichEditor(const QString& initialHTML, double fontSize, QWidget* parent)
{
    if (WebViewMaker* made = maker())
        return made->makeRichEditor(initialHTML, fontSize, parent);
    return new UnavailableRichEditor(initialHTML, parent);
}

void WebViews::setApplicationLinkHandler(std::function<void(const QUrl&)> handler)
{
    state().linkHandler = std::move(handler);
    if (state().maker)
        state().maker->setApplicationLinkHandler(state().linkHandler);
}

void WebViews::setBuiltIn(WebViewMaker* maker)
{
    state().maker = maker;
    state().tried = true;
    if (maker && state().linkHandler)
        maker->setApplicationLinkHandler(state().linkHandler);
}

QStringList WebViews::pluginCandidates(const QString& programFolder)
{
    const QDir folder(programFolder);
    return { folder.filePath(QLatin1String(pluginFileName)),
        QDir::cleanPath(folder.filePath(u"../lib/tavren-terminal/"_s + QLatin1String(pluginFileName))) };
}

WebViewMaker* WebViews::load(const QStringList& candidates, QString* error)
{
    QStringList reasons;
    shareGLContextWithTheEngine();
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            reasons.append(path + u": no such file"_s);
            continue;
        }
        // Never unloaded: the views it made may outlive any owner here.
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        if (auto* made = qobject_cast<WebViewMaker*>(loader->instance()))
            return made;
        reasons.append(path + u": "_s + loader->errorString());
        delete loader;
    }
    if (error)
        *error = reasons.join(u"; "_s);
    return nullptr;
}

WebViewMaker* WebViews::maker()
{
    MakerState& current = state();
    if (current.tried)
        return current.maker;
    current.tried = true;
    current.maker = load(pluginCandidates(QCoreApplication::applicationDirPath()), &current.error);
    if (!current.maker) {
        // Also without the debug log: a missing plugin is an installation's fault, not a passing event.
        qWarning("[WebViews] %s", qPrintable(current.error));
        return nullptr;
    }
    if (current.linkHandler)
        current.maker->setApplicationLinkHandler(current.linkHandler);
    return current.maker;
}

} // namespace tavren
