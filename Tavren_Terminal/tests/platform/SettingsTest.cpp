/*
 * Tests settings files through Defaults and its subclass SharedSuite: what is stored, when changed
 * is emitted, when the file is written, and how several processes share one suite. Many tests run
 * the same steps over both classes, with a trace naming the one that failed. A second object over
 * the same file, or a separate writer program, shows that values really pass through the file and
 * not just through memory.
 */
#include "EndsWithTest.h"
#include "favorites/ShareBoard.h"
#include "platform/Defaults.h"
#include "platform/SharedSuite.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <set>

namespace tavren {
namespace {

class PlatformSettings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Points the standard paths into this test's own temporary folder, so that the tests
        // neither read nor change the user's settings.
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// Each kind of value a caller stores comes back the same from a new object over the same file.
TEST_F(PlatformSettings, ValuesSurviveANewObjectOverTheSameFile)
{
    const QByteArray json = R"({"a.example":{"pins":{},"publiclyTrusted":true,"requireTrusted":false}})";
    // The length is given because the bytes start with a zero, which would otherwise end the
    // string. The rest are characters with a meaning in a settings file: a line break, an equals
    // sign and brackets.
    const QByteArray binary("\x00\xff\n=[x]", 7);
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "shared suite" : "defaults");
        const QString file = path(shared ? "suite.conf" : "defaults.conf");
        {
            std::unique_ptr<Defaults> writer
                = shared ? std::make_unique<SharedSuite>(file) : std::make_unique<Defaults>(file);
            writer->setValue("communityGuidelinesAccepted", true);
            writer->setValue("name", QStringLiteral("Ünïcode = [x] ; y"));
            writer->setValue("boardCertificates", json);
            writer->setValue("bytes", binary);
            writer->setValue("count", 42);
            writer->setValue("gone", 1);
            writer->remove("gone");
        }
        // A plain Defaults reads the shared suite's file as well, so both classes must keep the
        // same format.
        const Defaults reader(file);
        EXPECT_TRUE(reader.boolValue("communityGuidelinesAccepted"));
        EXPECT_EQ(reader.stringValue("name"), QStringLiteral("Ünïcode = [x] ; y"));
        EXPECT_EQ(reader.dataValue("boardCertificates"), json);
        EXPECT_EQ(reader.dataValue("bytes"), binary);
        EXPECT_EQ(reader.integerValue("count"), 42);
        EXPECT_FALSE(reader.contains("gone"));
    }
}

TEST_F(PlatformSettings, RegisteredDefaultsAnswerOnlyUntilAValueIsStored)
{
    Defaults defaults(path("defaults.conf"));
    defaults.registerDefaults({ { "terminal.columns", 80 }, { "sound", true } });
    EXPECT_EQ(defaults.integerValue("terminal.columns"), 80);
    // A registered default answers a read but does not count as stored.
    EXPECT_FALSE(defaults.contains("terminal.columns"));
    EXPECT_FALSE(defaults.value("unknown").isValid());

    defaults.setValue("terminal.columns", 132);
    // A stored false must win over the registered true, so a lookup has to tell false from absent.
    defaults.setValue("sound", false);
    EXPECT_EQ(defaults.integerValue("terminal.columns"), 132);
    EXPECT_FALSE(defaults.boolValue("sound"));

    defaults.remove("terminal.columns");
    // Removing the stored 132 brings the registered 80 back.
    EXPECT_EQ(defaults.integerValue("terminal.columns"), 80);
}

TEST_F(PlatformSettings, ChangedIsEmittedForEveryWriteAndNotForAModifyThatKeepsTheValue)
{
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "shared suite" : "defaults");
        std::unique_ptr<Defaults> defaults = shared ? std::make_unique<SharedSuite>(path("s.conf"))
                                                    : std::make_unique<Defaults>(path("d.conf"));
        QStringList changes;
        QObject::connect(defaults.get(), &Defaults::changed, [&](const QString& key) { changes << key; });
        defaults->setValue("a", 1);
        defaults->remove("a");
        // An empty optional from the callback means that the value stays as it is: nothing is
        // emitted, so the list holds just the set and the removal of "a".
        defaults->modify("b", [](const QVariant&) { return std::optional<QVariant>(); });
        EXPECT_EQ(changes, (QStringList { "a", "a" }));
    }
}

