/*
 * Builds an application state on fakes for its sessions, status checks, clock and keyring, while
 * its settings go through files in a temporary folder. A test stores favourites first, then calls
 * launch(), which wires the fixture's members into a new state. The state takes sessions from the
 * factory and owns them; the test reaches the same objects through guarded pointers, sets their
 * flags or calls their callbacks, and reads the counters. Connecting and disconnecting a fake
 * session is only recorded and changes none of its connection flags.
 */
#pragma once

#include "FavoritesTestSupport.h"

#include "app/AppState.h"
#include "app/SessionFactory.h"
#include "app/StatusMonitoring.h"
#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"
#include "platform/Scheduler.h"

#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/syncterm/SyncTermSoundPlayer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavren::test {

// Records each call in order and answers nothing by itself. Tests emit the inherited statusChanged
// signal on it to play a result coming in.
struct FakeStatusMonitor final : StatusMonitoring {
    struct ViewMark {
        View view;
        QUuid favoriteID;
        bool operator==(const ViewMark&) const = default;
    };
    struct Seen {
        QUuid favoriteID;
        std::optional<QString> room;
        std::optional<QString> partner;
    };

    void setViewOpen(View view, const QUuid& favoriteID) override { opened.push_back({ view, favoriteID }); }
    void removeOpenView(View view, const QUuid& favoriteID) override
    {
        closed.push_back({ view, favoriteID });
    }
    void markChatSeen(const QUuid& favoriteID, const std::optional<QString>& room,
        const std::optional<QString>& partner) override
    {
        seen.push_back({ favoriteID, room, partner });
    }
    void refresh(const QList<Favorite>& favorites, const LoginLookup& logins) override
    {
        // The list is kept by value, so each entry shows the favourites as they were at that pass,
        // and the size of the vector is the number of passes.
        refreshes.push_back(favorites);
        // Kept so that a test can call it after the pass and see which login the state would
        // supply for a board.
        lastLookup = logins;
    }

    std::vector<ViewMark> opened;
    std::vector<ViewMark> closed;
    std::vector<Seen> seen;
    std::vector<QList<Favorite>> refreshes;
    LoginLookup lastLookup;
};

// Counts what the application state does to a session.
struct SessionCalls {
    int connects = 0;
    int disconnects = 0;
};

// Counts into an integer owned by the session instead of its own field, so the number can still be
// read once the player has been destroyed.
struct CountingPlayer final : SyncTermSoundPlayer {
    explicit CountingPlayer(int& shutdowns)
        : shutdowns_(shutdowns)
    {
    }
    void load(int, std::span<const uint8_t>, std::string_view) override { }
    void copy(int, int) override { }
    void queue(int, int, float, bool) override { }
    void flush(int) override { }
    void setVolume(int, float) override { }
    void stopAllPlayers() override { }
    void shutdown() override { ++shutdowns_; }

private:
    int& shutdowns_;
};

struct FakeTerminalSession final : AppTerminalSession {
    // The player is made on demand by the lambda. Until something is played there is no player,
    // and a stop leaves soundShutdowns at 0.
    explicit FakeTerminalSession(std::optional<Favorite> favorite, bool localShell)
        : AppTerminalSession(std::move(favorite))
        , apc([this] { return std::make_unique<CountingPlayer>(soundShutdowns); })
    {
        // Network terminals keep a null shell, so localShellClient() returns null for them. A
        // shell client made here is real but has no process until a test connects it.
        if (localShell)
            shell = std::make_unique<LocalShellClient>();
    }
    TelnetClient& telnetClient() override { return telnet; }
    LocalShellClient* localShellClient() override { return shell.get(); }
    SyncTermAPC& syncTermAPC() override { return apc; }
    void disconnect() override { ++calls.disconnects; }

    // Makes the sound player exist, so that stopping it shows.
    void playSomething() { apc.handle(std::string_view("SyncTERM:A;LoadBlob;S=1;eA==")); }

    TelnetClient telnet;
    std::unique_ptr<LocalShellClient> shell;
    // Declared before apc on purpose: members are destroyed in reverse order, so the player that
    // apc may own never refers to a counter that is already gone.
    int soundShutdowns = 0;
    SyncTermAPC apc;
    SessionCalls calls;
};

