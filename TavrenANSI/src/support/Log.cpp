#include "TavrenANSI/Log.h"
#include "TavrenANSI/KernelVersion.h"

#include "TavrenVersion.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavren {
namespace {

struct LogState {
    std::mutex mutex; // guards everything below and serialises writes
    std::optional<std::string> path;
    bool opened = false;
    int fd = -1;
};

LogState& state()
{
    static LogState s;
    return s;
}

std::atomic<bool> debugSwitch { false };

// The log keeps a fixed name in a directory every local user can write, so another user could leave a
// symbolic link or a hard link there to a file of ours.  Open without following links and without
// truncating, then truncate only a plain file that we own and that has no other names.  Board text
// ends up in the log, so an older file left readable by others is made private again.  A FIFO left
// there would block the open (inside the log's lock, so every thread that logs) until someone reads
// it: the open does not wait, and waiting writes come back once the file is known to be plain.
int openLogFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info { };
    const int flags = ::fcntl(fd, F_GETFL);
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1
        && info.st_uid == ::geteuid() && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
        && ::ftruncate(fd, 0) == 0 && ::fchmod(fd, 0600) == 0;
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Callers hold the mutex.
int fileDescriptorLocked(LogState& s)
{
    if (s.opened)
        return s.fd;
    s.opened = true;
    if (!s.path)
        return -1;
    s.fd = openLogFile(*s.path);
    return s.fd;
}

void writeAllLocked(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void appendToFile(std::string_view bytes)
{
    if (bytes.empty())
        return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int fd = fileDescriptorLocked(s);
    if (fd >= 0)
        writeAllLocked(fd, bytes.data(), bytes.size());
}

std::string currentTimestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, length);
}

} // namespace

void Log::debug(std::string_view message, std::string_view file, std::string_view function, long line)
{
    if (!debugLogging())
        return;
    std::string text = formatLine(currentTimestamp(), lastPathComponent(file), line, function, message);
    {
        // Standard output and the file get the same order of lines.
        std::lock_guard lock(state().mutex);
        std::cout << text << '\n' << std::flush;
    }
    writeToLog(text);
}

void Log::writeToLog(std::string_view message)
{
    std::string line;
    line.reserve(message.size() + 1);
    line.append(message);
    line.push_back('\n');
    appendToFile(line);
}

void Log::writeRawToLog(std::span<const std::byte> bytes)
{
    appendToFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> Log::logFilePath()
{
    std::lock_guard lock(state().mutex);
    return state().path;
}

void Log::setLogFilePath(std::optional<std::string> path)
{
    std::lock_guard lock(state().mutex);
    state().path = std::move(path);
}

bool Log::debugLogging()
{
    return debugSwitch.load(std::memory_order_relaxed);
}

void Log::setDebugLogging(bool enabled)
{
    debugSwitch.store(enabled, std::memory_order_relaxed);
}

std::string Log::formatLine(std::string_view timestamp, std::string_view file, long line,
    std::string_view function, std::string_view message)
{
    std::string text;
    text.reserve(timestamp.size() + file.size() + function.size() + message.size() + 32);
    text.append("[").append(timestamp).append("] [DEBUG ").append(file).append(":");
    text.append(std::to_string(line)).append(" ").append(function).append("] ").append(message);
    return text;
}

std::string_view Log::lastPathComponent(std::string_view file)
{
    size_t end = file.find_last_not_of('/');
    if (end == std::string_view::npos)
        return file; // empty, or nothing but slashes
    std::string_view trimmed = file.substr(0, end + 1);
    size_t slash = trimmed.rfind('/');
    return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

// The compiler's signature ("void tavren::TelnetClient::connect(const QString&, int)") is reduced to the
// function's own name and its parameter list ("connect(const QString&, int)").
std::string Log::functionName(std::string_view signature)
{
    size_t open = signature.find('(');
    if (open == std::string_view::npos)
        return std::string(signature);
    std::string_view head = signature.substr(0, open);
    size_t start = head.find_last_of(": ");
    std::string_view name = start == std::string_view::npos ? head : head.substr(start + 1);
    size_t close = signature.rfind(')');
    std::string_view params = signature.substr(open, close - open + 1);
    return std::string(name).append(params);
}

std::string Log::appVersion(std::string_view version, std::string_view build)
{
    std::string text(version.empty() ? "?" : version);
    text.append(" (").append(build.empty() ? "?" : build).append(")");
    return text;
}

std::string Log::appVersion()
{
    return appVersion(TAVREN_VERSION_STRING, TAVREN_BUILD_STRING);
}

namespace {

std::string platformText(const KernelVersion& version)
{
    return "Linux " + std::to_string(version.major) + "." + std::to_string(version.minor) + "."
        + std::to_string(version.patch);
}

} // namespace

std::string Log::platform(std::string_view release)
{
    return platformText(KernelVersion::parse(release));
}

std::string Log::platform()
{
    return platformText(KernelVersion::current());
}

void Log::resetForTesting()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.opened = false;
    s.path.reset();
}

} // namespace tavren
