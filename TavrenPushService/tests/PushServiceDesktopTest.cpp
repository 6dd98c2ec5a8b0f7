// Runs under with-dunst.sh: a private session bus whose notification server is dunst on a private Xvfb.  The
// test runs a gnome-keyring of its own on that bus for the push store.
#include "EventLoopWait.h"
#include "PushSealing.h"
#include "notifications/PushStore.h"
#include "pushservice/PushContent.h"

#include "../../tests/peers/NotificationBusMonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace tavren {
namespace {

const QUuid lantern = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
// 32 equal bytes in base64. SetUp stores this text with the board and request() seals with it, so
// the two sides agree.
const QString lanternKey = QString::fromLatin1(QByteArray(32, '\x31').toBase64());

template <typename Condition> bool waitUntil(Condition condition, int limitMs = 20'000)
{
    return tavren::testing_wait::waitUntil(condition, std::chrono::milliseconds(limitMs));
}

// Closing the write channel gives the child its end of input; without it, a program that reads to
// the end would wait until the 30 seconds are up. The exit code is not looked at: a child that
// fails or is killed yields whatever it had printed, so callers judge by the output.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished(1'000);
    }
    return process.readAllStandardOutput();
}

// Summary and body of what dunst closed, newest first.
QList<std::pair<QString, QString>> history()
{
    QList<std::pair<QString, QString>> entries;
    // The entries sit in an array inside the "data" array. Output that is not JSON falls through
    // as empty objects and arrays, so the result is an empty list and a test can poll this until
    // dunst has something.
    const QJsonArray all
        = QJsonDocument::fromJson(run("dunstctl", { "history" })).object().value("data").toArray();
    for (const QJsonValue& each : all.at(0).toArray()) {
        const QJsonObject entry = each.toObject();
        entries.append({ entry.value("summary").toObject().value("data").toString(),
            entry.value("body").toObject().value("data").toString() });
    }
    return entries;
}

// One keyring serves the whole suite, while the board is saved again before each test. request()
// builds what the push service reads on its standard input, and the tests then watch the bus for
// what the service asked of dunst.
class PushServiceDesktop : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With no display SetUp skips the tests, so no keyring is started and TearDownTestSuite
        // finds a null pointer.
        if (qEnvironmentVariable("DISPLAY").isEmpty())
            return;
        startKeyring();
    }
    static void TearDownTestSuite()
    {
        if (!keyring_)
            return;
        keyring_->kill();
        keyring_->waitForFinished(5'000);
        delete keyring_;
        keyring_ = nullptr;
    }

    // The keyring joins dunst's bus, in the foreground as our child so that it ends with the test.  What it
    // prints locates it for us and for the push service; only once it owns its bus name does it answer, so
    // the first item stored is not lost to a daemon still starting.
    static void startKeyring()
    {
        keyring_ = new QProcess;
        keyring_->start("setpriv",
            { "--pdeathsig", "KILL", "--", "gnome-keyring-daemon", "--foreground", "--unlock",
                "--components=secrets" });
        // The password that --unlock reads from standard input, up to its end; hence the close
        // that follows.
        keyring_->write("testpw");
        keyring_->closeWriteChannel();
        QByteArray printed;
        // The output can arrive in pieces. Waiting for a final newline as well as the control line
        // keeps a path cut in half out of the environment.
        waitUntil([&] {
            printed += keyring_->readAllStandardOutput();
            return printed.contains("GNOME_KEYRING_CONTROL=") && printed.endsWith('\n');
        });
        for (const QByteArray& line : printed.split('\n')) {
            // "GNOME_KEYRING_CONTROL=/run/x" has its sign at 21: the first 21 characters are the
            // name, the rest from 22 the value. The empty piece after the last newline gives -1
            // and is passed over. Processes started later inherit these variables.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                qputenv(line.left(equals).constData(), line.mid(equals + 1));
        }
        waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.secrets");
        });
    }

    static inline QProcess* keyring_ = nullptr;

    void SetUp() override
    {
        if (qEnvironmentVariable("DISPLAY").isEmpty() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "run through with-dunst.sh";
        // The handle and key are those request() uses; a change to one side alone leaves the
        // service unable to open the push.
        PushStore::save({ "h-lantern", lanternKey, lantern, "Lantern BBS", std::nullopt });
        sounds_ = qEnvironmentVariable("XDG_DATA_HOME") + "/tavren-terminal/sounds";
        QDir().mkpath(sounds_);
    }
    // Clears the screen of this test's notifications before the next one starts.
    void TearDown() override { run("dunstctl", { "close-all" }); }

    // The outer fields are a placeholder; the real message travels sealed in "c", and "h" names
    // the stored board whose key opens it.
    static QByteArray request(const QByteArray& payload)
    {
        const QString sealed = testing_push::sealWithPython(lanternKey, payload);
        return PushContent(QJsonObject {
                               { "title", "New message" },
                               { "body", "placeholder" },
                               { "sound", "default" },
                               { "userInfo", QJsonObject { { "h", "h-lantern" }, { "c", sealed } } },
                           })
            .encodedRequest();
    }

    QString sounds_;
};

