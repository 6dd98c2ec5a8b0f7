/*
 * Shows a chat session read-only: one status label above a list of messages. The list follows the
 * session's message model through a proxy that turns each row into text, while every watched
 * session signal leads to the same recomputation of the label. The view keeps only a reference to
 * the session, which must therefore outlive it.
 */
#include "shell/ui/ChatPlaceholderView.h"

#include "chat/ChatSession.h"

#include <QIdentityProxyModel>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace tavren {
namespace {

// Shows each message as a line of its own, sender first.
class MessageLines final : public QIdentityProxyModel {
public:
    MessageLines(ChatMessageList& messages, QObject* parent)
        : QIdentityProxyModel(parent)
        , messages_(messages)
    {
        setSourceModel(&messages);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display text is replaced; other roles pass through to the source model. The row
        // bound keeps `at()` from being called past the end of the messages. Rows can be used
        // directly as an identity proxy keeps the source's numbering.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= messages_.size())
            return QIdentityProxyModel::data(index, role);
        return ChatPlaceholderView::messageLine(messages_.at(index.row()));
    }

private:
    ChatMessageList& messages_;
};

} // namespace

ChatPlaceholderView::ChatPlaceholderView(ChatSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("chatStatus"));
    status_->setWordWrap(true);
    auto* list = new QListView;
    list->setObjectName(QStringLiteral("chatMessages"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setWordWrap(true);
    // The list is the proxy's parent, so the two are destroyed together; `setModel` alone would
    // not take ownership.
    list->setModel(new MessageLines(session.chatMessages(), list));
    layout->addWidget(status_);
    layout->addWidget(list, 1);

    connect(&session, &ChatSession::connectionStateChanged, this, &ChatPlaceholderView::updateStatus);
    connect(&session, &ChatSession::pendingOpenChanged, this, &ChatPlaceholderView::updateStatus);
    connect(&session, &ChatSession::conversationChanged, this, &ChatPlaceholderView::updateStatus);
    connect(&session, &AppChatSession::chatChannelNameChanged, this, &ChatPlaceholderView::updateStatus);
    connect(&session, &AppChatSession::viewingDMUserChanged, this, &ChatPlaceholderView::updateStatus);
    // The newest line stays in sight as messages come in.
    connect(
        &session.chatMessages(), &QAbstractItemModel::rowsInserted, list, [list] { list->scrollToBottom(); });
    // The signals report only later changes, so the first text has to be set here.
    updateStatus();
}

// The order of the tests decides what wins: an error hides everything else, and a pending join
// hides the connection state.
QString ChatPlaceholderView::statusText(const ChatSession& session)
{
    if (const std::optional<QString>& error = session.connectionError())
        return QStringLiteral("Connection Failed\n") + *error;
    if (const std::optional<QString>& joining = session.pendingOpen())
        return QStringLiteral("Joining ") + *joining + QStringLiteral("…");
    // A channel name separates a first connection from a lost one. Disconnected with no name gives
    // the connecting or attempt text; disconnected with a name falls through to the short banner
    // below.
    if (!session.isChatConnected() && !session.chatChannelName()) {
        if (session.isReconnecting())
            return QStringLiteral("Reconnecting...\nAttempt %1 of %2")
                .arg(session.reconnectAttempt())
                .arg(ChatSession::maxReconnectAttempts);
        return QStringLiteral("Connecting to chat...");
    }
    if (!session.isChatConnected())
        return QStringLiteral("Reconnecting…");
    if (const std::optional<QString>& partner = session.viewingDMUser())
        return QStringLiteral("@") + *partner;
    // Reached only when connected with no direct conversation in view; without a channel name the
    // line is empty.
    return session.chatChannelName().value_or(QString());
}

QString ChatPlaceholderView::messageLine(const ClientChatMessage& message)
{
    if (message.username.isEmpty())
        return message.body;
    return message.username + QStringLiteral(": ") + message.body;
}

void ChatPlaceholderView::updateStatus()
{
    status_->setText(statusText(session_));
}

} // namespace tavren
