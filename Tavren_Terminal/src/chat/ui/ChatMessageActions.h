#pragma once

#include "boardsession/ReportTarget.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ChatModel.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>

#include <functional>

class QWidget;

namespace tavren {

class ChatMenu;
class ChatMessageList;
class ChatSession;

// What the user does with one message, from its context menu, the hover toolbar over a bubble row, the
// reaction chips and the attachment card.  Commands reach the board through the session; only the board's
// answer changes the list.  Reply, edit, delete confirmation, report and block go to the window through
// the hooks.  Driven with a message, so that tests need no list.
class ChatMessageActions : public QObject {
    Q_OBJECT

public:
    static constexpr int buttonWidth = 28;
    static constexpr int buttonHeight = 26;
    static constexpr int symbolSide = 14;
    static constexpr int emojiSize = 15;
    static constexpr int raised = 6;
    static constexpr int raisedGrouped = 16;
    static constexpr int dividerHeight = 18;
    static constexpr int trailingInset = 8;

    explicit ChatMessageActions(ChatSession& session, QObject* parent = nullptr);
    ~ChatMessageActions() override;

    ChatActionContext context() const;

    // The context menu, built now (its conditions are measured now); the caller owns it.
    ChatMenu* contextMenu(const ClientChatMessage& message, QWidget* parent = nullptr);
    void showContextMenu(const ClientChatMessage& message, const QPoint& globalPos);

    // The toolbar over the hovered row's top trailing corner; none for a message without a number or in
    // the classic layout.
    void hoverStarted(
        const ClientChatMessage& message, const QRect& rowRect, QWidget* overlayParent, bool grouped = false);
    // The row's hover ended; the toolbar stays while the pointer is on it, and goes when it leaves.
    void hoverEnded();
    QWidget* hoverToolbar() const { return toolbar_; }
    const QUuid& hoveredMessage() const { return hovered_; }
    void setClassicLayout(bool classic);

    // A reaction chip: `reaction` is its name or the emoji it shows.
    void chipClicked(const ClientChatMessage& message, const QString& reaction);
    void perform(const ClientChatMessage& message, ChatMessageCommand command, const QString& argument = {});

    // The attachment card's callbacks.
    void cardDelete(const ClientChatMessage& message);
    void cardReport(const ClientChatMessage& message);
    void cardBlock(const ClientChatMessage& message);
    void cardPreview(const QByteArray& data, const QString& filename);

    static const ClientChatMessage* findMessage(const ChatMessageList& messages, const QUuid& id);

signals:
    // What the window does with a chosen action; the actions know no other part of it.
    void replyRequested(const QString& author);
    void editRequested(const ClientChatMessage& message);
    void deleteConfirmationRequested(const ClientChatMessage& message);
    void reportRequested(const ReportTarget& target);
    void blockRequested(const QString& name);
    void previewRequested(const QByteArray& data, const QString& filename);

private:
    void removeToolbar();
    void toggleReaction(const ClientChatMessage& message, const QString& name);
    void copy(const QString& text);
    void download(const ClientChatMessage& message);
    QWidget* buildToolbar(const ClientChatMessage& message, QWidget* parent);

    QPointer<ChatSession> session_;
    QPointer<QWidget> toolbar_;
    QUuid hovered_;
    bool classic_ = false;
};

} // namespace tavren
