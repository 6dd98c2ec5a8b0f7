#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tavren {

class ChatSession;
struct ClientChatMessage;

// The chat window until the real one is built: the connection state of the session and its messages in a
// plain list that cannot be edited.  Nothing is sent from here.
class ChatPlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit ChatPlaceholderView(ChatSession& session, QWidget* parent = nullptr);

    // The state line, as the chat window's screens word it: the failure, the room being joined, the
    // reconnect attempt, the connecting screen, the lost-connection banner, or the conversation shown.
    static QString statusText(const ChatSession& session);
    // One message of the list: "name: text", or the text alone when the board gave no name.
    static QString messageLine(const ClientChatMessage& message);

private:
    void updateStatus();

    ChatSession& session_;
    QLabel* status_ = nullptr;
};

} // namespace tavren
