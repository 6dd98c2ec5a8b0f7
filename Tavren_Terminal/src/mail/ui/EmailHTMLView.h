#pragma once

#include "mail/EmailPageTemplate.h"
#include "mail/RemoteContentPolicy.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace tavren {

class CertificateTrust;
class EmailPageServer;
class EmailWebPage;

// A board's HTML, read-only, in a web engine sandbox: no script, plugin, full screen or local file runs or
// loads; the page comes from a scheme of ours (setHtml stops at 2 MB) in an off-the-record profile; our own
// load is the only navigation, and a clicked link leaves by its route (`linkRoute`).  Pictures from TLS
// servers load only when `CertificateTrust` accepts them without first use: a pinned board certificate or a
// chain the system trusts.  Remote content waits until it is allowed (`setRemoteContentAllowed`), and a host
// that leads to this computer is never fetched (`RemoteContentPolicy`).  The page is zoomed by the mail
// text size over 14 points.
class EmailHTMLView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* scheme = "tavren-mail";

    enum class LinkRoute { desktop, application, dropped };
    // http, https and mailto go to the desktop; "tavren:" links stay in the program; the rest is dropped.
    static LinkRoute linkRoute(const QUrl& url);
    // Where "tavren:" links go: the composition root installs the program's link routing.
    static void setApplicationLinkHandler(std::function<void(const QUrl&)> handler);

    explicit EmailHTMLView(QWidget* parent = nullptr);
    ~EmailHTMLView() override;

    // Shows `html` in the page template.  A new load only when the HTML, the forced light or the desktop's
    // look changes; a new size only zooms.
    void setContent(const QString& html, double fontSize, bool forceLightBackground);
    // Loads the current content again even when nothing changed (a new page identity).
    void reload();

    // Remote content of the shown message: whether the user asked for it, and the board's own addresses
    // (its attachments), which load without asking.  Takes effect with the next load; `reload` applies it.
    void setRemoteContent(bool allowed, const QList<QUrl>& ownUrls);
    // Whether the latest page asked for remote content that was held back.
    bool hasBlockedRemoteContent() const { return remoteBlocked_; }
    // The board's host (a board on this computer may be reached) and, for tests, the name look-up.
    void setAddressCheck(const QString& boardHost, BoardAddressCheck::Lookup lookup = {});

    const QString& html() const { return html_; }
    double fontSize() const { return fontSize_; }
    bool forceLightBackground() const { return forceLight_; }
    // Loads started since the view was made.
    int loadCount() const { return loadCount_; }
    // Whether the latest load has finished (well or not).
    bool isLoaded() const { return !pageUrl_.isEmpty() && finishedUrl_ == pageUrl_; }
    QWebEngineView* webView() const { return view_; }

    // Seams: what opens a link for the desktop (`UrlOpener` when unset), and the certificate judge
    // (`CertificateTrust::shared()` when unset).
    void setDesktopOpener(std::function<void(const QUrl&)> opener) { desktopOpener_ = std::move(opener); }
    void setCertificateTrust(CertificateTrust* trust) { trust_ = trust; }

    // The desktop's look as the page template takes it.
    static EmailPageLook lookOf(const QPalette& palette);

signals:
    void loadFinished(bool ok);
    // What the sandbox decided, for the debug log and for tests.
    void navigationRefused(const QUrl& url);
    void requestBlocked(const QUrl& url);
    // The page asked for remote content that waits for the user (once per load).
    void remoteContentBlocked();
    void certificateJudged(const QUrl& url, bool accepted);

protected:
    void changeEvent(QEvent* event) override;

private:
    void load();
    void openLink(const QUrl& url);
    CertificateTrust& trust() const;
    bool allowsRequest(const QUrl& url);
    void judgeHost(const QUrl& url);

    QWebEngineProfile* profile_ = nullptr;
    EmailPageServer* server_ = nullptr;
    EmailWebPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QString html_;
    double fontSize_ = 14;
    bool forceLight_ = true;
    EmailPageLook look_;
    bool hasContent_ = false;
    int loadCount_ = 0;
    QUrl pageUrl_;
    QUrl finishedUrl_;
    std::function<void(const QUrl&)> desktopOpener_;
    CertificateTrust* trust_ = nullptr;
    RemoteContentPolicy policy_;
    BoardAddressCheck::Lookup lookup_;
    QSet<QString> judging_;
    bool remoteBlocked_ = false;
    bool reloadQueued_ = false;
};

} // namespace tavren
