#include "mail/ui/EmailHTMLView.h"

#include "TavrenANSI/Log.h"
#include "connections/CertificateTrust.h"
#include "mail/ui/RichTextEditor.h"
#include "platform/ui/AccessibleText.h"
#include "platform/ui/UrlOpener.h"

#include <QBuffer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A scheme has to be known before the engine starts: static initialisation runs before main(), or when the
// web-views plugin is loaded, before its first view makes a profile.  The pages carry one fixed host
// (`tavren-mail://page/N`): all of a reader's pages are then one site, and each load reuses the renderer
// process that shows the page before it.  Without a host every address was a site of its own, and every
// message shown started a renderer process of its own.
[[maybe_unused]] const bool schemeRegistered = [] {
    QWebEngineUrlScheme pageScheme(EmailHTMLView::scheme);
    pageScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(pageScheme);
    return true;
}();

std::function<void(const QUrl&)>& applicationLinkHandler()
{
    static std::function<void(const QUrl&)> handler;
    return handler;
}

// Only what a message may show is fetched: inline data, our page, and what the view's remote-content
// policy lets through from the web.  A file: picture would read the user's disk.
class SubresourceFilter final : public QWebEngineUrlRequestInterceptor {
public:
    SubresourceFilter(
        std::function<bool(const QUrl&)> allows, std::function<void(const QUrl&)> blocked, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , allows_(std::move(allows))
        , blocked_(std::move(blocked))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == u"data"_s || scheme == QLatin1String(EmailHTMLView::scheme))
            return;
        // Asked on the main thread in Qt 6, so the view's policy may be consulted here.
        if ((scheme == u"http"_s || scheme == u"https"_s) && allows_(url))
            return;
        Log::debug([&] { return "[EmailHTMLView] Blocked a " + scheme.toStdString() + ": load"; });
        info.block(true);
        // Queued all the same: the view may be going.
        QMetaObject::invokeMethod(
            parent(), [blocked = blocked_, url] { blocked(url); }, Qt::QueuedConnection);
    }

private:
    std::function<bool(const QUrl&)> allows_;
    std::function<void(const QUrl&)> blocked_;
};

// A page asks for few hosts; a message naming more than this many is refused the rest.
constexpr int maxJudgedHosts = 32;

// A window the page asks for (a link with a target) only catches the address and goes.
class LinkCatcherPage final : public QWebEnginePage {
public:
    LinkCatcherPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> open, QObject* parent)
        : QWebEnginePage(profile, parent)
        , open_(std::move(open))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (open_)
            std::exchange(open_, nullptr)(url);
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl&)> open_;
};

} // namespace

// Serves the current page bytes under our scheme, and the empty stylesheet a large page waits on
// (`EmailHTMLView::servedPage`).  The engine copies a reply into the renderer 64 KiB at a time, a refill
// only once the renderer has read the piece before, and between two pieces the renderer styled and laid out
// the whole document parsed so far: the pause grew with the page, and 20 MiB took nearly five times as long
// as from a file, which the engine hands over in pieces of 2 MiB.  The sheet is answered once the page's body
// has been handed over whole; until then the engine draws nothing of the page, and lays it out about once.
class EmailPageServer final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void setPage(const QUrl& url, QByteArray bytes)
    {
        // A page still loading waits no longer for a body that is no longer served.
        answerAwaitedSheets();
        url_ = url;
        bytes_ = std::move(bytes);
        body_ = nullptr;
    }
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (url == QUrl(QLatin1String(EmailHTMLView::awaitedSheet))) {
            awaited_.append(job);
            if (!body_)
                answerAwaitedSheets();
            return;
        }
        if (url != url_) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes_);
        buffer->open(QIODevice::ReadOnly);
        // The engine lets the reply go once it has copied the last byte, or given up.
        body_ = buffer;
        connect(buffer, &QObject::destroyed, this, [this](QObject* gone) {
            if (gone != body_)
                return;
            body_ = nullptr;
            answerAwaitedSheets();
        });
        job->reply("text/html"_ba, buffer);
    }

private:
    void answerAwaitedSheets()
    {
        for (const QPointer<QWebEngineUrlRequestJob>& job : std::exchange(awaited_, {})) {
            if (!job)
                continue;
            auto* empty = new QBuffer(job);
            empty->open(QIODevice::ReadOnly);
            job->reply("text/css"_ba, empty);
        }
    }

    QUrl url_;
    QByteArray bytes_;
    // Compared, never used: the current page's body while the engine still reads it.
    const QObject* body_ = nullptr;
    QList<QPointer<QWebEngineUrlRequestJob>> awaited_;
};

