#pragma once

#include "mail/ui/RichBodyEditor.h"

#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace tavren {

class EditorChangeBridge;

// The composer's rich body: a small editor page (a formatting bar over one editable area) in a web view.
// The page reports every edit as HTML and text; the host loads the starting text once the page has
// loaded, follows the mail text size, and appends pasted HTML or dropped pictures.  Every string the host
// hands the page travels as a JSON literal, and the page cleans all HTML it is given of anything that
// runs or embeds.  The page runs in an off-the-record profile under a per-load script nonce.
//
// Files dragged onto the page never reach the engine: they go to the drop handler, as if dropped on the
// window.
class RichTextEditor final : public RichBodyEditor {
    Q_OBJECT

public:
    RichTextEditor(const QString& initialHTML, double fontSize, QWidget* parent = nullptr);
    ~RichTextEditor() override;

    // The page's bytes with its nonce and the desktop's colours and font in place.
    static QString pageHTML(const QString& nonce, const QPalette& palette, const QString& fontFamily);
    // `text` as a script string literal.
    static QString scriptLiteral(const QString& text);
    // The size the page is given: whole pixels, the fraction dropped.
    static int pixelSize(double fontSize) { return int(fontSize); }
    // Under root Chromium refuses its sandbox; it is turned off then, and only then (with a log line).
    static void prepareEngine();

    void setFontSize(double fontSize) override;
    void insertImage(const QString& dataURL, const QString& filename) override;
    void appendHTML(const QString& html) override;
    void setPrompt(Prompt prompt) override;
    void setFileDrop(FileDrop drop) override { fileDrop_ = std::move(drop); }

    bool isLoaded() const override { return loaded_; }
    const QString& html() const override { return html_; }
    const QString& text() const override { return text_; }
    QWebEngineView* view() const { return view_; }
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {}) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageLoaded(bool ok);
    void watchFocusProxy();
    bool handleDrag(QEvent* event);

    QWebEngineProfile* profile_;
    QWebEnginePage* page_;
    QWebEngineView* view_;
    QWebChannel* channel_;
    EditorChangeBridge* bridge_;
    Prompt prompt_;
    FileDrop fileDrop_;
    QObject* watchedProxy_ = nullptr;
    std::optional<QString> pendingContent_;
    QList<std::pair<QString, std::function<void(const QVariant&)>>> pendingScripts_;
    double fontSize_;
    double shownFontSize_ = 14; // what the page's style starts with
    bool loaded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString html_;
    QString text_;
};

} // namespace tavren
