// An mbox archive the user imports: the pre-scan and the split read it in pieces of sizes the input
// picks.  They agree on the messages (count, oversized, folders, identifiers), and neither depends on the
// piece size: the split cuts the same messages at the same bytes whatever the chunks.
#include "FuzzSupport.h"

#include "MimeParsing/MboxParser.h"

#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace tavren;

namespace {

// Puts each input into an in-memory file, then scans and splits it repeatedly and aborts on the
// first disagreement. The first two input bytes choose the chunk sizes and the rest is the
// archive. The scan has to come first, because its folder names select what the split hands over
// and its counts are what the split is checked against.
struct Split {
    MboxParser::SplitResult counts;
    std::vector<MboxParser::RawMessage> messages;
};

MboxScanResult scanOf(const std::filesystem::path& path, std::size_t chunk)
{
    MboxParser::Callbacks callbacks;
    callbacks.chunkSize = chunk;
    auto result = MboxParser::scan(path, callbacks);
    FUZZ_CHECK(std::holds_alternative<MboxScanResult>(result));
    return std::get<MboxScanResult>(result);
}

Split splitOf(const std::filesystem::path& path, const std::set<std::string>& folders, std::size_t chunk)
{
    Split split;
    MboxParser::Callbacks callbacks;
    callbacks.chunkSize = chunk;
    // A clock that stands still, so the time of the run cannot make two splits differ.
    callbacks.now = [] { return MboxParser::Clock::time_point(); };
    auto result = MboxParser::parseStreaming(
        path, folders, {}, [&](MboxParser::RawMessage&& m) { split.messages.push_back(std::move(m)); },
        callbacks);
    FUZZ_CHECK(std::holds_alternative<MboxParser::SplitResult>(result));
    split.counts = std::get<MboxParser::SplitResult>(result);
    return split;
}

// The archive lives in memory, reached through a path as the passes want one.
class MemoryFile {
public:
    MemoryFile()
        : descriptor_(::memfd_create("fuzz-mbox", MFD_CLOEXEC))
    {
        FUZZ_CHECK(descriptor_ >= 0);
    }
    ~MemoryFile() { ::close(descriptor_); }

    // The path is good while this object lives, and its content only until the next call.
    std::filesystem::path hold(const uint8_t* data, size_t size)
    {
        // The file is reused between inputs: without truncation, 4 bytes written over 10 would
        // leave 6 old ones at the end.
        FUZZ_CHECK(::ftruncate(descriptor_, 0) == 0);
        FUZZ_CHECK(::pwrite(descriptor_, data, size, 0) == static_cast<ssize_t>(size));
        return "/proc/self/fd/" + std::to_string(descriptor_);
    }

private:
    int descriptor_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static constexpr std::size_t sizes[] = { 1, 2, 3, 5, 8, 13, 64, 512, 4096, 65537 };
    // A first byte of 17 gives index 7, so chunks of 512 bytes.
    const std::size_t first = sizes[data[0] % std::size(sizes)];
    const std::size_t second = sizes[data[1] % std::size(sizes)];
    static MemoryFile file;
    const std::filesystem::path path = file.hold(data + 2, size - 2);

    const MboxScanResult scan = scanOf(path, first);
    FUZZ_CHECK(scanOf(path, second) == scan);
    FUZZ_CHECK(scanOf(path, 0) == scan);
    // Selecting every folder the scan found keeps the folder filter from dropping messages.
    std::set<std::string> folders;
    for (const auto& [folder, count] : scan.folders)
        folders.insert(folder);

    const Split split = splitOf(path, folders, second);
    FUZZ_CHECK(split.counts.splitCount == scan.totalCount);
    FUZZ_CHECK(split.counts.oversizedCount == scan.oversizedCount);
    FUZZ_CHECK(split.counts.handedCount == static_cast<int>(split.messages.size()));
    std::map<std::string, int> handed;
    for (const MboxParser::RawMessage& message : split.messages) {
        FUZZ_CHECK(folders.contains(message.folder));
        // At most, not equal: the scan may count messages that are not handed over. The check
        // above guarantees that at() finds the folder.
        FUZZ_CHECK(++handed[message.folder] <= scan.folders.at(message.folder));
        if (message.messageId)
            FUZZ_CHECK(scan.messageIds.contains(*message.messageId));
    }
    // Same archive and folders with the other chunk size; when both bytes pick the same size, this
    // checks only that the split is repeatable.
    const Split again = splitOf(path, folders, first);
    FUZZ_CHECK(again.counts.splitCount == split.counts.splitCount);
    FUZZ_CHECK(again.counts.handedCount == split.counts.handedCount);
    FUZZ_CHECK(again.messages == split.messages);
    return 0;
}
