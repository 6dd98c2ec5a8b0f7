#pragma once

#include <QMenu>

namespace tavren {

// The chat window's menus: an action marked destructive (setDestructive) is drawn in red.
class ChatMenu : public QMenu {
    Q_OBJECT

public:
    explicit ChatMenu(const QString& title = {}, QWidget* parent = nullptr);

    static void setDestructive(QAction* action, bool destructive = true);
    static bool isDestructive(const QAction* action);
    ChatMenu* addChatMenu(const QString& title);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace tavren
