#pragma once

#include "mail/ui/WebViewMaker.h"

#include <QObject>

namespace tavren {

// The web view plugin's entry: the views on Qt WebEngine.  Built into the plugin (loaded by `WebViews`),
// and linked directly by the programs that install it as their built-in maker.
class WebEngineViewMaker final : public QObject, public WebViewMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TavrenWebViewMaker_iid)
    Q_INTERFACES(tavren::WebViewMaker)

public:
    using QObject::QObject;

    MailHTMLView* makeHTMLView(QWidget* parent) override;
    RichBodyEditor* makeRichEditor(const QString& initialHTML, double fontSize, QWidget* parent) override;
    void setApplicationLinkHandler(std::function<void(const QUrl&)> handler) override;
};

} // namespace tavren