struct FakeChatSession final : AppChatSession {
    FakeChatSession(const Favorite& favorite, KeychainHelper::Login login)
        : AppChatSession(favorite)
        , login(std::move(login))
    {
    }
    bool isChatConnected() const override { return chatConnected; }
    bool isReconnecting() const override { return reconnecting; }
    bool isConnecting() const override { return connecting; }
    void connect() override
    {
        ++calls.connects;
        // The join and message targets are copied at the moment of connecting. A test can thus
        // tell whether they were set before connect() was called, even if they change later. With
        // repeated connects the last one wins.
        targetsAtConnect = { joinRoomOnConnect, dmOnConnect };
    }
    void disconnect() override { ++calls.disconnects; }

    KeychainHelper::Login login;
    // These three flags are independent and stay as the test sets them. To play a connected chat a
    // test must set chatConnected itself, as connect() leaves it false.
    bool chatConnected = false;
    bool reconnecting = false;
    bool connecting = false;
    std::pair<std::optional<QString>, std::optional<QString>> targetsAtConnect;
    SessionCalls calls;
};

// Shared by mail and forums, whose bases take only the favourite. The login is kept beside it so
// that a test can check which credentials the factory was given.
template <typename Base> struct FakeBoardSession : Base {
    FakeBoardSession(const Favorite& favorite, KeychainHelper::Login login)
        : Base(favorite)
        , login(std::move(login))
    {
    }
    bool isConnected() const override { return connected; }
    void connect() override { ++calls.connects; }
    void disconnect() override { ++calls.disconnects; }

    KeychainHelper::Login login;
    bool connected = false;
    SessionCalls calls;
};

using FakeMailSession = FakeBoardSession<AppMailSession>;
struct FakeForumsSession final : FakeBoardSession<AppForumsSession> {
    using FakeBoardSession::FakeBoardSession;
    bool isConnecting() const override { return connecting; }

    bool connecting = false;
};

// Keeps a guarded pointer to every session it made, so that tests can reach them after the state took them.
struct FakeSessionFactory final : SessionFactory {
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) override
    {
        // Only a favourite with the local shell protocol gets a shell client; any other protocol
        // gives a session whose localShellClient() is null.
        auto session = std::make_unique<FakeTerminalSession>(
            favorite, favorite.connectionProtocol == ConnectionProtocol::localShell);
        // Set before the session is handed over, so the state finds an action already in place and
        // has to keep it when it adds its own. Shells made without a favourite do not get it.
        session->onTavrenConfirmed = sessionsOwnConfirmation;
        return remember(terminals, std::move(session));
    }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override
    {
        // There is no favourite behind this terminal, hence the nullopt.
        return remember(terminals, std::make_unique<FakeTerminalSession>(std::nullopt, true));
    }
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        return remember(
            chats, std::make_unique<FakeChatSession>(favorite, KeychainHelper::Login { username, password }));
    }
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        return remember(
            mails, std::make_unique<FakeMailSession>(favorite, KeychainHelper::Login { username, password }));
    }
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        return remember(forums,
            std::make_unique<FakeForumsSession>(favorite, KeychainHelper::Login { username, password }));
    }

    template <typename Session>
    static std::unique_ptr<Session> remember(
        std::vector<QPointer<Session>>& made, std::unique_ptr<Session> session)
    {
        // The pointer is noted before ownership moves to the caller. A QPointer turns null when
        // its session is deleted, so a closed session leaves a null entry and the indexes of the
        // others do not shift.
        made.push_back(session.get());
        return session;
    }

    // What a terminal session installs for itself when it is made.
    std::function<void()> sessionsOwnConfirmation;
    std::vector<QPointer<FakeTerminalSession>> terminals;
    std::vector<QPointer<FakeChatSession>> chats;
    std::vector<QPointer<FakeMailSession>> mails;
    std::vector<QPointer<FakeForumsSession>> forums;
};

// Time that only moves when the test says so.
using ManualScheduler = tavren::ManualScheduler;

