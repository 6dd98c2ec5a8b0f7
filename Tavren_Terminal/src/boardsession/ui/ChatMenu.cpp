/*
 * Draws chosen menu actions in red: the mark is a dynamic property on the QAction itself, which
 * initStyleOption reads back whenever Qt asks for an item's style option.
 */
#include "boardsession/ui/ChatMenu.h"

#include "platform/ui/NamedColor.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace tavren {

namespace {

constexpr const char* destructiveProperty = "tavrenDestructive";

} // namespace

ChatMenu::ChatMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
}

void ChatMenu::setDestructive(QAction* action, bool destructive)
{
    action->setProperty(destructiveProperty, destructive);
}

bool ChatMenu::isDestructive(const QAction* action)
{
    return action && action->property(destructiveProperty).toBool();
}

ChatMenu* ChatMenu::addChatMenu(const QString& title)
{
    // A plain QMenu would not run the initStyleOption override. The parent is given because
    // QMenu::addMenu(QMenu*) takes no ownership.
    auto* menu = new ChatMenu(title, this);
    addMenu(menu);
    return menu;
}

void ChatMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base call comes first, since it fills in the palette that the red then replaces.
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action))
        return;
    const QColor red = namedColor(NamedColor::red, option->palette);
    for (QPalette::ColorRole role : { QPalette::Text, QPalette::ButtonText, QPalette::WindowText })
        option->palette.setColor(role, red);
    // Selected items keep the red text on the highlight as well.
    option->palette.setColor(QPalette::HighlightedText, red.lighter(130));
}

} // namespace tavren
