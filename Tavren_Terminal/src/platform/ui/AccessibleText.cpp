/*
 * Gives widgets a read-only text for screen readers, names toolbar buttons and turns HTML into
 * plain text. exposeAccessibleText files a role and a text function under the widget's address in
 * a shared table; the factory builds an interface for widgets found there, and the interface calls
 * the function again at each query. The table and the kept page have no lock, so they belong to
 * the GUI thread.
 */
#include "platform/ui/AccessibleText.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QToolBar>

#include <algorithm>

namespace tavren {

namespace {

struct ExposedText {
    QAccessible::Role role = QAccessible::Document;
    std::function<QString()> text;
};

QHash<const QObject*, ExposedText>& exposedTexts()
{
    static QHash<const QObject*, ExposedText> texts;
    return texts;
}

class ExposedTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ExposedTextAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The base class knows nothing of the second base, and the cast adjusts the pointer before
        // it becomes a void pointer.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return whole();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = whole();
        // For "hello", offsets 1 and 3 give "el", 3 and -1 give "lo", and 4 and 2 give nothing,
        // because end is raised to start.
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(whole().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    QString whole() const
    {
        // An interface can outlast its entry; it then reads as empty.
        const auto found = exposedTexts().constFind(object());
        return found != exposedTexts().cend() && found->text ? found->text() : QString();
    }
};

QAccessibleInterface* exposedTextFactory(const QString&, QObject* object)
{
    const auto found = exposedTexts().constFind(object);
    // Null leaves the object to the other factories.
    if (found == exposedTexts().cend() || !object->isWidgetType())
        return nullptr;
    return new ExposedTextAccessible(static_cast<QWidget*>(object), found->role);
}

} // namespace

void exposeAccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> text)
{
    static const bool installed = [] {
        QAccessible::installFactory(exposedTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A second call for the same widget replaces the entry but must not connect another handler.
    const bool known = exposedTexts().contains(widget);
    exposedTexts().insert(widget, ExposedText { role, std::move(text) });
    if (!known) {
        // Without this a new widget at the same address would inherit the old text. The pointer
        // serves only as a key here, as the widget part is already gone.
        QObject::connect(widget, &QObject::destroyed, [widget] { exposedTexts().remove(widget); });
    }
}

void nameActionButton(QToolBar* bar, QAction* action, const QString& name)
{
    // The bar has no widget for an action that was not added to it.
    if (QWidget* button = bar->widgetForAction(action))
        button->setAccessibleName(name);
}

QString accessiblePlainText(const QString& html)
{
    // The last page's text is kept: a reader asks for it piece by piece.
    static QString lastHtml;
    static QString lastText;
    // A null lastText means that nothing is kept yet. A page without text is therefore stored as
    // empty but not null, or it would be parsed again at each call.
    if (html != lastHtml || lastText.isNull()) {
        lastHtml = html;
        lastText = QTextDocumentFragment::fromHtml(html).toPlainText();
        if (lastText.isNull())
            lastText = QLatin1String("");
    }
    return lastText;
}

} // namespace tavren
