/*
 * Checks the text format of log lines and how Log opens and writes its file. The format tests call
 * its static helpers with fixed input, while the file tests use a fixture, because Log keeps its
 * path and debug switch for the whole process. In the file tests the path has to be set before the
 * first write, which is when the file is opened or given up. Several of them put something awkward
 * at that path first, such as a link or a FIFO, and check that it survives.
 */
#include "TavrenANSI/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tavren::Log;

namespace {

// A file that can't be opened reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Resets Log before and after each test, so neither the path nor the decision taken at the first
// write leaks into the next one.
class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart, and the removal
        // below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("tavren-log-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "client.log";
        Log::resetForTesting();
        Log::setDebugLogging(true);
    }
    void TearDown() override
    {
        Log::setDebugLogging(false);
        Log::resetForTesting();
        fs::remove_all(dir);
    }
    fs::path dir;
    fs::path path;
};

} // namespace

TEST(LogFormat, LineHasTheFixedShape)
{
    EXPECT_EQ(Log::formatLine("09:05:07", "TavrenClientApp.cpp", 53, "init()", "[App] Launch"),
        "[09:05:07] [DEBUG TavrenClientApp.cpp:53 init()] [App] Launch");
    EXPECT_EQ(Log::formatLine("23:59:59", "a.cpp", 7, "f()", ""), "[23:59:59] [DEBUG a.cpp:7 f()] ");
}

TEST(LogFormat, FileFieldIsTheLastPathComponent)
{
    struct Case {
        const char* file;
        const char* expected;
    };
    // A trailing slash is ignored, so "a/b/" gives "b", and a path of nothing but slashes comes
    // back unchanged.
    for (const Case& c : { Case { "Tavren_Terminal/TavrenClientApp.cpp", "TavrenClientApp.cpp" },
             Case { "a/b/", "b" }, Case { "", "" }, Case { "///", "///" }, Case { "plain.cpp", "plain.cpp" },
             Case { "/abs/path//x.h", "x.h" } })
        EXPECT_EQ(Log::lastPathComponent(c.file), c.expected) << c.file;
}

TEST(LogFormat, FunctionNameDropsReturnTypeAndQualifiers)
{
    // The parameter list is kept as it is; only what stands before the bare name goes.
    EXPECT_EQ(Log::functionName("void tavren::TelnetClient::connect(const QString&, int)"),
        "connect(const QString&, int)");
    EXPECT_EQ(Log::functionName("tavren::App::App()"), "App()");
    EXPECT_EQ(Log::functionName("int main(int, char**)"), "main(int, char**)");
    EXPECT_EQ(Log::functionName("init"), "init");
}

TEST(LogFormat, VersionAndPlatform)
{
    EXPECT_EQ(Log::appVersion("", ""), "? (?)");
    EXPECT_EQ(Log::appVersion("2.1", "57"), "2.1 (57)");
    // The result has exactly three numbers: missing ones become 0 and anything after the third is
    // dropped.
    EXPECT_EQ(Log::platform("13.0"), "Linux 13.0.0");
    EXPECT_EQ(Log::platform("6.1.0-18-amd64"), "Linux 6.1.0");
    EXPECT_EQ(Log::platform("5.15.133+"), "Linux 5.15.133");
    EXPECT_EQ(Log::platform(""), "Linux 0.0.0");
    EXPECT_TRUE(std::regex_match(Log::platform(), std::regex(R"(Linux \d+\.\d+\.\d+)")));
    EXPECT_TRUE(std::regex_match(Log::appVersion(), std::regex(R"(\S+ \(\S+\))")));
}

