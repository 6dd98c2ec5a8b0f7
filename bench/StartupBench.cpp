// The application's first visible window and its idle memory, against a bare Qt window: both started
// alternately on a private Xvfb with a private session bus, ten runs each.  A run's time is from the fork to
// the map of the program's first top-level window (seen on the root window, matched by _NET_WM_PID); its
// memory is the resident set of the program and anything it started, three seconds after that map.  The
// counters are the medians of both and their ratios (ours / bare Qt).
//
// Two homes: an empty one each run (a new user's first start), and the home our program left when it was
// last closed (a returning user's start, who agreed to the guidelines at the first, with what the program
// wrote at its quit).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int runs = 10;
constexpr auto idleWait = std::chrono::seconds(3);
constexpr int windowTimeoutMs = 60000;

struct Sample {
    double seconds = 0;
    double rssMB = 0;
};

// A child whose standard output is read for one line (the address or display it prints), ended at the end.
class Daemon {
public:
    Daemon(std::vector<std::string> argv)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            execArgv(argv);
        }
        ::close(fds[1]);
        std::string line;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        if (line.empty())
            throw std::runtime_error("no output from " + argv.front());
        line_ = line;
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;
    ~Daemon()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& line() const { return line_; }

    [[noreturn]] static void execArgv(const std::vector<std::string>& argv)
    {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }

private:
    pid_t pid_ = -1;
    std::string line_;
};

std::optional<pid_t> parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    char state;
    pid_t parent;
    fields >> state >> parent;
    return parent;
}

double residentMB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kB = 0;
            status >> kB;
            return kB / 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// The program and every process under it (the web engine's, when it starts them).
double treeResidentMB(pid_t root)
{
    std::vector<pid_t> tree { root };
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = std::stoi(name);
            const std::optional<pid_t> parent = parentOf(pid);
            if (parent && std::count(tree.begin(), tree.end(), *parent)
                && !std::count(tree.begin(), tree.end(), pid)) {
                tree.push_back(pid);
                grew = true;
            }
        }
    }
    double total = 0;
    for (pid_t pid : tree)
        total += residentMB(pid);
    return total;
}

std::optional<uint32_t> windowPid(xcb_connection_t* x, xcb_window_t window)
{
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    free(atom);
    std::optional<uint32_t> pid;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return pid;
}

// Starts `argv` with `environment` added and measures one run.
Sample measure(const std::string& display, const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& environment)
{
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(x))
        throw std::runtime_error("cannot connect to " + display);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const Clock::time_point started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        Daemon::execArgv(argv);
    }
    std::optional<double> seconds;
    while (!seconds) {
        pollfd fd { xcb_get_file_descriptor(x), POLLIN, 0 };
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            if (::poll(&fd, 1, windowTimeoutMs) <= 0)
                break;
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            if (windowPid(x, window) == uint32_t(pid))
                seconds = std::chrono::duration<double>(Clock::now() - started).count();
        }
        free(event);
    }
    xcb_disconnect(x);
    Sample sample;
    if (seconds) {
        std::this_thread::sleep_for(idleWait);
        sample = { *seconds, treeResidentMB(pid) };
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!seconds)
        throw std::runtime_error(argv.front() + " showed no window");
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

Environment environmentFor(const std::string& display, const std::string& bus, const fs::path& home)
{
    return { { "DISPLAY", display }, { "QT_QPA_PLATFORM", "xcb" }, { "DBUS_SESSION_BUS_ADDRESS", bus },
        { "HOME", home.string() }, { "XDG_CONFIG_HOME", (home / "config").string() },
        { "XDG_DATA_HOME", (home / "data").string() }, { "XDG_CACHE_HOME", (home / "cache").string() },
        { "XDG_RUNTIME_DIR", (home / "runtime").string() } };
}

fs::path freshHome(const std::string& name)
{
    const fs::path home = fs::temp_directory_path() / ("tavren-startup-" + std::to_string(::getpid()) + name);
    fs::remove_all(home);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    return home;
}

enum class Home { empty, leftByTheLastRun };

// What the user did at the first start: agree to the community guidelines, which the program keeps in its
// settings file ("communityGuidelinesAccepted", in the file's general section).
void agreeToTheGuidelines(const fs::path& home)
{
    const fs::path file = home / "config" / "tavren" / "tavren-terminal.conf";
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string section = "[General]\n";
    const std::string::size_type at = text.find(section);
    const std::string line = "communityGuidelinesAccepted=true\n";
    if (at == std::string::npos)
        text = section + line + "\n" + text;
    else
        text.insert(at + section.size(), line);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

void firstWindowAndIdleMemory(benchmark::State& state, Home kind)
{
    const std::string ours = TAVREN_APPLICATION;
    const std::string bare = TAVREN_BARE_QT_WINDOW;
    try {
        // -noreset: each run's program is the server's only client, and a reset as it leaves could hold up
        // (or, with its socket file gone, hang) the next run's first connection.
        Daemon xserver(
            { "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x800x24" });
        const std::string display = ":" + xserver.line();
        Daemon bus({ "dbus-daemon", "--session", "--nofork", "--print-address=1" });
        // A returning user's home: the first start, not measured, leaves it as a closed program does.
        const fs::path kept = freshHome("-kept");
        if (kind == Home::leftByTheLastRun) {
            measure(display, { ours }, environmentFor(display, bus.line(), kept));
            agreeToTheGuidelines(kept);
        }
        std::vector<double> ourTimes, bareTimes, ourMemory, bareMemory;
        for (auto _ : state) {
            for (int run = 0; run < runs; ++run) {
                const fs::path empty = freshHome("");
                const Environment emptyHome = environmentFor(display, bus.line(), empty);
                const Sample our = measure(display, { ours },
                    kind == Home::empty ? emptyHome : environmentFor(display, bus.line(), kept));
                const Sample other = measure(display, { bare }, emptyHome);
                fs::remove_all(empty);
                ourTimes.push_back(our.seconds);
                ourMemory.push_back(our.rssMB);
                bareTimes.push_back(other.seconds);
                bareMemory.push_back(other.rssMB);
            }
            state.SetIterationTime(median(ourTimes));
        }
        fs::remove_all(kept);
        state.counters["ours_first_window_s"] = median(ourTimes);
        state.counters["bare_qt_first_window_s"] = median(bareTimes);
        state.counters["first_window_ratio"] = median(ourTimes) / median(bareTimes);
        state.counters["ours_idle_rss_MB"] = median(ourMemory);
        state.counters["bare_qt_idle_rss_MB"] = median(bareMemory);
        state.counters["idle_rss_ratio"] = median(ourMemory) / median(bareMemory);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_FirstWindowAndIdleMemory(benchmark::State& state)
{
    firstWindowAndIdleMemory(state, Home::empty);
}
BENCHMARK(BM_FirstWindowAndIdleMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstWindowOfAReturningUser(benchmark::State& state)
{
    firstWindowAndIdleMemory(state, Home::leftByTheLastRun);
}
BENCHMARK(BM_FirstWindowOfAReturningUser)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
