#include "shell/ui/PlaceholderSessionFactory.h"

#include "boardsession/BoardTransport.h"
#include "connections/TelnetClient.h"
#include "forums/ForumsSession.h"

#include "TavrenANSI/syncterm/SyncTermAPC.h"

#include <optional>
#include <utility>

namespace tavren {
namespace {

class PlaceholderTerminalSession final : public AppTerminalSession {
public:
    using AppTerminalSession::AppTerminalSession;
    // The interface returns a reference, so a client object has to exist even though nothing here
    // connects it.
    TelnetClient& telnetClient() override { return telnet_; }
    // No shell is started: there is no terminal view to show it in yet.
    LocalShellClient* localShellClient() override { return nullptr; }
    SyncTermAPC& syncTermAPC() override { return apc_; }
    void disconnect() override { telnet_.disconnect(); }

private:
    // Both objects live inside the session, so a reference obtained from the accessors above must
    // not be kept after the session is destroyed.
    TelnetClient telnet_;
    SyncTermAPC apc_;
};

class PlaceholderChatSession final : public AppChatSession {
public:
    using AppChatSession::AppChatSession;
    // Both answers stay false before and after connect(), so code that waits for a connection on
    // this session would never see one.
    bool isChatConnected() const override { return false; }
    bool isReconnecting() const override { return false; }
    void connect() override { }
    void disconnect() override { }
};

class PlaceholderMailSession final : public AppMailSession {
public:
    using AppMailSession::AppMailSession;
    bool isConnected() const override { return false; }
    void connect() override { }
    void disconnect() override { }
};

// The stand-ins' forums session is the real one on a connection that never opens, so that a link still
// aims it at its thread.
class SilentTransport final : public BoardTransport {
public:
    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override { }
    void disconnect() override { }
    void closeAsLost(std::string_view) override { }
    void send(const QByteArray&) override { }
    bool isConnected() const override { return false; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }
};

} // namespace

std::unique_ptr<AppTerminalSession> PlaceholderSessionFactory::makeTerminalSession(const Favorite& favorite)
{
    return std::make_unique<PlaceholderTerminalSession>(favorite);
}

std::unique_ptr<AppTerminalSession> PlaceholderSessionFactory::makeLocalTerminalSession()
{
    // A local shell has no favourite, and std::nullopt passes that on to the base class.
    return std::make_unique<PlaceholderTerminalSession>(std::nullopt);
}

std::unique_ptr<AppChatSession> PlaceholderSessionFactory::makeChatSession(
    const Favorite& favorite, const QString&, const QString&)
{
    return std::make_unique<PlaceholderChatSession>(favorite);
}

std::unique_ptr<AppMailSession> PlaceholderSessionFactory::makeMailSession(
    const Favorite& favorite, const QString&, const QString&)
{
    return std::make_unique<PlaceholderMailSession>(favorite);
}

std::unique_ptr<AppForumsSession> PlaceholderSessionFactory::makeForumsSession(
    const Favorite& favorite, const QString&, const QString&)
{
    // Only the transport is replaced; the other services keep their defaults. The struct owns the
    // transport through a unique_ptr, so it has to be moved into the session.
    ForumsSession::Services services;
    services.transport = std::make_unique<SilentTransport>();
    return std::make_unique<ForumsSession>(favorite, QString(), QString(), std::move(services));
}

} // namespace tavren