TEST_F(LogFileTest, SwitchOffNeitherWritesNorEvaluates)
{
    Log::setLogFilePath(path.string());
    Log::setDebugLogging(false);
    bool evaluated = false;
    // The callable form puts off building the message, so a disabled log costs no string work. The
    // path is set above, so only the switch can explain the missing file.
    Log::debug([&] {
        evaluated = true;
        return std::string("x");
    });
    EXPECT_FALSE(evaluated);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LogFileTest, NoPathAtFirstWriteMeansNoFileForTheProcess)
{
    testing::internal::CaptureStdout();
    Log::debug("[Test] first");
    // Comes too late: the first write found no path, and that holds until resetForTesting. The
    // second line therefore still reaches stdout but no file.
    Log::setLogFilePath(path.string());
    Log::debug("[Test] second");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("] [Test] first\n"), std::string::npos);
    EXPECT_NE(printed.find("] [Test] second\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LogFileTest, FirstWriteEmptiesTheFileThenLinesFollowInOrder)
{
    std::ofstream(path) << "old contents\n";
    Log::setLogFilePath(path.string());
    testing::internal::CaptureStdout();
    // The expected number is that of the next line, so nothing may be inserted between the two.
    int line = __LINE__ + 1;
    Log::debug("[Test] one");
    Log::debug([] { return std::string("[Test] two"); });
    // Ends the capture and drops the text, since only the file matters here.
    testing::internal::GetCapturedStdout();
    Log::writeToLog("raw line");
    const std::byte raw[] = { std::byte { 'x' }, std::byte { 'y' } };
    Log::writeRawToLog(raw);

    std::string content = readFile(path);
    // regex_match must cover the whole content, so leftovers of the old text would fail. The
    // pattern also shows that writeToLog adds a newline and writeRawToLog doesn't.
    std::regex shape(R"(\[\d\d:\d\d:\d\d\] \[DEBUG LogTests\.cpp:(\d+) (\S+)\] \[Test\] one\n)"
                     R"(\[\d\d:\d\d:\d\d\] \[DEBUG LogTests\.cpp:\d+ \S+\] \[Test\] two\n)"
                     R"(raw line\nxy)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(content, match, shape)) << content;
    EXPECT_EQ(match[1].str(), std::to_string(line));
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The file already existed with the permissions the stream gave it, so the log has to narrow
    // them to the owner itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, ASymbolicLinkAtThePathIsNotFollowed)
{
    fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious\n";
    fs::create_symlink(victim, path);
    Log::setLogFilePath(path.string());
    testing::internal::CaptureStdout();
    Log::debug("[Test] line");
    // Refusing the file must not lose the line on stdout.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Test] line"), std::string::npos);
    EXPECT_EQ(readFile(victim), "precious\n");
}

TEST_F(LogFileTest, AHardLinkedFileIsNotTruncated)
{
    fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious\n";
    fs::create_hard_link(victim, path);
    Log::setLogFilePath(path.string());
    Log::writeToLog("line");
    // Equality also rules out appending: the line must not reach the other name of the file at
    // all.
    EXPECT_EQ(readFile(victim), "precious\n");
}

// Any local user can plant a FIFO at the log's path: the first log line must not wait for a reader.
TEST_F(LogFileTest, AFifoAtThePathDoesNotBlockLogging)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    Log::setLogFilePath(path.string());
    // Runs on another thread so that a blocked open can't hang the test itself.
    auto logged = std::async(std::launch::async, [] { Log::writeToLog("line"); });
    if (logged.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Release the stuck writer before failing, so the test ends.
        int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ADD_FAILURE() << "logging waited for a reader of the FIFO";
        // The reader stays open until the write is over, as writing to a FIFO without a reader
        // would raise SIGPIPE.
        logged.wait();
        ::close(reader);
        return;
    }
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The log must not have replaced the FIFO with a regular file either.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Each thread writes lines of its own letter, so a line that mixes letters or has the wrong length
// shows two writes running into each other.
TEST_F(LogFileTest, ConcurrentWritersDoNotInterleaveLines)
{
    Log::setLogFilePath(path.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Log::writeToLog(std::string(50, static_cast<char>('a' + t)));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream lines(readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line, std::string(50, line[0]));
        ++count;
    }
    // 8 threads with 200 lines each, so no line was lost.
    EXPECT_EQ(count, 1600);
}
