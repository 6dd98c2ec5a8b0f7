/*
 * Drives UpdateChecker against a real HTTPS server in a child process, while the checker's own
 * time comes from a scheduler that the tests advance by hand. A test gives the server a JSON
 * script that maps a path to its list of answers, builds a checker through the fixture, with
 * settings in a temporary file, and starts a check. Answers come in through the Qt event loop, so
 * a test waits for a condition before it looks at the outcome. It then compares the offer, the
 * checker's state and the request lines the server printed.
 */
#include "EventLoopWait.h"
#include "updates/UpdateChecker.h"

#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include "DebianPython.h"
#include "EndsWithTest.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tavren {
namespace {

// The limit is separate from ManualScheduler: waiting here does not move the checker's clock.
// Assert the result, or a condition that was never met goes unnoticed.
template <typename Condition> bool waitUntil(Condition condition, int limitMs = 30'000)
{
    return tavren::testing_wait::waitUntil(condition, std::chrono::milliseconds(limitMs));
}

// feed_server.py over HTTPS on loopback, with a certificate from the test's CA.
class FeedServer {
public:
    // Returns early, with port_ still 0, when the certificates can't be made or no port line
    // comes. Tests therefore assert isRunning() before they use an address.
    explicit FeedServer(const QJsonObject& script)
    {
        // One CA and leaf serve every server of the run: making them is the slow part.
        static TestCertificates certificates;
        // Initialised once per run, so a failure is kept as well: each later server then returns
        // early too.
        static const std::optional<CertificateFiles> authority = certificates.authority();
        static const std::optional<CertificateFiles> leaf = certificates.signedLeaf("feed", { "127.0.0.1" });
        if (!authority || !leaf)
            return;
        // setCaCertificates replaces the list of authorities, so a client with this configuration
        // accepts the test's CA and not the system's.
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_.setCaCertificates({ authority->load() });
        endsWithTest(process_);
        // The whole script travels as the last argument, in compact JSON, so it is fixed before
        // the server starts.
        process_.start(debianPython(),
            { TAVREN_SOURCE_DIR "/Tavren_Terminal/tests/updates/feed_server.py", leaf->certificate, leaf->key,
                QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact)) });
        QDeadlineTimer deadline(60'000);
        // A busy machine may take its time to start Python: wait for the port line, not for a second.
        while (
            !output_.contains('\n') && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            // Returns after 200 ms at the latest, so the loop gets to look at the deadline and at
            // a process that has ended. The output is appended because the port line may come in
            // pieces.
            process_.waitForReadyRead(200);
            output_ += process_.readAllStandardOutput();
        }
        const qsizetype end = output_.indexOf('\n');
        if (end < 0 || !output_.startsWith("port "))
            return;
        // For "port 43127" and a newline, end is 10, and mid(5, 5) gives "43127".
        port_ = output_.mid(5, end - 5).toInt();
        // Drops the port line with its newline. Request lines that came in the same read stay for
        // lines().
        output_.remove(0, end + 1);
    }
    ~FeedServer()
    {
        // End of input is the server's cue to finish. One that still runs after 10 seconds is
        // killed, and the second wait lets it go before process_ is destroyed.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(2'000);
        }
    }

    bool isRunning() const { return port_ > 0; }
    // Name and port without a scheme, the form webHostKey takes as well.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString endpoint() const { return QStringLiteral("https://%1/api/update-check").arg(host()); }
    const QSslConfiguration& tls() const { return tls_; }
    // The raw request lines so far.  The server prints each before it answers, so every request answered
    // has its line in the pipe: take all of it, not only what the event loop happened to read.
    QStringList lines()
    {
        // With a limit of 0 this returns true just while more output is ready, so the loop empties
        // the pipe without waiting for new requests.
        while (process_.waitForReadyRead(0)) { }
        // output_ is not cleared, so each call returns the full history in order.
        output_ += process_.readAllStandardOutput();
        QStringList found;
        for (const QByteArray& line : output_.split('\n')) {
            // A half-read line or the empty piece after the last newline parses to an empty object
            // and is skipped. Since output_ keeps it, the line is found by a later call once the
            // rest is there.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("line"))
                found.append(object.value("line").toString());
        }
        return found;
    }
    // Matches by prefix, so "/api/update-check" also counts requests with a query behind it. It
    // reads the pipe anew each time and can be polled inside waitUntil.
    int countOf(const QString& path)
    {
        int count = 0;
        for (const QString& line : lines())
            count += line.startsWith("GET " + path) ? 1 : 0;
        return count;
    }

private:
    QSslConfiguration tls_;
    QProcess process_;
    QByteArray output_;
    // Stays 0 until the port line has been read, which is the sign of a server that started.
    int port_ = 0;
};

