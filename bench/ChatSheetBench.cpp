// The new-message sheet over a board of many people: one key in the search field, and one join while the
// sheet is open, at 200, 1,000 and 3,000 people present.  Each includes the repaint of what is on screen.
#include "boardsession/BoardTransport.h"
#include "chat/ChatSession.h"
#include "chat/ui/NewMessageSheet.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace tavren;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

// Stands in for a network connection: it always reports itself connected, drops whatever the
// session sends, and `deliver` passes bytes to `onDataReceived` as if they had been read from the
// board.
class QuietTransport final : public BoardTransport {
public:
    void configure(FrontEnd, const QString&, const QString&) override { }
    void connect(const QString&, quint16, bool) override { }
    void disconnect() override { }
    void closeAsLost(std::string_view) override { }
    void send(const QByteArray&) override { }
    bool isConnected() const override { return true; }
    void setBinaryMode(bool) override { }
    void setSessionEndedCleanly() override { }
    void deliver(const QByteArray& bytes) { onDataReceived(bytes); }
};

// One type byte of 1, the payload length as four bytes with the highest first, then compact JSON.
// A payload of 300 bytes gets the header 01 00 00 01 2C.
QByteArray frame(const QJsonObject& object)
{
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const auto length = std::uint32_t(payload.size());
    QByteArray out;
    out.append(char(1));
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return out + payload;
}

struct Board {
    explicit Board(int people)
    {
        auto owned = std::make_unique<QuietTransport>();
        // Taken before the move below hands ownership to the services; the bench keeps this plain
        // pointer to deliver bytes later.
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        Favorite favorite;
        favorite.host = u"bbs.example"_s;
        favorite.port = 23;
        session = std::make_unique<ChatSession>(favorite, u"alice"_s, u"pw"_s, std::move(services));
        session->connect();
        transport->deliver(QByteArray("TVP\x01", 4));
        transport->deliver(frame({ { "type", "channel" }, { "name", "lobby" } }));
        QJsonArray users;
        for (int n = 0; n < people; ++n)
            users.append(QJsonObject { { "name", u"member%1"_s.arg(n) } });
        transport->deliver(frame({ { "type", "userList" }, { "users", users } }));
        sheet = std::make_unique<NewMessageSheet>(session.get(), [](const QString&) {});
        sheet->resize(360, 520);
        sheet->show();
        // Lets the events queued by showing the sheet run here, so that they don't fall into the
        // first timed change.
        QApplication::processEvents();
    }

    // Runs `change`, then paints what it left on screen; the wall time of both.
    template <typename Change> double timed(Change change)
    {
        const auto start = Clock::now();
        change();
        // `repaint` paints before it returns; `update` would only queue the paint, and no event
        // loop runs inside the timed span.
        sheet->repaint();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // The order of these members matters. `defaults` takes its path from `dir`, and destruction
    // runs upwards: the sheet goes before the session it points to, and the session before the
    // clock and defaults it was given.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"bench.conf"_s) };
    ManualScheduler clock;
    QuietTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
    std::unique_ptr<NewMessageSheet> sheet;
};

void BM_SearchKey(benchmark::State& state)
{
    Board board(int(state.range(0)));
    // Neighbouring entries differ, also from the last back to the first, so each `setText` really
    // changes the field; `QLineEdit` emits no `textChanged` for equal text.
    const QString keys[] = { u"m"_s, u"me"_s, u"mem"_s, u"memb"_s, u"member1"_s, u"member"_s, QString() };
    qsizetype key = 0;
    for (auto _ : state) {
        const QString text = keys[key++ % std::size(keys)];
        state.SetIterationTime(board.timed([&] { board.sheet->searchField()->setText(text); }));
    }
}
BENCHMARK(BM_SearchKey)->Arg(200)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_JoinWhileOpen(benchmark::State& state)
{
    Board board(int(state.range(0)));
    // A new number for each join, so no guest repeats within a run. Nobody leaves, so the argument
    // is the number present at the start.
    int next = 0;
    for (auto _ : state) {
        const QString name = u"guest%1"_s.arg(next++);
        state.SetIterationTime(board.timed([&] {
            board.transport->deliver(
                frame({ { "type", "join" }, { "user", name }, { "body", name + u" joined"_s } }));
        }));
    }
}
BENCHMARK(BM_JoinWhileOpen)->Arg(200)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the `QApplication` is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
