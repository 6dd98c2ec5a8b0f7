// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// home.  The boards are written by the application's PushStore; the pushes are sealed by Python.
#include "PushSealing.h"
#include "notifications/PushStore.h"
#include "pushservice/PushContent.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

#include <csignal>

namespace tavren {
namespace {

const QUuid lantern = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid harbor = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
// The same identifier as lantern, kept as text because QUuid::toString() would give lower case in
// braces, while thread identifiers and userInfo are expected in this form.
const QString lanternText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString lanternKey = QString::fromLatin1(QByteArray(32, '\x31').toBase64());
const QString harborKey = QString::fromLatin1(QByteArray(32, '\x32').toBase64());

struct ServiceRun {
    // Stays -1 when the service had to be killed, which no test takes for an exit status it
    // expects.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Without arguments the service reads one request from standard input and prints its answer. The
// environment can be replaced for a single run, which leaves the test's own untouched.
ServiceRun runService(const QByteArray& input,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAVREN_PUSH_SERVICE), QStringList());
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished(2'000);
        return {};
    }
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// What the sender would show if the message could not be opened. Tests keep the value they sent,
// since the failing cases must give back an equal one.
PushContent placeholder(const QString& handle, const QString& ciphertext)
{
    return PushContent(QJsonObject {
        { "title", "New message" },
        { "body", "Open Tavren Terminal to read it" },
        { "threadIdentifier", "" },
        { "sound", "default" },
        { "userInfo", QJsonObject { { "h", handle }, { "c", ciphertext } } },
    });
}

// True means that the call returned without error, not that the collection is locked; the test
// that uses it reads the property afterwards.
bool lockKeyring()
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
        { "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
            "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
            "[objectpath '/org/freedesktop/secrets/aliases/default']" });
    return gdbus.waitForFinished(30'000) && gdbus.exitCode() == 0;
}

// The process that owns the Secret Service name on our private bus: the test's own gnome-keyring.
qint64 keyringPid()
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
        { "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
            "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets" });
    if (!gdbus.waitForFinished(30'000))
        return 0;
    // "(uint32 1234,)"
    const QByteArray reply = gdbus.readAllStandardOutput();
    // In the reply above the space is at 7 and the comma at 12, so four characters from 8 are
    // taken: 1234. An empty reply comes out as 0, the same as a timeout.
    const qsizetype from = reply.indexOf(' ') + 1;
    return reply.mid(from, reply.indexOf(',') - from).toLongLong();
}

class PushServiceKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the saves, so that it cannot take the two boards with it. Having two boards
        // is what makes the titles carry a board name.
        PushStore::remove(std::nullopt);
        PushStore::save({ "h-lantern", lanternKey, lantern, "Lantern BBS", QStringLiteral("sysop") });
        PushStore::save({ "h-harbor", harborKey, harbor, "Harbor", std::nullopt });
    }
};