// User settings that count how often they write their file.
class CountingDefaults final : public Defaults {
public:
    using Defaults::Defaults;

    int fileWrites() const { return fileWrites_; }

protected:
    Outcome modifyStored(const QList<KeyChange>& changes) override
    {
        Outcome outcome = Defaults::modifyStored(changes);
        // One call counts once however many keys it changes, and a call that wrote none of them is
        // not counted.
        if (!outcome.written.isEmpty())
            ++fileWrites_;
        return outcome;
    }

private:
    int fileWrites_ = 0;
};

// Settings files, keyring stores and fakes for one application state, which a test can make again to play a
// restart on the same files.
class AppStateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SecretStore::replaceForTesting(&preferred_, &legacy_);
        KeychainHelper::resetForTesting();
    }
    void TearDown() override
    {
        // The state goes first, while the in-memory stores are still installed, so nothing its
        // destructor does can reach another keyring.
        state_.reset();
        SecretStore::replaceForTesting(nullptr, nullptr);
    }

    // A fresh state on fresh objects over the same files, as at a new launch.
    AppState& launch()
    {
        // The old state holds plain pointers to the settings, factory and scheduler replaced
        // below, so it must be destroyed before them.
        state_.reset();
        user_ = std::make_unique<CountingDefaults>(dir_.filePath("user.conf"));
        auto monitor = std::make_unique<FakeStatusMonitor>();
        // Taken before the monitor is moved into the state. It is valid until the next launch() or
        // TearDown(), which destroy the state that owns the monitor.
        monitor_ = monitor.get();
        // Empties the session lists, so indexes start at 0 again after each launch, and clears
        // sessionsOwnConfirmation, which a test must therefore set after launch().
        factory_ = FakeSessionFactory();
        scheduler_ = std::make_unique<ManualScheduler>();
        state_ = std::make_unique<AppState>(AppState::Services {
            user_.get(), { user_.get(), &suite_, &push_ }, std::move(monitor), &factory_, scheduler_.get() });
        return *state_;
    }

    // Writes the stored favourites (and the seeding flag, so that nothing is seeded) before a launch.
    void storeFavorites(const QList<Favorite>& favorites)
    {
        Defaults user(dir_.filePath("user.conf"));
        QJsonArray array;
        for (const Favorite& favorite : favorites)
            array.append(favorite.toJson());
        user.setValue(
            FavoritesStore::standardStorageKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
        user.setValue(AppState::favoritesSeededKey, true);
    }

    // A Tavren board with a login in the keyring.
    Favorite boardWithLogin(const QString& name, const QString& username = QStringLiteral("alice"))
    {
        // The host follows from the name: "Board" gives board.example.com. Boards with different
        // names thus get separate keyring entries, all with the password "pw".
        Favorite board = tavrenBoard(name, name.toLower() + ".example.com", username);
        EXPECT_TRUE(
            KeychainHelper::saveCredential(board.host, int(board.port), board.usesTLS, username, "pw"));
        return board;
    }

    // Delivers events already posted, such as queued calls, without waiting for timers or new
    // input.
    static void runQueued() { QCoreApplication::sendPostedEvents(); }

    // How often the user settings of the last launch wrote their file.
    int userFileWrites() const
    {
        // Before the first launch user_ is null, the cast yields null and the result is -1, which
        // cannot be mistaken for a launch that wrote nothing.
        const auto* counting = dynamic_cast<const CountingDefaults*>(user_.get());
        return counting ? counting->fileWrites() : -1;
    }

    QTemporaryDir dir_;
    std::unique_ptr<Defaults> user_;
    Defaults suite_ { dir_.filePath("suite.conf") };
    InMemorySecretStore preferred_;
    InMemorySecretStore legacy_;
    RecordingPushForgetting push_;
    FakeSessionFactory factory_;
    std::unique_ptr<ManualScheduler> scheduler_;
    FakeStatusMonitor* monitor_ = nullptr;
    // Declared last so that it is destroyed first, ahead of the objects it points to.
    std::unique_ptr<AppState> state_;
};

} // namespace tavren::test
