#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace tavren {

class MailHTMLView;
class RichBodyEditor;

// What the web view plugin offers (`WebViews` loads it): the views that need the web engine.
class WebViewMaker {
public:
    virtual ~WebViewMaker() = default;

    virtual MailHTMLView* makeHTMLView(QWidget* parent) = 0;
    virtual RichBodyEditor* makeRichEditor(const QString& initialHTML, double fontSize, QWidget* parent) = 0;
    // Where "tavren:" links clicked in a message go.
    virtual void setApplicationLinkHandler(std::function<void(const QUrl&)> handler) = 0;
};

} // namespace tavren

#define TavrenWebViewMaker_iid "org.tavren.Terminal.WebViewMaker/1"
Q_DECLARE_INTERFACE(tavren::WebViewMaker, TavrenWebViewMaker_iid)
