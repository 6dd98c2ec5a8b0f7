/*
 * Converts between text and bytes, reads and writes whole files, and runs shell commands for the
 * art tests. A test usually makes a ScratchFolder, has a Python script or writeFile put files
 * there, and loads them with readFile. Failures come back as empty results and not as exceptions,
 * so callers have to check them.
 */
#pragma once

// Helpers shared by the ANSI art tests: bytes, files and running Python on what we made.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tavren::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}
inline std::string text(const Bytes& data)
{
    return std::string(data.begin(), data.end());
}

inline bool hasPython()
{
    // The shell looks the name up without starting Python; status 0 means it was found.
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

// The program's standard output, or nothing when it could not run or failed.
inline std::optional<std::string> runProgram(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    // popen succeeds even when the shell cannot find the command. That shows up here as a nonzero
    // exit status, and the output gathered so far is then discarded.
    return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

inline std::string fixturePath(const std::string& name)
{
    return std::string(TAVREN_SOURCE_DIR) + "/TavrenANSI/tests/art/fixtures/" + name;
}

inline Bytes readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty, the same as a file of no bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A folder of the test's own that goes away with it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the final name over the six X characters, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavren-art-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace tavren::test
