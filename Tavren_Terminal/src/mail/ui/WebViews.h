#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace tavren {

class MailHTMLView;
class RichBodyEditor;
class WebViewMaker;

// The views that need the web engine (the mail reader's page, the composer's rich body) come from a plugin
// loaded when the first one is made: the engine and its GL context would otherwise hold most of the memory
// and much of the start-up time of every window, also of those that show no HTML.  A program that links the
// views (tests, galleries) installs them with `setBuiltIn` instead.  When the plugin cannot be loaded the
// views say so in a sentence.
class WebViews {
public:
    static constexpr const char* pluginFileName = "tavren-webviews.so";

    static MailHTMLView* makeHTMLView(QWidget* parent);
    static RichBodyEditor* makeRichEditor(const QString& initialHTML, double fontSize, QWidget* parent);
    // Kept, and handed to the views when they are loaded.
    static void setApplicationLinkHandler(std::function<void(const QUrl&)> handler);

    static void setBuiltIn(WebViewMaker* maker);
    // Where the plugin is looked for: beside the program (a build folder) and in lib/tavren-terminal next
    // to its folder (an installed copy).
    static QStringList pluginCandidates(const QString& programFolder);
    // The first candidate that loads, or null with every reason in `error`.
    static WebViewMaker* load(const QStringList& candidates, QString* error);

private:
    static WebViewMaker* maker();
};

} // namespace tavren