// A write takes a lock file and waits on the disk: several keys go in one, and removing keys the file does
// not hold does not write it at all.
TEST_F(PlatformSettings, SeveralKeysGoInOneWriteAndRemovingAbsentKeysWritesNothing)
{
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "shared suite" : "defaults");
        const QString file = path(shared ? "s.conf" : "d.conf");
        std::unique_ptr<Defaults> defaults
            = shared ? std::make_unique<SharedSuite>(file) : std::make_unique<Defaults>(file);
        QStringList changes;
        QObject::connect(defaults.get(), &Defaults::changed, [&](const QString& key) { changes << key; });

        defaults->remove(QStringList { "a", "b" });
        // The file did not exist before, so its absence shows that the removal wrote nothing.
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(changes.isEmpty());

        defaults->setValues({ { "a", 1 }, { "b", QStringList { "x" } }, { "c", QVariantMap {} } });
        // One write for the three keys, yet each key is still announced by itself.
        EXPECT_EQ(changes, (QStringList { "a", "b", "c" }));
        // A new object sees the value while the first one is still alive, so setValues has reached
        // the file by the time it returns.
        EXPECT_EQ(Defaults(file).value("b").toStringList(), QStringList { "x" });
        // An empty map is still a stored value.
        EXPECT_TRUE(Defaults(file).contains("c"));

        changes.clear();
        defaults->remove(QStringList { "a", "absent", "c" });
        // Only keys that were present are announced; "absent" is passed over without stopping the
        // removal of "c".
        EXPECT_EQ(changes, (QStringList { "a", "c" }));
        const Defaults reader(file);
        EXPECT_FALSE(reader.contains("a") || reader.contains("c"));
        EXPECT_TRUE(reader.contains("b"));
    }
}

TEST_F(PlatformSettings, StandardFilesLiveUnderTheConfigHome)
{
    EXPECT_EQ(Defaults::standardFilePath(), path("tavren/tavren-terminal.conf"));
    EXPECT_EQ(SharedSuite::standardFilePath(), path("tavren/group.com.tavren.terminal.conf"));

    Defaults& shared = ShareBoard::sharedDefaults();
    // Each call must hand out the same object, or listeners on one would miss the changes made
    // through another.
    EXPECT_EQ(&shared, &ShareBoard::sharedDefaults());
    EXPECT_NE(dynamic_cast<SharedSuite*>(&shared), nullptr);
    shared.setValue("share.boards", QByteArray("[]"));
    EXPECT_TRUE(QFile::exists(path("tavren/group.com.tavren.terminal.conf")));
}

TEST_F(PlatformSettings, TheSuiteCannotBeOpenedWhereItsFolderCannotBeMade)
{
    // /dev/null is a device and not a folder, so nothing can be created beneath it, even by root.
    qputenv("XDG_CONFIG_HOME", "/dev/null/config");
    EXPECT_EQ(SharedSuite::open(), nullptr);
}

// A suite object made before another program's writes reads them, round after round.
TEST_F(PlatformSettings, SharedSuiteReadsSeeWritesOfAnotherProgram)
{
    const QString file = path("suite.conf");
    // Made once and kept through all the rounds: a suite that answered from what it read at the
    // start would fail from the first round on.
    SharedSuite suite(file);
    EXPECT_FALSE(suite.contains("entries"));
    for (int round = 1; round <= 3; ++round) {
        QProcess writer;
        tavren::endsWithTest(writer);
        // The arguments are the file, a name and a count. With a count of 1 the writer appends one
        // entry to "entries" and stores the key "<name>/0", so round 2 leaves two entries and
        // "w2/0".
        writer.start(
            QStringLiteral(SUITE_WRITER), { file, QStringLiteral("w") + QString::number(round), "1" });
        ASSERT_TRUE(writer.waitForFinished(10'000));
        ASSERT_EQ(writer.exitCode(), 0);
        EXPECT_EQ(suite.value("entries").toStringList().size(), round);
        EXPECT_TRUE(suite.contains(QStringLiteral("w%1/0").arg(round)));
    }
}

// Two other programs and this one append to the same key at once: nobody's entry is lost.
TEST_F(PlatformSettings, ConcurrentWritersInThreeProcessesKeepEveryChange)
{
    constexpr int count = 40;
    const QString file = path("suite.conf");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* name : { "left", "right" }) {
        auto writer = std::make_unique<QProcess>();
        tavren::endsWithTest(*writer);
        writer->start(
            QStringLiteral(SUITE_WRITER), { file, QString::fromLatin1(name), QString::number(count) });
        // Both writers must be running before this process starts its own loop, so that the three
        // have a chance to overlap.
        ASSERT_TRUE(writer->waitForStarted(5000));
        writers.push_back(std::move(writer));
    }
    SharedSuite suite(file);
    for (int index = 0; index < count; ++index) {
        const QString entry = QStringLiteral("here-") + QString::number(index);
        // The new list is built from the value handed to the callback. Reading the list first and
        // storing it with setValue would drop whatever another process appended in between.
        ASSERT_TRUE(suite.modify("entries",
            [&](const QVariant& stored) { return std::optional<QVariant>(stored.toStringList() << entry); }));
    }
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(30'000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    const QStringList entries = suite.value("entries").toStringList();
    const std::set<QString> distinct(entries.begin(), entries.end());
    // Three writers with 40 entries each make 120. The distinct count must match too, since an
    // entry written twice could otherwise hide a lost one.
    EXPECT_EQ(entries.size(), 3 * count);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(3 * count));
    for (const char* name : { "left", "right" }) {
        for (int index = 0; index < count; ++index)
            EXPECT_EQ(suite.integerValue(QString::fromLatin1(name) + u'/' + QString::number(index)), index);
    }
}

} // namespace
} // namespace tavren
