/*
 * Creates the mail views on the web engine for callers that know only the WebViewMaker interface;
 * the link handler goes to EmailHTMLView as a class, not to one view.
 */
#include "mail/ui/WebEngineViewMaker.h"

#include "mail/ui/EmailHTMLView.h"
#include "mail/ui/RichTextEditor.h"

namespace tavren {

MailHTMLView* WebEngineViewMaker::makeHTMLView(QWidget* parent)
{
    return new EmailHTMLView(parent);
}

RichBodyEditor* WebEngineViewMaker::makeRichEditor(
    const QString& initialHTML, double fontSize, QWidget* parent)
{
    return new RichTextEditor(initialHTML, fontSize, parent);
}

void WebEngineViewMaker::setApplicationLinkHandler(std::function<void(const QUrl&)> handler)
{
    EmailHTMLView::setApplicationLinkHandler(std::move(handler));
}

} // namespace tavren
