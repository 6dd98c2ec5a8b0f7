#pragma once

#include <cstddef>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavren {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Compilers whose standard library lacks std::source_location (clang 14 with libstdc++ 12, used for
// fuzzing) still know the builtins it is made of.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
        const char* function = __builtin_FUNCTION(), unsigned line = __builtin_LINE()) noexcept
    {
        return SourceLocation { file, function, line };
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }

    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
};
#endif

// The debug log of every program that links the package.  A line goes to standard output and to the
// log file, and only while `debugLogging` is on; while it is off a call costs one atomic load and the
// message is never built, so call sites may pass a lambda that formats something long:
//
//     Log::debug([&] { return "[TelnetClient] Connected to " + host; });
//
// Safe to call from any thread: the lazy opening of the file and every write are serialised.
class Log {
public:
    Log() = delete;

    template <typename Message>
    static void debug(Message&& message, SourceLocation where = SourceLocation::current())
    {
        if (!debugLogging())
            return;
        debug(std::string_view(evaluate(std::forward<Message>(message))), where.file_name(),
            functionName(where.function_name()), static_cast<long>(where.line()));
    }

    // The explicit form, for callers that forward a location of their own.
    static void debug(std::string_view message, std::string_view file, std::string_view function, long line);

    static void writeToLog(std::string_view message);
    static void writeRawToLog(std::span<const std::byte> bytes);

    static std::optional<std::string> logFilePath();
    static void setLogFilePath(std::optional<std::string> path);
    static bool debugLogging();
    static void setDebugLogging(bool enabled);

    // "<version> (<build>)", each "?" when unknown.
    static std::string appVersion();
    // "Linux <major>.<minor>.<patch>" of the running kernel; the patch is always written.
    static std::string platform();

    // Pieces of a line, public so that their rules can be checked without a clock or a file.
    static std::string formatLine(std::string_view timestamp, std::string_view file, long line,
        std::string_view function, std::string_view message);
    static std::string_view lastPathComponent(std::string_view file);
    static std::string functionName(std::string_view prettySignature);
    static std::string platform(std::string_view kernelRelease);
    static std::string appVersion(std::string_view version, std::string_view build);

    // Forgets the opened file and the once-only flag; for tests of the lazy opening only.
    static void resetForTesting();

private:
    template <typename Message> static decltype(auto) evaluate(Message&& message)
    {
        if constexpr (std::is_invocable_v<Message>)
            return std::string(std::forward<Message>(message)());
        else
            return std::string_view(message);
    }
};

} // namespace tavren
