// Our two notification sounds as sox reads them, the copies the programs use, and the script that makes them.
#include "SettingsTestSupport.h"

#include "EndsWithTest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

const QStringList ourSounds { "wing-flap", "glass-tap" };

QString soundSource(const QString& name)
{
    return QStringLiteral(TAVREN_SOURCE_DIR "/Tavren_Terminal/resources/sounds/") + name + ".wav";
}

// What a program printed on both outputs; empty when it did not run to its end.
QString soundToolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    endsWithTest(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAll());
}

QByteArray soundBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing: " + path.toUtf8() + ">");
}

// "Maximum amplitude:     0.707916" and the like.
double soxStat(const QString& stat, const QString& label)
{
    const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral(":\\s+(-?[0-9.]+)"));
    const QRegularExpressionMatch match = line.match(stat);
    return match.hasMatch() ? match.captured(1).toDouble() : -100;
}

TEST(SettingsSoundFiles, BothSoundsAreShortUnclippedAndLoudEnough)
{
    for (const QString& name : ourSounds) {
        const QString path = soundSource(name);
        const QString info = soundToolOutput("soxi", { path });
        ASSERT_FALSE(info.isEmpty()) << "soxi could not read " << path.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Sample Rate\\s+: 44100"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Precision\\s+: 16-bit"))) << info.toStdString();
        // The sound's own length, in samples at 44.1 kHz as soxi reads it from the file: between a fifth of a
        // second and a second.
        const qint64 samples = soundToolOutput("soxi", { "-s", path }).trimmed().toLongLong();
        EXPECT_GT(samples, 44100 / 5) << name.toStdString();
        EXPECT_LT(samples, 44100) << name.toStdString();

        const QString stat = soundToolOutput("sox", { path, "-n", "stat" });
        const double peak = std::max(soxStat(stat, "Maximum amplitude"), -soxStat(stat, "Minimum amplitude"));
        EXPECT_LT(peak, 0.95) << name.toStdString() << ": clipped or nearly\n" << stat.toStdString();
        EXPECT_GT(peak, 0.5) << name.toStdString() << ": too quiet\n" << stat.toStdString();
        EXPECT_GT(soxStat(stat, "RMS     amplitude"), 0.05) << stat.toStdString();
    }
}

// The application plays the bundled copy, the push service hands the notification server the staged one.
TEST(SettingsSoundFiles, TheBundledAndStagedCopiesAreTheSameSounds)
{
    for (const QString& name : ourSounds) {
        const QByteArray source = soundBytes(soundSource(name));
        EXPECT_EQ(soundBytes(":/sounds/" + name + ".wav"), source) << name.toStdString();
        EXPECT_EQ(
            soundBytes(QStringLiteral(TAVREN_BINARY_DIR "/share/tavren-terminal/sounds/") + name + ".wav"),
            source)
            << name.toStdString();
    }
}

TEST(SettingsSoundFiles, TheScriptMakesExactlyTheCommittedSounds)
{
    QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    QProcess script;
    endsWithTest(script);
    script.start("/usr/bin/python3", { TAVREN_SOURCE_DIR "/scripts/make-sounds", made.path() });
    ASSERT_TRUE(script.waitForFinished(120'000)) << "scripts/make-sounds did not finish";
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    for (const QString& name : ourSounds)
        EXPECT_TRUE(soundBytes(made.filePath(name + ".wav")) == soundBytes(soundSource(name)))
            << name.toStdString() << ": run scripts/make-sounds after changing it";
}

} // namespace
} // namespace tavren