// The one navigation it allows is the load of the page it was told to expect.
class EmailWebPage final : public QWebEnginePage {
public:
    EmailWebPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> openLink,
        std::function<void(const QUrl&)> refused, QObject* parent)
        : QWebEnginePage(profile, parent)
        , openLink_(std::move(openLink))
        , refused_(std::move(refused))
    {
    }
    void expect(const QUrl& url) { expected_ = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && expected_ && url == *expected_) {
            expected_.reset();
            return true;
        }
        if (type == NavigationTypeLinkClicked && isMainFrame) {
            openLink_(url);
            return false;
        }
        Log::debug(
            [&] { return "[EmailHTMLView] Refused a navigation to " + url.toDisplayString().toStdString(); });
        refused_(url);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override
    {
        return new LinkCatcherPage(profile(), openLink_, this);
    }

private:
    std::function<void(const QUrl&)> openLink_;
    std::function<void(const QUrl&)> refused_;
    std::optional<QUrl> expected_;
};

EmailHTMLView::LinkRoute EmailHTMLView::linkRoute(const QUrl& url)
{
    if (UrlOpener::isOpenable(url))
        return LinkRoute::desktop;
    if (url.scheme().compare(u"tavren"_s, Qt::CaseInsensitive) == 0)
        return LinkRoute::application;
    return LinkRoute::dropped;
}

void EmailHTMLView::setApplicationLinkHandler(std::function<void(const QUrl&)> handler)
{
    applicationLinkHandler() = std::move(handler);
}

QByteArray EmailHTMLView::servedPage(const QString& html, bool forceLight, const EmailPageLook& look)
{
    const bool awaits = html.size() >= awaitedSheetFrom;
    return wrapHTML(html, forceLight, look, awaits ? QLatin1String(awaitedSheet) : QString()).toUtf8();
}

EmailPageLook EmailHTMLView::lookOf(const QPalette& palette)
{
    return { palette.color(QPalette::WindowText).name(QColor::HexRgb),
        palette.color(QPalette::Window).lightness() < 128 };
}

EmailHTMLView::EmailHTMLView(QWidget* parent)
    : MailHTMLView(parent)
{
    exposeAccessibleText(this, QAccessible::Document, [this] { return accessiblePlainText(html_); });
    RichTextEditor::prepareEngine();
    // No storage name: off the record, nothing of a message is kept on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QPointer<EmailHTMLView> self(this);
    profile_->setUrlRequestInterceptor(
        new SubresourceFilter([self](const QUrl& url) { return self && self->allowsRequest(url); },
            [self](const QUrl& url) {
                if (self)
                    emit self->requestBlocked(url);
            },
            profile_));
    server_ = new EmailPageServer(profile_);
    profile_->installUrlSchemeHandler(scheme, server_);

    page_ = new EmailWebPage(
        profile_, [this](const QUrl& url) { openLink(url); },
        [this](const QUrl& url) { emit navigationRefused(url); }, this);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    connect(page_, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
        const QUrl url = error.url();
        const std::optional<QString> refusal
            = trust().evaluate(url.host(), url.port(443), error.certificateChain(), false);
        if (refusal) {
            Log::debug([&] { return "[EmailHTMLView] Certificate refused: " + refusal->toStdString(); });
            error.rejectCertificate();
        } else {
            error.acceptCertificate();
        }
        emit certificateJudged(url, !refusal);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (std::exchange(navigationQueued_, false)) {
            page_->load(pageUrl_);
            return;
        }
        // A new document starts at the engine's zoom again.
        view_->setZoomFactor(mailZoomFactor(fontSize_));
        finishedUrl_ = page_->url();
        if (!isLoaded())
            return; // an older load, replaced by the latest
        emit loadFinished(ok);
    });

    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

EmailHTMLView::~EmailHTMLView()
{
    // The page goes before its profile.
    delete view_;
    delete page_;
}