// The version follows from the build: 104 gives "1.104".
QJsonObject release(qint64 build)
{
    return { { "build", build }, { "version", "1." + QString::number(build) } };
}

// One scripted answer as a pair of status and body. The string "hang" may stand in its place for a
// request that gets no answer.
QJsonArray reply(int status, const QJsonValue& body)
{
    return { status, body };
}

// The checker holds pointers to defaults_ and scheduler_. Tests keep it in a local variable, so it
// is gone before the fixture's members are.
class UpdateCheckerTest : public testing::Test {
protected:
    std::unique_ptr<UpdateChecker> makeChecker(
        FeedServer& server, std::optional<QString> url, bool withReleaseList = true)
    {
        // The release list is served by the same server. Without this setting and without a url
        // the checker has no host at all.
        if (withReleaseList)
            defaults_.setValue(UpdateChecker::webHostKey, server.host());
        UpdateChecker::Services services;
        services.defaults = &defaults_;
        services.scheduler = &scheduler_;
        // Takes url by copy, because the checker calls this after makeChecker has returned.
        services.environment = [url](const char* name) {
            return QByteArray(name) == UpdateChecker::urlVariable ? url : std::nullopt;
        };
        // The scripts are written around this number: builds of 101 and up are newer, 100 is the
        // running one.
        services.currentBuild = 100;
        services.osVersion = "6.1";
        services.tls = server.tls();
        return std::make_unique<UpdateChecker>(services);
    }
    // Waits for one check to end and returns what its callback got. It does not advance
    // scheduler_, so a check that can end only by its time limit must be driven by the test
    // itself.
    std::optional<UpdateRelease> checkNow(UpdateChecker& checker)
    {
        // Kept apart from offered, since an empty offer is also a normal end.
        bool done = false;
        std::optional<UpdateRelease> offered;
        checker.check([&](const std::optional<UpdateRelease>& release) {
            done = true;
            offered = release;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return offered;
    }

    QTemporaryDir folder_;
    // Built from folder_, which must stay declared above it.
    Defaults defaults_ { folder_.path() + "/tavren-terminal.conf" };
    ManualScheduler scheduler_;
};

TEST_F(UpdateCheckerTest, TheRequestGoesOutUnencodedAfterTheBasesOwnQuery)
{
    FeedServer server(
        { { "/api/update-check", QJsonArray { reply(200, QJsonObject {}), reply(200, QJsonObject {}) } } });
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, server.endpoint() + "?channel=beta");
    checkNow(*checker);
    // The settings start out empty, so the first check must have made and stored this id.
    const QString id = defaults_.value(UpdateChecker::instanceIdKey).toString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    // A second check must reuse the stored id, so the same line is expected twice.
    checkNow(*checker);
    const QString expected
        = "GET /api/update-check?channel=beta?product=terminal&build=100&os=6.1&instance=" + id + " HTTP/1.1";
    // Comparing the whole list also shows that an empty object did not lead to a request for the
    // release list.
    EXPECT_EQ(server.lines(), (QStringList { expected, expected }));
}

TEST_F(UpdateCheckerTest, TheServiceHostGivesTheFixedPortAndPath)
{
    defaults_.setValue(UpdateChecker::serviceHostKey, "updates.example");
    defaults_.setValue(UpdateChecker::webHostKey, "www.example");
    defaults_.setValue(UpdateChecker::instanceIdKey, "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Needs no server, as only addresses are asked for. The negative build shows that the number
    // goes into the query with its sign.
    UpdateChecker checker({ &defaults_, &scheduler_, [](const char*) { return std::optional<QString>(); }, -3,
        "6.1", std::nullopt });
    EXPECT_EQ(checker.requestAddress(),
        "https://updates.example:2302/api/"
        "update-check?product=terminal&build=-3&os=6.1&instance=0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(checker.releaseListAddress(), "https://www.example/updates/releases.json");
}

TEST_F(UpdateCheckerTest, EndpointAnswersAndTheReleaseListFallback)
{
    // The terminal part alone is valid and newer, but the feature lacks its description. The
    // expected offer is thus 103 from the list, not 105.
    const QJsonObject bad = QJsonObject { { "terminal", release(105) },
        { "whatsNew",
            QJsonArray { QJsonObject { { "build", 101 }, { "date", "d" },
                { "features", QJsonArray { QJsonObject { { "symbol", "s" }, { "title", "t" } } } } } } } };
    // Builds tell the source of an offer: 104 comes from the endpoint, 103 from the release list.
    const struct {
        const char* what;
        QJsonArray endpoint;
        std::optional<qint64> offered;
        bool listFetched;
        bool error;
    } cases[] = {
        { "the current build again: no offer, no list",
            reply(200, QJsonObject { { "terminal", release(100) } }), std::nullopt, false, false },
        { "a newer build", reply(200, QJsonObject { { "terminal", release(104) } }), 104, false, false },
        { "an empty object is final", reply(200, QJsonObject {}), std::nullopt, false, false },
        { "status 500", reply(500, QJsonObject { { "terminal", release(104) } }), 103, true, false },
        { "status 201 is no answer", reply(201, QJsonObject { { "terminal", release(104) } }), 103, true,
            false },
        { "not JSON", reply(200, "<html>busy</html>"), 103, true, false },
        { "one bad feature deep in whatsNew", reply(200, bad), 103, true, false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Each case gets its own server on its own port, while defaults_ lives on through the
        // loop. makeChecker writes the new host over the old one.
        FeedServer server({ { "/api/update-check", QJsonArray { each.endpoint } },
            { "/updates/releases.json",
                QJsonArray { reply(200, QJsonObject { { "terminal", release(103) } }) } } });
        ASSERT_TRUE(server.isRunning());
        auto checker = makeChecker(server, server.endpoint());
        const std::optional<UpdateRelease> offered = checkNow(*checker);
        EXPECT_EQ(offered ? std::optional(offered->build) : std::nullopt, each.offered);
        EXPECT_EQ(checker->available(), offered);
        EXPECT_EQ(server.countOf("/updates/releases.json"), each.listFetched ? 1 : 0);
        // An endpoint that fails is no error as long as the release list answers.
        EXPECT_EQ(checker->lastError(), std::nullopt);
        EXPECT_FALSE(checker->isChecking());
    }
}

TEST_F(UpdateCheckerTest, BothFailingIsTheSentence)
{
    // The list comes with status 200 but holds no JSON object, which counts as a failure just like
    // the 500.
    FeedServer server({ { "/api/update-check", QJsonArray { reply(500, "") } },
        { "/updates/releases.json", QJsonArray { reply(200, "[]") } } });
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, server.endpoint());
    EXPECT_EQ(checkNow(*checker), std::nullopt);
    EXPECT_EQ(checker->lastError(), "Could not reach the update server.");
    EXPECT_EQ(checker->available(), std::nullopt);
}

TEST_F(UpdateCheckerTest, WithoutAnyHostNothingIsAsked)
{
    // Has no answers to give. It runs so that the test can show that no request arrives.
    FeedServer server({});
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, std::nullopt, false);
    EXPECT_FALSE(checker->isConfigured());
    EXPECT_EQ(checker->requestAddress(), std::nullopt);
    EXPECT_EQ(checkNow(*checker), std::nullopt);
    // Not a failure to reach anything: a sentence that names the setting to fill in.
    EXPECT_EQ(checker->lastError(),
        "No update service is set up for this copy. To check for updates, set updateServiceHost in "
        "~/.config/tavren/tavren-terminal.conf.");
    EXPECT_FALSE(checker->isChecking());
    EXPECT_TRUE(server.lines().isEmpty());
    // The same checker must see the new setting, so the host is looked up at each call and not
    // once at construction.
    defaults_.setValue(UpdateChecker::serviceHostKey, "updates.example");
    EXPECT_TRUE(checker->isConfigured());
}

TEST_F(UpdateCheckerTest, AnEndpointThatNeverAnswersTimesOutOnTheSchedulerAndTheListDecides)
{
    FeedServer server({ { "/api/update-check", QJsonArray { "hang" } },
        { "/updates/releases.json",
            QJsonArray { reply(200, QJsonObject { { "terminal", release(107) } }) } } });
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, server.endpoint());
    bool done = false;
    std::optional<UpdateRelease> offered;
    checker->check([&](const std::optional<UpdateRelease>& release) {
        done = true;
        offered = release;
    });
    // Time is advanced only after the request has arrived, so that it counts against a transfer
    // under way.
    ASSERT_TRUE(waitUntil([&] { return server.countOf("/api/update-check") == 1; }));
    scheduler_.advance(std::chrono::seconds(14));
    // Gives an end that came too early the chance to reach the callback before done is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    // 14 + 1 seconds reach the limit of 15. Fetching the list then takes real time, hence the
    // wait.
    scheduler_.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->build, 107);
}

