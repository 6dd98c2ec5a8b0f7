#pragma once

#include "chat/ChatModel.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QVBoxLayout;

namespace tavren {

class ChatAvatarSource;
class ChatMenu;
class ChatSession;

// The column beside the conversation: the board's rooms ("Channels"), the direct-message conversations
// ("Messages", only when there are some) and the people in the room ("Users", a list view, for rooms of
// hundreds).  Every click and menu item becomes a command through the session or a hook of the window; the
// panel draws again when the session's answer arrives, and once more when the earliest running mute ends.
class ChatSidePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 170;

    explicit ChatSidePanel(ChatSession& session, QWidget* parent = nullptr);

    // Where the rows' avatars come from; none: the board's defaults (initials).
    void setAvatarSource(const ChatAvatarSource* source) { avatars_ = source; }

    void setClassicLayout(bool classic);
    void refresh();

    // The rows, for the window's tests and keyboard users: rooms and conversations in order.
    QList<QWidget*> roomRows() const;
    QList<QWidget*> conversationRows() const;
    QListView* peopleList() const { return people_; }
    QWidget* channelsHeading() const { return channelsHeading_; }
    QLabel* messagesHeading() const { return messagesHeading_; }

    void openChannel(const QString& room);
    void openConversation(const ClientDMConversation& conversation);
    void messageUser(const QString& name);
    void closeConversation(const ClientDMConversation& conversation);

    // The menus, built now.
    ChatMenu* boardMenu(QWidget* parent = nullptr);
    ChatMenu* roomMenu(const QString& room, QWidget* parent = nullptr);
    ChatMenu* conversationMenu(const ClientDMConversation& conversation, QWidget* parent = nullptr);
    ChatMenu* personMenu(const QString& name, QWidget* parent = nullptr);

    static bool isBot(const QList<ChatUserPresence>& people, const QString& name);

signals:
    // The earliest running mute has just ended: what shows a bell is to be drawn again.
    void muteEnded();
    void blockRequested(const QString& name);

private:
    void rebuildRooms();
    void rebuildPeople();
    friend class ChatPeopleModel;
    void scheduleMuteEnd();
    QWidget* roomRow(const ChatChannelInfo& room);
    QWidget* conversationRow(const ClientDMConversation& conversation);
    void popup(ChatMenu* menu, const QPoint& globalPos);
    QIcon personIcon(const ChatUserPresence& person);

    QPointer<ChatSession> session_;
    bool classic_ = false;
    QWidget* channelsHeading_;
    QLabel* channelsBell_;
    QVBoxLayout* roomsColumn_;
    QWidget* messagesSection_;
    QLabel* messagesHeading_;
    QVBoxLayout* conversationsColumn_;
    QListView* people_;
    class ChatPeopleModel* peopleModel_;
    Scheduler::Task muteEndTask_;
    // Drawn faces by name, bot, away and picture: a room of hundreds redraws none when one person comes.
    QHash<QString, QIcon> faces_;
    const ChatAvatarSource* avatars_ = nullptr;
};

} // namespace tavren
