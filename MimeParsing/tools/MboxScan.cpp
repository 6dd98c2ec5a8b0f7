// tavren-mbox-scan FILE.mbox: the import's pre-scan of an archive, then its split of every folder found,
// one line per message.

#include "MimeParsing/MboxParser.h"

#include <chrono>
#include <ctime>
#include <iostream>

using namespace tavren;

namespace {

// Goes through the archive twice: the first pass counts messages and collects folder names, and
// the second takes those names as its selection and prints each message as it is handed over.
// Either pass can give an error instead of a result, which goes to standard error and ends the
// program with status 1.
std::string dateText(MboxParser::Clock::time_point date)
{
    std::time_t seconds = MboxParser::Clock::to_time_t(date);
    std::tm utc {};
    // UTC keeps the printed dates independent of the machine's time zone, as the column heading
    // promises.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: tavren-mbox-scan FILE.mbox\n";
        return 2;
    }
    auto scanned = MboxParser::scan(argv[1]);
    // The error must be ruled out first, since std::get throws when the variant holds the other
    // type.
    if (auto* error = std::get_if<MboxParseError>(&scanned)) {
        std::cerr << description(*error) << ".\n";
        return 1;
    }
    const MboxScanResult& scan = std::get<MboxScanResult>(scanned);
    std::cout << "== Pre-scan: " << scan.totalCount << " messages, " << scan.messageIds.size()
              << " Message-IDs";
    // Written only when there is something to tell, so the usual line ends right after the
    // Message-ID count.
    if (scan.oversizedCount > 0)
        std::cout << ", " << scan.oversizedCount << " too large to import";
    std::cout << "\n";
    std::set<std::string> folders;
    for (const auto& [folder, count] : scan.folders) {
        std::cout << "  " << folder << ": " << count << "\n";
        folders.insert(folder);
    }

    std::cout << "== Messages (folder | date UTC | from | subject | body bytes | raw bytes)\n";
    // Rows are printed during the split, so those already written stay in the output even if it
    // then ends in an error.
    auto split = MboxParser::parseStreaming(argv[1], folders, {}, [](MboxParser::RawMessage&& message) {
        std::cout << message.folder << " | " << dateText(message.date) << " | " << message.fromName << " <"
                  << message.fromAddress << "> | " << message.subject << " | " << message.body.size() << " | "
                  << message.rawData.size() << (message.hasAttachments ? " | attachments" : "") << "\n";
    });
    if (auto* error = std::get_if<MboxParseError>(&split)) {
        std::cerr << description(*error) << ".\n";
        return 1;
    }
    const auto& counts = std::get<MboxParser::SplitResult>(split);
    std::cout << "== Split: " << counts.splitCount << " messages, " << counts.handedCount << " imported\n";
    return 0;
}
