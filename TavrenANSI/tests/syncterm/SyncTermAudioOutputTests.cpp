// Sound output through a real sound server: a private PulseAudio daemon with a null sink stands in for
// the sound card, so the whole road from a board's command to samples leaving the mixer runs headless.

#include "EndsWithTest.h"
#include "EventLoopWait.h"
#include "SyncTermTestSupport.h"

#include "TavrenANSI/Base64.h"
#include "TavrenANSI/audio/AudioPlugin.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/view/SyncTermAudio.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

using tavren::Base64;
using tavren::SyncTermAPC;
using tavren::SyncTermAudio;
using namespace tavren::test;

namespace {

// True only when something is listening, which the mere existence of the socket file would not
// show. If no socket can be created, connect fails on the bad descriptor and the answer is false.
bool canConnect(const std::string& socketPath)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A PulseAudio daemon of the test's own, with one null sink, on a socket in a private folder.  It ends
// with the test, should the test die before stopping it.
class PrivateSoundServer {
public:
    // Writes a start-up script, forks the daemon and polls its socket. True means that the socket
    // accepted a connection and that PULSE_SERVER now points this process at it, so call this
    // before asking Qt Multimedia for devices.
    bool start()
    {
        if (!hasProgram("pulseaudio"))
            return false;
        socket_ = folder_.file("native").string();
        std::string script = "load-module module-null-sink sink_name=silent\n"
                             "load-module module-native-protocol-unix auth-anonymous=1 socket="
            + socket_ + "\nset-default-sink silent\n";
        folder_.write("default.pa", std::vector<uint8_t>(script.begin(), script.end()));
        std::string config = folder_.file("default.pa").string();
        std::string home = folder_.file("").string();
        // Taken before the fork, because getpid in the child would return the child's own id.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        // The child either turns into pulseaudio or leaves through _exit, which skips the exit
        // handlers and buffered output it inherited from the test process.
        if (pid_ == 0) {
            tavren::endWithParent(parent);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            ::execlp("pulseaudio", "pulseaudio", "-n", "-F", config.c_str(), "--daemonize=no",
                "--exit-idle-time=30", "--use-pid-file=no", "--system=no", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The daemon needs a moment to open its socket: 100 tries 50 ms apart allow about five
        // seconds. A failed fork leaves pid_ at -1 and skips the loop.
        for (int attempt = 0; attempt < 100 && pid_ > 0; ++attempt) {
            if (canConnect(socket_)) {
                ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // waitpid reaps the child and holds back the destruction of folder_, so the daemon has ended
    // before its home folder's object goes away.
    ~PrivateSoundServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    ScratchFolder folder_;
    std::string socket_;
    pid_t pid_ = -1;
};

// Builds a mono 16-bit WAV file at 44100 Hz: a 44-byte header, then two bytes per frame. The
// samples are not zero but alternate between -1000 and 1000.
std::vector<uint8_t> silentWav(int frames)
{
    std::vector<uint8_t> file;
    file.reserve(44 + size_t(frames) * 2);
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(s[i]));
    };
    // Shifting writes the low byte first whatever the host's byte order, as WAV requires: 44100 is
    // 0xAC44 and becomes 44 AC 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        file.push_back(uint8_t(v));
        file.push_back(uint8_t(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out the first 8 bytes: 4410 frames make a file of 44 + 8820 = 8864
    // bytes, and this field holds 8856.
    u32(36 + uint32_t(frames) * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    // Bytes per second, which must agree with the other fields: 44100 frames of 2 bytes each.
    u32(88200);
    u16(2);
    u16(16);
    text("data");
    u32(uint32_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        u16(uint16_t(i % 2 ? 1000 : -1000));
    return file;
}

template <typename Condition> bool waitFor(Condition&& condition, int milliseconds)
{
    return tavren::testing_wait::waitUntil(condition, std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST(SyncTermAudioOutput, QueuedSoundIsPulledThroughTheSink)
{
    PrivateSoundServer server;
    if (!server.start())
        GTEST_SKIP() << "pulseaudio is not installed (or did not start); it stands in for a sound card";
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "Qt Multimedia sees no output on the private sound server";
    tavren::AudioPlugin::useCandidates({ QStringLiteral(TAVREN_AUDIO_PLUGIN) });

    SyncTermAPC apc(SyncTermAudio::factory());
    std::vector<uint8_t> wav = silentWav(4410); // a tenth of a second
    std::string encoded = Base64::encode(wav.data(), wav.size());
    apc.handle("SyncTERM:A;LoadBlob;S=1;" + encoded);
    // A second slot is loaded because queueing takes a sound out of its slot, and the looping part
    // below needs one of its own.
    apc.handle("SyncTERM:A;LoadBlob;S=2;" + encoded);
    apc.handle("SyncTERM:A;Queue;C=2;S=1");
    // The cast gives null both when no audio object exists and when it is of another type; the
    // ASSERT that follows stops the test in either case.
    auto* audio = dynamic_cast<SyncTermAudio*>(apc.audio());
    ASSERT_TRUE(audio);
    // The sounds decode off the main thread; the queue command runs once they are ready.
    ASSERT_TRUE(waitFor([&] { return !audio->isLoading(); }, 60000));
    ASSERT_TRUE(audio->mixer().hasPlayer(2)) << "the output did not start";
    EXPECT_TRUE(waitFor([&] { return audio->mixer().queuedCount(2) == 0; }, 5000))
        << "the sink never pulled the sound out of the mixer";
    EXPECT_TRUE(audio->mixer().isPlaying(2)); // a channel keeps playing, ready for the next sound

    apc.handle("SyncTERM:A;Queue;C=3;S=2;L");
    // The condition never holds, so this is a plain pause of 300 ms. The sound lasts 100 ms, so
    // without looping it would have left the queue by then.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(audio->mixer().queuedCount(3), 1u); // a looping sound stays until stopped
    // Switching sound off has to stop even a looping channel and empty its queue, which nothing
    // else here would do.
    apc.setSoundEnabled(false);
    EXPECT_FALSE(audio->mixer().isPlaying(3));
    EXPECT_EQ(audio->mixer().queuedCount(3), 0u);
    // Ends the audio while the daemon is still running; server is declared first and so is
    // destroyed last.
    apc.stop();
}