TEST_F(UpdateCheckerTest, OverlappingChecksStayCheckingUntilTheLastEndsAndItDecides)
{
    FeedServer server({ { "/api/update-check",
                            QJsonArray { "hang", reply(200, QJsonObject { { "terminal", release(104) } }) } },
        { "/updates/releases.json", QJsonArray { reply(404, "") } } });
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, server.endpoint());
    int ended = 0;
    checker->check([&](const std::optional<UpdateRelease>&) { ++ended; });
    // Makes sure the first check has taken the "hang" entry, which leaves build 104 for the
    // second.
    ASSERT_TRUE(waitUntil([&] { return server.countOf("/api/update-check") == 1; }));
    checker->check([&](const std::optional<UpdateRelease>&) { ++ended; });
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_TRUE(checker->isChecking()) << "the first check still runs";
    EXPECT_EQ(checker->available()->build, 104);
    // Ends the first check, whose list request gets a 404. It was started first but ends last, so
    // its failure replaces the offer of 104.
    scheduler_.advance(UpdateChecker::transferLimit);
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_FALSE(checker->isChecking());
    EXPECT_EQ(checker->available(), std::nullopt);
    EXPECT_EQ(checker->lastError(), "Could not reach the update server.");
}

TEST_F(UpdateCheckerTest, TheDailyLoopOffersEachBuildOnce)
{
    const auto answer = [](qint64 build) {
        return reply(200, QJsonObject { { "terminal", release(build) } });
    };
    FeedServer server({ { "/api/update-check", QJsonArray { answer(120), answer(121), answer(121) } } });
    ASSERT_TRUE(server.isRunning());
    auto checker = makeChecker(server, server.endpoint());
    // Build 120 counts as offered already, so the first answer must stay silent although it is
    // newer than the running 100.
    defaults_.setValue(UpdateChecker::offeredBuildKey, 120);
    QList<qint64> offers;
    // Records the setting from inside the callback, to show that the build is stored before the
    // offer is made.
    QList<qint64> storedAtOffer;
    checker->startDailyChecks([&](const UpdateRelease& offered) {
        offers.append(offered.build);
        storedAtOffer.append(defaults_.value(UpdateChecker::offeredBuildKey).toLongLong());
    });
    // A second start must have no effect. Its handler reports a failure if it is ever called, and
    // a second loop would also upset the request counts below.
    checker->startDailyChecks([&](const UpdateRelease&) { ADD_FAILURE() << "a second loop"; });

    scheduler_.advance(std::chrono::seconds(14));
    EXPECT_EQ(server.countOf("/api/update-check"), 0);
    scheduler_.advance(std::chrono::seconds(1));
    // The count alone is not enough: the server prints the line before it answers, so the check
    // may still be running.
    ASSERT_TRUE(
        waitUntil([&] { return server.countOf("/api/update-check") == 1 && !checker->isChecking(); }));
    // pass is the total of requests expected so far. The second pass offers 121, the third gets
    // 121 again and must not repeat it.
    for (int pass = 2; pass <= 3; ++pass) {
        scheduler_.advance(UpdateChecker::dailyInterval);
        ASSERT_TRUE(
            waitUntil([&] { return server.countOf("/api/update-check") == pass && !checker->isChecking(); }));
    }
    EXPECT_EQ(offers, QList<qint64> { 121 });
    EXPECT_EQ(storedAtOffer, QList<qint64> { 121 });
    EXPECT_EQ(defaults_.value(UpdateChecker::offeredBuildKey).toLongLong(), 121);
}

} // namespace
} // namespace tavren
