// The view's share of the desktop's clipboards: the PRIMARY selection that a mouse selection fills and the
// middle button pastes, and the right-click menu of the clipboard commands.
#include "TavrenANSI/view/TerminalKeyView.h"

#include "TavrenANSI/input/TerminalKeyEncoding.h"
#include "TavrenANSI/view/TerminalKeyViewLayout.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace tavren {
namespace {

// Where the platform keeps no PRIMARY selection, the last selection of this process stands in for it.
QString& selectionWithoutPlatform()
{
    static QString text;
    return text;
}

void setPrimarySelection(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    else
        selectionWithoutPlatform() = text;
}

QString primarySelection()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection())
        return clipboard->text(QClipboard::Selection);
    return selectionWithoutPlatform();
}

} // namespace

bool TerminalKeyView::canCopy() const
{
    return !screen_.selectedText().empty() || !screen_.modes().mouseClicks;
}

void TerminalKeyView::pasteText(const QString& text)
{
    if (text.isEmpty())
        return;
    send(TerminalKeyEncoding::encodePaste(
        TerminalKeyEncoding::normalizePasteLineBreaks(text.toStdString()), screen_.modes()));
}

void TerminalKeyView::pasteSelection()
{
    pasteText(primarySelection());
}

void TerminalKeyView::publishSelection()
{
    const std::string text = screen_.selectedText();
    if (!text.empty())
        setPrimarySelection(QString::fromStdString(text));
}

QMenu* TerminalKeyView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    struct Item {
        const char* title;
        const char* key;
        bool enabled;
        void (TerminalKeyView::*command)();
    };
    const Item items[] = {
        { "&Copy", copyShortcut, canCopy(), &TerminalKeyView::copy },
        { "&Paste", pasteShortcut, canPaste(), &TerminalKeyView::paste },
        { "Select &All", selectAllShortcut, true, &TerminalKeyView::selectAll },
    };
    for (const Item& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        action->setShortcut(QKeySequence(QLatin1String(item.key)));
        // The view takes the keys itself; the menu only shows them.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, item.command);
    }
    menu->addSeparator();
    QAction* find = menu->addAction(QStringLiteral("&Find\u2026"));
    find->setShortcut(QKeySequence(QLatin1String(findShortcut)));
    find->setShortcutContext(Qt::WidgetShortcut);
    connect(find, &QAction::triggered, this, [this] { performFindPanelAction(1); });
    return menu;
}

void TerminalKeyView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace tavren
