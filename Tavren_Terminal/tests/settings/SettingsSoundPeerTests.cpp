// The sound picker's preview played for real: a private PulseAudio daemon with a null sink stands in for the
// sound card, and `pactl subscribe` reports each stream that the player opens on it.  A program of its own,
// so that Qt Multimedia and libcanberra meet this server first.
#include "SettingsTestSupport.h"

#include "EndsWithTest.h"

#include "platform/SystemSoundPlayer.h"
#include "settings/ui/AppSettingsView.h"

#include "TavrenANSI/audio/AudioPlugin.h"

#include <QComboBox>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

class PrivatePulseAudio {
public:
    bool start()
    {
        if (!folder_.isValid())
            return false;
        const QString socket = folder_.filePath("native");
        QFile script(folder_.filePath("default.pa"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("load-module module-null-sink sink_name=silent\n"
                     "load-module module-native-protocol-unix auth-anonymous=1 socket="
            + socket.toUtf8() + "\nset-default-sink silent\n");
        script.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder_.path());
        environment.insert("XDG_RUNTIME_DIR", folder_.path());
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        endsWithTest(server_);
        server_.start("pulseaudio",
            { "-n", "-F", script.fileName(), "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--system=no" });
        const bool listening = settingsWaitFor([&] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(100) || server_.state() == QProcess::NotRunning;
        });
        if (!listening || server_.state() != QProcess::Running)
            return false;
        qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
        events_.setProcessChannelMode(QProcess::MergedChannels);
        endsWithTest(events_);
        events_.start("pactl", { "subscribe" });
        // pactl says nothing until something happens: a sink made for the purpose shows that it listens.
        if (!settingsWaitFor([&] { return events_.state() == QProcess::Running; }))
            return false;
        for (int attempt = 0; attempt < 50 && !eventText().contains("'new' on sink #"); ++attempt) {
            QProcess::execute(
                "pactl", { "load-module", "module-null-sink", "sink_name=ready" + QString::number(attempt) });
            settingsWaitFor([&] { return eventText().contains("'new' on sink #"); }, 200);
        }
        return eventText().contains("'new' on sink #");
    }

    ~PrivatePulseAudio()
    {
        events_.kill();
        events_.waitForFinished(5'000);
        server_.terminate();
        if (!server_.waitForFinished(5'000))
            server_.kill();
    }

    QString eventText()
    {
        seen_ += events_.readAll();
        return QString::fromUtf8(seen_);
    }
    qsizetype streamsOpened() { return eventText().count("Event 'new' on sink-input"); }

private:
    QTemporaryDir folder_;
    QProcess server_;
    QProcess events_;
    QByteArray seen_;
};

TEST(SettingsSoundPeer, EachChoiceInThePickerPlaysOnTheSoundServer)
{
    PrivatePulseAudio server;
    if (!server.start())
        GTEST_SKIP() << "pulseaudio did not start; it stands in for a sound card";

    AudioPlugin::useCandidates({ QStringLiteral(TAVREN_AUDIO_PLUGIN) });
    SettingsFixture fixture;
    // As in the application, the player lives as long as the process: libcanberra's sound server module
    // may still be busy after its context is destroyed.
    static SystemSoundPlayer* player = new SystemSoundPlayer;
    AppSettingsView::Parts parts;
    parts.defaults = &fixture.defaults();
    parts.trust = &fixture.trust();
    parts.sounds = player;
    AppSettingsView view(std::move(parts));
    view.show();
    auto* picker = view.findChild<QComboBox*>("soundPicker");
    ASSERT_NE(picker, nullptr);

    // Glass Tap is our file through the sound library; System Default the theme's event through libcanberra.
    for (const int choice : { 1, 2, 0 }) {
        const qsizetype before = server.streamsOpened();
        emit picker->activated(choice);
        EXPECT_TRUE(settingsWaitFor([&] { return server.streamsOpened() > before; }))
            << picker->itemText(choice).toStdString() << " did not play\n"
            << server.eventText().toStdString();
    }
}

} // namespace
} // namespace tavren
