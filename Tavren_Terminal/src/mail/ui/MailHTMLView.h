#pragma once

#include "transfers/BoardAddressCheck.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace tavren {

// A board's HTML message as the reader shows it.  The web engine that draws it is loaded only when the
// first one is made (`WebViews`), so that every other window starts without it.
class MailHTMLView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows `html` in the page template.  A new load only when the HTML, the forced light or the desktop's
    // look changes; a new size only zooms.
    virtual void setContent(const QString& html, double fontSize, bool forceLightBackground) = 0;
    // Loads the current content again even when nothing changed (a new page identity).
    virtual void reload() = 0;

    virtual const QString& html() const = 0;
    virtual double fontSize() const = 0;
    virtual bool forceLightBackground() const = 0;
    // Loads started since the view was made.
    virtual int loadCount() const = 0;
    // Whether the latest load has finished (well or not).
    virtual bool isLoaded() const = 0;

    // Remote content of the shown message: whether the user asked for it, and the board's own addresses
    // (its attachments), which load without asking.  Takes effect with the next load; `reload` applies it.
    virtual void setRemoteContent(bool allowed, const QList<QUrl>& ownUrls) = 0;
    // Whether the latest page asked for remote content that was held back.
    virtual bool hasBlockedRemoteContent() const = 0;
    // The board's host (a board on this computer may be reached) and, for tests, the name look-up.
    virtual void setAddressCheck(const QString& boardHost, BoardAddressCheck::Lookup lookup = {}) = 0;

signals:
    void loadFinished(bool ok);
    // What the sandbox decided, for the debug log and for tests.
    void navigationRefused(const QUrl& url);
    void requestBlocked(const QUrl& url);
    // The page asked for remote content that waits for the user (once per load).
    void remoteContentBlocked();
    void certificateJudged(const QUrl& url, bool accepted);
};

} // namespace tavren
