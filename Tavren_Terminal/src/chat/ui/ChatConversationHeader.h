#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tavren {

class ChatMenu;
class ChatSession;

// The bar over the conversation: who or what is on view, and the bell menu of its notifications.
class ChatConversationHeader : public QWidget {
    Q_OBJECT

public:
    explicit ChatConversationHeader(ChatSession& session, QWidget* parent = nullptr);

    QString text() const;
    QToolButton* bellButton() const { return bell_; }
    // The symbol the bell shows now; empty while it is hidden.
    const QString& bellSymbol() const { return bellSymbol_; }
    // The bell's menu, built now.
    ChatMenu* bellMenu(QWidget* parent = nullptr);
    void refresh();

signals:
    void blockRequested(const QString& name);
    void blockedPeopleRequested();

private:
    void fillBellMenu(ChatMenu* menu);

    QPointer<ChatSession> session_;
    QLabel* label_;
    QToolButton* bell_;
    QString bellSymbol_;
};

} // namespace tavren
