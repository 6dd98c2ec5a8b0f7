#pragma once

#include "MimeParsing/MboxParseError.h"
#include "MimeParsing/MboxScanResult.h"
#include "MimeParsing/TextEncoding.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavren {

// The mbox reader of the mail import: a header pre-scan that counts the messages per target folder, a
// streaming split that hands out one decoded message at a time, and the decoders of one message.  It has
// MIME rules of its own, apart from `MimeParser`.  Everything is a pure function of its input (the split
// and the scan read the file they are given); any thread may call it.
class MboxParser {
public:
    MboxParser() = delete;

    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;
    using Header = std::pair<std::string, std::string>;

    // One message of an archive, as the import sends it to the board.
    struct RawMessage {
        std::string fromName;
        std::string fromAddress;
        std::string toName;
        std::string toAddress;
        std::string subject;
        Clock::time_point date;
        std::optional<std::string> messageId;
        std::optional<std::string> inReplyTo;
        std::string folder;
        bool hasAttachments = false;
        std::string body;
        std::optional<std::string> htmlBody; // never filled here
        std::vector<std::uint8_t> rawData; // the message as it stood in the file, without its separator

        bool operator==(const RawMessage&) const = default;
    };

    // Bounds on what a file can make the reader hold.  A line longer than `maxLineLength` is never a
    // separator (separators are short), so that past it only the head of a line outside a message needs
    // keeping; header lines are read whole by both passes.  A message larger than `maxMessageSize` (the
    // board's frame limit) is left out, counted and logged.
    static constexpr std::size_t maxLineLength = 64 * 1024;
    static constexpr std::size_t maxMessageSize = 64 * 1024 * 1024;
    static constexpr int maxNestingDepth = 64;
    static constexpr std::size_t scanChunkSize = 1024 * 1024;
    static constexpr std::size_t splitChunkSize = 256 * 1024;

    // Callbacks of the two passes, called on the caller's thread.
    struct Callbacks {
        std::function<bool()> isCancelled; // asked once per chunk, and in the split once per line
        std::function<void(int)> onProgress; // messages counted or split so far
        Now now; // the split's clock for messages without a readable date; the system clock when empty
        // The size of the pieces the file is read in; 0 takes the pass's own.  What the passes find does
        // not depend on it.
        std::size_t chunkSize = 0;
    };

    template <typename Value> using Result = std::variant<Value, MboxParseError>;

    struct SplitResult {
        int handedCount = 0; // messages given to the consumer
        int splitCount = 0; // messages closed, handed or not
        int oversizedCount = 0; // messages left out for their size
    };

    // Text decoding.
    static std::string decodeTransfer(std::string_view text, std::string_view transferEncoding,
        std::optional<std::string_view> charsetName);
    static std::string decodeQuotedPrintable(std::string_view text, const TextEncoding& encoding);
    static TextEncoding encoding(std::optional<std::string_view> charsetName);
    static std::string decodeEncodedWords(std::string_view text);
    static std::string decodeQEncodedBytes(std::string_view payload);
    static std::optional<std::string> boundary(std::string_view text);
    static std::optional<std::string> charset(std::string_view text);
    static std::string htmlToText(std::string_view html);

    // Message decoding.
    static std::optional<RawMessage> parseMessage(const std::vector<Header>& headers,
        std::vector<std::uint8_t> rawData, const std::set<std::string>& folders,
        const std::set<std::string>& seenIds, const Now& now = {});
    static std::string folder(const std::optional<std::vector<std::string>>& gmailLabels);
    // Labels of an "X-Gmail-Labels" value: split at commas, trimmed of blanks, empty ones dropped.
    static std::vector<std::string> gmailLabels(std::string_view value);
    static std::pair<std::string, std::string> parseAddress(std::string_view value);
    static Clock::time_point parseDate(std::string_view value, const Now& now = {});
    static std::optional<Clock::time_point> readDate(std::string_view value);
    static std::pair<std::optional<std::string>, std::optional<std::string>> extractBodies(
        std::string_view body, std::string_view boundary, int depth = 1);

    static const std::set<std::string>& systemLabels();
    static const std::vector<std::string>& ignoredLabelPrefixes();

    // Scanning and splitting.
    static bool isFromLine(std::string_view line);
    static Result<MboxScanResult> scan(const std::filesystem::path& path, const Callbacks& callbacks);
    static Result<MboxScanResult> scan(const std::filesystem::path& path);
    static Result<SplitResult> parseStreaming(const std::filesystem::path& path,
        const std::set<std::string>& folders, const std::set<std::string>& seenIds,
        const std::function<void(RawMessage&&)>& yield, const Callbacks& callbacks);
    static Result<SplitResult> parseStreaming(const std::filesystem::path& path,
        const std::set<std::string>& folders, const std::set<std::string>& seenIds,
        const std::function<void(RawMessage&&)>& yield);
};

} // namespace tavren