TEST_F(PushServiceDesktop, ShowsTheNotificationWithOurSoundFileAndTheBadge)
{
    // No sound name has been stored yet, and the service then chooses wing-flap, so a file of that
    // name has to be in place before it runs.
    QFile wav(sounds_ + "/wing-flap.wav");
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    // Another board's count: 4 here and the payload's 3 give the 7 looked for below.
    PushStore::setUnread(4, QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")));

    // Created before the service runs, since a monitor sees just the traffic that passes while it
    // listens.
    NotificationBusMonitor monitor;
    const QByteArray printed = run(TAVREN_PUSH_SERVICE, { "--notify" },
        request(R"({"from":"alice","room":"lobby","body":"see <b>this</b> & that","unread":3})"));
    // Even with --notify the service still prints its result as a request.
    ASSERT_TRUE(PushContent::parseRequest(printed)) << printed.constData();
    ASSERT_TRUE(waitUntil([&] { return !monitor.complete("Notify").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !monitor.complete("Update").isEmpty(); }));
    const QString said = monitor.text();
    // Notification bodies are markup, so the message's own angle brackets and ampersand must reach
    // the server escaped or they would be taken for tags.
    EXPECT_TRUE(said.contains("string \"see &lt;b&gt;this&lt;/b&gt; &amp; that\""));
    EXPECT_TRUE(said.contains("string \"sound-file\""));
    EXPECT_TRUE(said.contains(QString("string \"%1\"").arg(wav.fileName())));
    EXPECT_FALSE(said.contains("string \"suppress-sound\""));
    EXPECT_FALSE(said.contains("string \"Open\"")) << "no click action: the program is gone";
    EXPECT_TRUE(said.contains("int64 7")) << said.toStdString();

    // The history holds closed notifications, so this one has to be closed before its summary can
    // be read.
    run("dunstctl", { "close-all" });
    ASSERT_TRUE(waitUntil([&] { return !history().isEmpty(); }));
    // Just one board is saved here, so its name is left out; with two, the keyring tests expect
    // "alice in #lobby · Lantern".
    EXPECT_EQ(history().front().first, "alice in #lobby");
}

TEST_F(PushServiceDesktop, SoundsGoAsTheServersHints)
{
    const struct {
        QByteArray item;
        QString hint;
        QString absent;
    } cases[] = {
        { "none", "string \"suppress-sound\"", "string \"sound-name\"" },
        { "default", "string \"message-new-instant\"", "string \"suppress-sound\"" },
        // No file of ours by that name: the system's sound.
        { "chime", "string \"message-new-instant\"", "string \"sound-file\"" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.item.constData());
        PushStore::setSoundName(QString::fromUtf8(each.item));
        ASSERT_EQ(PushStore::soundName(), QString::fromUtf8(each.item));
        // A fresh monitor for each case, so that the Notify of the case before cannot satisfy the
        // wait.
        NotificationBusMonitor monitor;
        run(TAVREN_PUSH_SERVICE, { "--notify" }, request(R"({"from":"bob","dm":true})"));
        ASSERT_TRUE(waitUntil([&] { return !monitor.complete("Notify").isEmpty(); }));
        // The hints are sought in the Notify call alone, because other bus traffic might hold the
        // same strings; a failure prints the full traffic.
        const QString notify = monitor.complete("Notify").front();
        EXPECT_TRUE(notify.contains(each.hint)) << monitor.text().toStdString();
        EXPECT_FALSE(notify.contains(each.absent)) << monitor.text().toStdString();
    }
}

} // namespace
} // namespace tavren
