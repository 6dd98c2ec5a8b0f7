/*
 * Makes each kind of session with the services it needs. Terminal sessions share one stored set of
 * services, while chat and mail sessions get a fresh set per call. The notifier pointer is not
 * owned and may be null, so whoever supplies it must keep it alive as long as the factory and its
 * chat sessions use it.
 */
#include "shell/ui/BoardSessionFactory.h"

#include "chat/ChatSession.h"
#include "forums/ForumsSession.h"
#include "mail/MailSession.h"
#include "notifications/ChatNotifier.h"
#include "platform/SoundPlayer.h"

namespace tavren {

BoardSessionFactory::BoardSessionFactory(
    ChatNotifierLink* notifier, TerminalSession::Services terminalServices)
    : notifier_(notifier)
    , terminalServices_(std::move(terminalServices))
{
}

std::unique_ptr<AppTerminalSession> BoardSessionFactory::makeTerminalSession(const Favorite& favorite)
{
    // Passed without a move, so the stored services remain intact for the next session.
    return std::make_unique<TerminalSession>(favorite, terminalServices_);
}

std::unique_ptr<AppTerminalSession> BoardSessionFactory::makeLocalTerminalSession()
{
    return std::make_unique<TerminalSession>(terminalServices_);
}

std::unique_ptr<AppChatSession> BoardSessionFactory::makeChatSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    ChatSession::Services services;
    services.notifier = notifier_;
    return std::make_unique<ChatSession>(favorite, username, password, std::move(services));
}

std::unique_ptr<AppMailSession> BoardSessionFactory::makeMailSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    // `notifier_` serves only as a switch for the mail count: the callback itself goes to the
    // shared ChatNotifier. With a null `notifier_` the callback keeps its default.
    MailSession::Services services;
    services.sounds = &SoundPlayer::standard();
    // A factory that tells the process's notifier of chat tells it of unread mail too (the badge).
    if (notifier_)
        services.setMailCount
            = [](qint64 count, const QUuid& board) { ChatNotifier::shared().setMailCount(count, board); };
    return std::make_unique<MailSession>(favorite, username, password, std::move(services));
}

std::unique_ptr<AppForumsSession> BoardSessionFactory::makeForumsSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    return std::make_unique<ForumsSession>(favorite, username, password);
}

} // namespace tavren