// Each row prepares the store, seals its payload, runs the service once and compares the answer,
// either with the request that went in or field by field.
TEST_F(PushServiceKeyring, TurnsSealedPushesIntoNotificationsOrThePlaceholder)
{
    // The rows below fill these members by position, and the defaults serve those that stop early.
    // A new member belongs at the end, or the values of the existing rows shift.
    struct Case {
        const char* what = "";
        QByteArray payload {};
        QString mode {}; // seal_push.py's
        QString handle = "h-lantern";
        // The key used for sealing. The store keeps lanternKey for "h-lantern", so a row with
        // harborKey makes a push that cannot be opened.
        QString key = lanternKey;
        std::optional<QByteArray> soundItem {}; // absent: no "sound" item
        // Expected; no title means the placeholder.
        std::optional<QString> title {};
        QString thread {};
        QJsonObject userInfo {};
        QJsonValue sound = "wing-flap";
        // Expected only when the payload brings an unread count: 3 for Lantern with Harbor's 4
        // gives 7.
        std::optional<qint64> badge {};
    };
    const Case cases[] = {
        { "room message, two boards, \" BBS\" dropped", R"({"from":"alice","room":"lobby","body":"hi <b>"})",
            {}, "h-lantern", lanternKey, std::nullopt, "alice in #lobby \u00B7 Lantern",
            lanternText + "/#lobby", { { "favorite", lanternText }, { "room", "lobby" } } },
        { "direct message", R"({"from":"bob","dm":true})", {}, "h-lantern", lanternKey, std::nullopt,
            "bob \u00B7 Lantern", lanternText + "/@bob", { { "favorite", lanternText }, { "dm", "bob" } } },
        { "no room", R"({"from":"carol"})", {}, "h-lantern", lanternKey, std::nullopt,
            "carol in # \u00B7 Lantern", lanternText + "/#", { { "favorite", lanternText } } },
        { "27 bytes", R"({"from":"a"})", "short" },
        { "a flipped tag byte", R"({"from":"a"})", "flip-tag" },
        { "a wrong key", R"({"from":"a"})", {}, "h-lantern", harborKey },
        { "a JSON array", R"(["from","a"])" },
        { "an unknown handle", R"({"from":"a"})", {}, "h-nobody" },
        { "the badge sums every board", R"({"from":"d","room":"r","unread":3})", {}, "h-lantern", lanternKey,
            std::nullopt, "d in #r \u00B7 Lantern", lanternText + "/#r",
            { { "favorite", lanternText }, { "room", "r" } }, "wing-flap", 7 },
        { "an id below the seen one", R"({"from":"e","room":"r","id":41})", {}, "h-lantern", lanternKey,
            std::nullopt, "e in #r \u00B7 Lantern", lanternText + "/#r",
            { { "favorite", lanternText }, { "room", "r" }, { "pushID", 41 } } },
        { "sound item none", R"({"from":"f","room":"r"})", {}, "h-lantern", lanternKey, "none",
            "f in #r \u00B7 Lantern", lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" } },
            QJsonValue::Null },
        { "sound item default", R"({"from":"f","room":"r"})", {}, "h-lantern", lanternKey, "default",
            "f in #r \u00B7 Lantern", lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" } },
            "default" },
        { "sound item of ours", R"({"from":"f","room":"r"})", {}, "h-lantern", lanternKey, "chime",
            "f in #r \u00B7 Lantern", lanternText + "/#r", { { "favorite", lanternText }, { "room", "r" } },
            "chime" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // The store carries over from row to row, so the sound and the counts are removed first;
        // otherwise the 3 stored for Lantern by one row would still be there in the next.
        PushStore::remove(QStringLiteral("sound"));
        if (each.soundItem)
            PushStore::setSoundName(QString::fromUtf8(*each.soundItem));
        PushStore::remove(QStringLiteral("unread"));
        PushStore::setUnread(4, harbor);
        // The row with id 41 must still be shown, with its pushID, and must leave this mark at 50.
        PushStore::markSeen(50, lantern);

        const QString sealed = testing_push::sealWithPython(each.key, each.payload, each.mode);
        // A failed sealing would send an empty ciphertext, and the rows that expect the
        // placeholder could then pass for the wrong reason.
        ASSERT_FALSE(sealed.isEmpty());
        const PushContent in = placeholder(each.handle, sealed);
        const ServiceRun run = runService(in.encodedRequest());
        // A push that cannot be opened is not an error to the caller: the placeholder rows expect
        // 0 as well.
        ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
        const std::optional<PushContent> out = PushContent::parseRequest(run.output);
        ASSERT_TRUE(out) << run.output.constData();
        if (!each.title) {
            // The whole content is compared, so a placeholder with one changed or added field
            // fails too.
            EXPECT_EQ(*out, in);
            continue;
        }
        EXPECT_EQ(out->title(), *each.title);
        EXPECT_EQ(out->threadIdentifier(), each.thread);
        EXPECT_EQ(out->userInfo(), each.userInfo);
        // Read from the JSON itself, where a null sound, expected for the item "none", differs
        // from a missing one.
        EXPECT_EQ(out->json().value("sound"), each.sound);
        EXPECT_EQ(out->badge(), each.badge);
        EXPECT_EQ(PushStore::lastSeen(lantern), 50);
    }
    // The last row has no unread count, so after its reset just Harbor's 4 may remain; the service
    // must not store a zero for Lantern.
    EXPECT_EQ(PushStore::unreadCounts(), (QHash<QUuid, qint64> { { harbor, 4 } }));
}

TEST_F(PushServiceKeyring, StoresTheCountAndRaisesTheSeenId)
{
    // The id lies above the 50 marked in the table test, so the result is 60 whether or not that
    // mark is still stored.
    const QString sealed
        = testing_push::sealWithPython(lanternKey, R"({"from":"a","room":"r","unread":2,"id":60})");
    const ServiceRun run = runService(placeholder("h-lantern", sealed).encodedRequest());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(PushStore::unreadCounts().value(lantern), 2);
    EXPECT_EQ(PushStore::lastSeen(lantern), 60);
}

TEST_F(PushServiceKeyring, TheWatchdogPrintsThePlaceholderWhileTheKeyringHangs)
{
    const QString sealed = testing_push::sealWithPython(lanternKey, R"({"from":"a","room":"r"})");
    const qint64 pid = keyringPid();
    // keyringPid() gives 0 on failure, and kill() with 0 would stop the test's own process group.
    ASSERT_GT(pid, 1);
    // A keyring that never answers: stopped until the service has given up on it.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Shortens the wait for this run alone; the stopped keyring keeps its bus name but answers
    // nothing, so the limit is what ends the run.
    environment.insert("TAVREN_PUSH_TIME_LIMIT_MS", "200");
    const PushContent in = placeholder("h-lantern", sealed);
    const ServiceRun run = runService(in.encodedRequest(), environment);
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    // From here on the checks are EXPECT, and the keyring is already running again. An ASSERT
    // between the stop and the continue could leave it stopped for the tests that follow.
    EXPECT_EQ(run.exitCode, 0);
    // One newline means one answer: the watchdog and the normal path must not both print.
    EXPECT_EQ(run.output.count('\n'), 1) << "printed once";
    EXPECT_EQ(PushContent::parseRequest(run.output), in);
}

TEST_F(PushServiceKeyring, InputThatIsNotARequestEndsWithStatusTwo)
{
    // Three stages of wrong input: no JSON, JSON that is not an object, and an object whose
    // content is a plain string.
    for (const QByteArray& bad :
        { QByteArray("not json"), QByteArray("[1]"), QByteArray(R"({"content":"x"})") }) {
        const ServiceRun run = runService(bad);
        EXPECT_EQ(run.exitCode, 2) << bad.constData();
        // A caller reading standard output must get nothing it could take for an answer; the
        // message goes to standard error as a sentence with a line end.
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.errors.endsWith(".\n")) << run.errors.constData();
    }
}

// Last: the keyring stays locked for the rest of the run.
TEST_F(PushServiceKeyring, ALockedKeyringIsNeverUnlockedAndShowsThePlaceholder)
{
    const QString sealed = testing_push::sealWithPython(lanternKey, R"({"from":"a","room":"r"})");
    ASSERT_TRUE(lockKeyring());
    const PushContent in = placeholder("h-lantern", sealed);
    const ServiceRun run = runService(in.encodedRequest());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(PushContent::parseRequest(run.output), in);
    // The placeholder alone does not show that the keyring stayed locked, so its state is asked
    // for over the bus. The lock went through the "default" alias and this reads "login", so the
    // check relies on the alias pointing there.
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
        { "introspect", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
            "/org/freedesktop/secrets/collection/login", "--only-properties" });
    ASSERT_TRUE(gdbus.waitForFinished(30'000));
    EXPECT_TRUE(gdbus.readAllStandardOutput().contains("Locked = true"));
}

} // namespace
} // namespace tavren
