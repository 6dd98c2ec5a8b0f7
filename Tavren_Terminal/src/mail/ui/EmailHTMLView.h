#pragma once

#include "mail/EmailPageTemplate.h"
#include "mail/RemoteContentPolicy.h"
#include "mail/ui/MailHTMLView.h"

#include <QString>
#include <QUrl>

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
// chain the system trusts.  Remote content waits until it is allowed (`setRemoteContent`), and a host that
// leads to this computer is never fetched (`RemoteContentPolicy`).  The page is zoomed by the mail text
// size over 14 points.
class EmailHTMLView : public MailHTMLView {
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

    void setContent(const QString& html, double fontSize, bool forceLightBackground) override;
    void reload() override;

    void setRemoteContent(bool allowed, const QList<QUrl>& ownUrls) override;
    bool hasBlockedRemoteContent() const override { return remoteBlocked_; }
    void setAddressCheck(const QString& boardHost, BoardAddressCheck::Lookup lookup = {}) override;

    const QString& html() const override { return html_; }
    double fontSize() const override { return fontSize_; }
    bool forceLightBackground() const override { return forceLight_; }
    int loadCount() const override { return loadCount_; }
    bool isLoaded() const override { return !pageUrl_.isEmpty() && finishedUrl_ == pageUrl_; }
    QWebEngineView* webView() const { return view_; }

    // Seams: what opens a link for the desktop (`UrlOpener` when unset), and the certificate judge
    // (`CertificateTrust::shared()` when unset).
    void setDesktopOpener(std::function<void(const QUrl&)> opener) { desktopOpener_ = std::move(opener); }
    void setCertificateTrust(CertificateTrust* trust) { trust_ = trust; }

    // The bytes a page is served as.  From `awaitedSheetFrom` characters on, the page links a stylesheet of
    // ours that comes only once the whole page has been handed to the engine, so that the engine lays out a
    // large message once rather than at every piece of it; a smaller page is the template alone.
    static constexpr const char* awaitedSheet = "tavren-mail://page/whole-page.css";
    static constexpr qsizetype awaitedSheetFrom = 256 * 1024;
    static QByteArray servedPage(const QString& html, bool forceLight, const EmailPageLook& look);

    // The desktop's look as the page template takes it.
    static EmailPageLook lookOf(const QPalette& palette);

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
    bool navigationQueued_ = false;
};

} // namespace tavren
