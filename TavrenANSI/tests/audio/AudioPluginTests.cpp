/*
 * Checks how the sound library is found and loaded, and what a board's sounds do without it. The
 * load tests pass lists of paths, some of them bad, and look at the result and the error text. The
 * last test changes the candidate list that the whole process shares, so it has to put the built
 * library back for whatever runs after it.
 */
#include "TavrenANSI/Base64.h"
#include "TavrenANSI/audio/AudioBackend.h"
#include "TavrenANSI/audio/AudioPlugin.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/view/SyncTermAudio.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavren::AudioPlugin;
using tavren::Base64;
using tavren::SyncTermAPC;
using tavren::SyncTermAudio;

namespace {

const QString builtLibrary = QStringLiteral(TAVREN_AUDIO_PLUGIN);

// The warnings Qt reports while the collector lives.
class WarningCollector {
public:
    // Qt hands back the handler it replaces, which the destructor needs to restore.
    WarningCollector() { previous_ = qInstallMessageHandler(&WarningCollector::collect); }
    ~WarningCollector()
    {
        qInstallMessageHandler(previous_);
        // The list is static and outlives the collector, so it is emptied for the next one.
        lines().clear();
    }
    // Qt takes a plain function as its handler, with no object passed along, so the collected
    // lines have to be static.
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Other kinds of message are dropped while the collector is in place; they are not passed
        // to the previous handler.
        if (type == QtWarningMsg)
            lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// 0.1 s of a 16-bit mono tone: a file that decodes when the library is there.
std::vector<uint8_t> shortWav()
{
    // 4410 frames at 44100 per second last 0.1 s.
    const uint32_t frames = 4410;
    std::vector<uint8_t> file;
    // Appends the low bytes of a value, least significant first, as WAV requires: 4410 in four
    // bytes is 3A 11 00 00.
    auto bytes = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            file.push_back(uint8_t(value >> (8 * i)));
    };
    auto text = [&](const char* chunk) { file.insert(file.end(), chunk, chunk + 4); };
    text("RIFF");
    // The RIFF size leaves out its own first eight bytes: 36 + 8820 = 8856 for a file of 8864.
    bytes(36 + frames * 2, 4);
    text("WAVE");
    text("fmt ");
    bytes(16, 4);
    bytes(1, 2);
    bytes(1, 2);
    bytes(44100, 4);
    bytes(88200, 4);
    bytes(2, 2);
    bytes(16, 2);
    text("data");
    bytes(frames * 2, 4);
    // Ten frames high and ten low make a square wave. The low two bytes of the converted -8000 are
    // C0 E0, which is the 16-bit negative value.
    for (uint32_t i = 0; i < frames; ++i)
        bytes(i % 20 < 10 ? 8000 : uint32_t(-8000), 2);
    return file;
}

} // namespace

TEST(AudioPlugin, IsLookedForBesideTheProgramThenInTheInstalledLibraryFolder)
{
    EXPECT_EQ(AudioPlugin::pluginCandidates("/opt/tavren/bin"),
        QStringList(
            { "/opt/tavren/bin/tavren-audio.so", "/opt/tavren/lib/tavren-terminal/tavren-audio.so" }));
}

// A candidate that is missing or is no library is passed over, and its reason kept.
TEST(AudioPlugin, LoadsTheFirstCandidateThatIsTheLibraryAndNamesWhyOthersFailed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath("missing/tavren-audio.so");
    const QString notALibrary = folder.filePath("tavren-audio.so");
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    // Closing flushes the text, so the loader sees a real file with the wrong contents and not an
    // empty one.
    file.close();

    QString error;
    EXPECT_EQ(AudioPlugin::load({ missing, notALibrary }, &error), nullptr);
    // Only the start is compared, as the reason for the second path comes from the system's loader
    // and its wording can vary.
    EXPECT_TRUE(error.startsWith(missing + ": no such file; " + notALibrary + ": ")) << error.toStdString();

    error.clear();
    EXPECT_NE(AudioPlugin::load({ missing, notALibrary, builtLibrary }, &error), nullptr);
}

// Without the library a board's sounds are dropped: nothing decodes, nothing plays, nothing waits, and one
// line says why however many sounds come.
TEST(AudioPlugin, WithoutTheLibraryBoardSoundsAreSkippedWithOneLogLine)
{
    const QString missing = QStringLiteral("/nonexistent/tavren-audio.so");
    AudioPlugin::useCandidates({ missing });
    {
        // Declared before apc and so destroyed after it, the collector also covers warnings given
        // while the audio is torn down.
        WarningCollector warnings;
        SyncTermAPC apc(SyncTermAudio::factory());
        const std::vector<uint8_t> wav = shortWav();
        const std::string encoded = Base64::encode(wav.data(), wav.size());
        apc.handle("SyncTERM:A;LoadBlob;S=1;" + encoded);
        apc.handle("SyncTERM:A;Queue;C=0;S=1");
        auto* audio = dynamic_cast<SyncTermAudio*>(apc.audio());
        ASSERT_TRUE(audio);
        EXPECT_FALSE(audio->isLoading());
        EXPECT_FALSE(audio->mixer().slot(1));
        // These direct calls need the library again, giving a repeated warning every chance to
        // appear before the lines are counted.
        EXPECT_FALSE(audio->decode(wav, "tone.wav"));
        EXPECT_FALSE(audio->startEngine());
        apc.stop();

        EXPECT_EQ(warnings.lines(),
            QStringList(
                { "[Sound] No sound will play, as the sound library tavren-audio.so could not be loaded "
                  "(/nonexistent/tavren-audio.so: no such file)." }));
    }

    // Pointed at the library again, the next sound finds it.
    AudioPlugin::useCandidates({ builtLibrary });
    EXPECT_NE(AudioPlugin::backend(), nullptr);
    // Asking twice must give the same backend.
    EXPECT_EQ(AudioPlugin::backend(), AudioPlugin::backend());
}