void EmailHTMLView::setContent(const QString& html, double fontSize, bool forceLightBackground)
{
    const bool zoomChanged = fontSize != fontSize_;
    fontSize_ = fontSize;
    if (zoomChanged)
        view_->setZoomFactor(mailZoomFactor(fontSize_));
    const EmailPageLook look = lookOf(palette());
    if (hasContent_ && html == html_ && forceLightBackground == forceLight_ && (forceLight_ || look == look_))
        return;
    if (html != html_) {
        policy_.forgetVerdicts();
        judging_.clear();
    }
    html_ = html;
    forceLight_ = forceLightBackground;
    look_ = look;
    hasContent_ = true;
    load();
}

void EmailHTMLView::setRemoteContent(bool allowed, const QList<QUrl>& ownUrls)
{
    policy_.setRemoteAllowed(allowed);
    policy_.setOwnUrls(ownUrls);
}

void EmailHTMLView::setAddressCheck(const QString& boardHost, BoardAddressCheck::Lookup lookup)
{
    policy_.setBoardHost(boardHost);
    lookup_ = std::move(lookup);
}

bool EmailHTMLView::allowsRequest(const QUrl& url)
{
    switch (policy_.decide(url)) {
    case RemoteContentPolicy::Decision::load:
        return true;
    case RemoteContentPolicy::Decision::askFirst:
        if (!std::exchange(remoteBlocked_, true))
            QMetaObject::invokeMethod(this, &EmailHTMLView::remoteContentBlocked, Qt::QueuedConnection);
        return false;
    case RemoteContentPolicy::Decision::checkFirst:
        judgeHost(url);
        return false;
    case RemoteContentPolicy::Decision::refused:
        return false;
    }
    return false;
}

// The first request to a host waits for its verdict; an allowed host is fetched by loading the page again.
void EmailHTMLView::judgeHost(const QUrl& url)
{
    const QString host = url.host();
    if (judging_.contains(host))
        return;
    if (judging_.size() >= maxJudgedHosts) {
        policy_.record(host, BoardAddressCheck::Verdict::leadsHere);
        return;
    }
    judging_.insert(host);
    const int page = loadCount_;
    BoardAddressCheck(policy_.boardHost(), lookup_)
        .check(url, this, [this, host, page](BoardAddressCheck::Verdict verdict) {
            policy_.record(host, verdict);
            if (verdict != BoardAddressCheck::Verdict::allowed) {
                Log::debug(
                    [&] { return "[EmailHTMLView] Refused remote content from " + host.toStdString(); });
                return;
            }
            if (page == loadCount_ && !std::exchange(reloadQueued_, true))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        reloadQueued_ = false;
                        if (hasContent_)
                            load();
                    },
                    Qt::QueuedConnection);
        });
}

void EmailHTMLView::reload()
{
    if (hasContent_)
        load();
}

void EmailHTMLView::load()
{
    ++loadCount_;
    remoteBlocked_ = false;
    const QUrl url(QLatin1String(scheme) + u"://page/"_s + QString::number(loadCount_));
    pageUrl_ = url;
    server_->setPage(url, servedPage(html_, forceLight_, look_));
    page_->setBackgroundColor(forceLight_ ? QColor(Qt::white) : QColor(Qt::transparent));
    page_->expect(url);
    view_->setZoomFactor(mailZoomFactor(fontSize_));
    // In one renderer the engine reports overlapping loads as one, and loses the finish of a page started
    // while the page before it still loads; so that page is stopped, and ours starts once it has finished.
    if (page_->isLoading()) {
        navigationQueued_ = true;
        page_->triggerAction(QWebEnginePage::Stop);
        return;
    }
    page_->load(url);
}

void EmailHTMLView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && hasContent_ && !forceLight_ && lookOf(palette()) != look_) {
        look_ = lookOf(palette());
        load();
    }
}

void EmailHTMLView::openLink(const QUrl& url)
{
    switch (linkRoute(url)) {
    case LinkRoute::desktop:
        if (desktopOpener_)
            desktopOpener_(url);
        else
            UrlOpener::open(url);
        return;
    case LinkRoute::application:
        if (applicationLinkHandler()) {
            applicationLinkHandler()(url);
            return;
        }
        break;
    case LinkRoute::dropped:
        break;
    }
    Log::debug([&] { return "[EmailHTMLView] Dropped a link to " + url.toDisplayString().toStdString(); });
    emit navigationRefused(url);
}

CertificateTrust& EmailHTMLView::trust() const
{
    return trust_ ? *trust_ : CertificateTrust::shared();
}

} // namespace tavren
