#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavren {

// The composer's rich body as the form uses it.  The web engine behind it is loaded only when the first one
// is made (`WebViews`), so that every other window starts without it.
class RichBodyEditor : public QWidget {
    Q_OBJECT

public:
    using Prompt = std::function<std::optional<QString>(const QString& text)>;
    using FileDrop = std::function<void(const QStringList& paths)>;

    using QWidget::QWidget;

    virtual void setFontSize(double fontSize) = 0;
    virtual void insertImage(const QString& dataURL, const QString& filename) = 0;
    // Appended at the end of the text; the page cleans it and reports the change.
    virtual void appendHTML(const QString& html) = 0;
    virtual void setPrompt(Prompt prompt) = 0;
    virtual void setFileDrop(FileDrop drop) = 0;

    virtual bool isLoaded() const = 0;
    virtual const QString& html() const = 0;
    virtual const QString& text() const = 0;
    // Runs `script` in the page, once it has loaded; `done` gets its result.
    virtual void runScript(const QString& script, std::function<void(const QVariant&)> done = {}) = 0;

signals:
    void contentChanged(const QString& html, const QString& text);
    void loaded();
};

} // namespace tavren
