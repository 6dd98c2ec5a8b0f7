// The two passes over an mbox archive: the header pre-scan and the streaming split.  Both work on the raw
// bytes chunk by chunk and line by line, and decode only the lines they must look at, so that a file of
// any size passes with the memory of one chunk and one message.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"

#include "MboxFile.h"
#include "TextScan.h"

#include "TavrenANSI/Log.h"

#include <cstring>

namespace tavren {

using namespace mailtext;

namespace {

constexpr std::string_view weekdays[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

bool isWeekday(std::string_view field)
{
    for (std::string_view day : weekdays)
        if (field == day)
            return true;
    return false;
}

// A line long enough and beginning with "From " may separate two messages; only those get decoded.
bool isSeparatorCandidate(std::string_view line)
{
    return line.size() >= 6 && line.starts_with("From ");
}

// Both passes cut the file at the same lines and read header lines the same way, so that the pre-scan
// counts each message in the folder the split files it under.  Separators are ASCII to the rule, so the
// raw bytes serve as their text.  `line` is at least the head of a line of `length` bytes; a line longer
// than the head that both passes keep of every line is never a separator, so that both decide on the same
// bytes.
bool isSeparator(std::string_view line, std::size_t length)
{
    return length <= MboxParser::maxLineLength && isSeparatorCandidate(line)
        && MboxParser::isFromLine(droppingTrailingCR(line));
}

// A header line as text: UTF-8 where it is valid (as mail written today is), else ISO 8859-1, which takes
// every byte.
std::string headerLineText(std::string_view bytes)
{
    return CharsetConverter::isValidUTF8(bytes) ? std::string(bytes) : CharsetConverter::decodeLatin1(bytes);
}

void logOversized()
{
    Log::debug([] { return std::string("[Import] Skipped a message larger than 64 MiB"); });
}

bool cancelled(const MboxParser::Callbacks& callbacks)
{
    return callbacks.isCancelled && callbacks.isCancelled();
}

void report(const MboxParser::Callbacks& callbacks, int count)
{
    if (callbacks.onProgress)
        callbacks.onProgress(count);
}

// A folded line continues a header value with one space; a value that was empty takes the line alone,
// so that "Message-ID:" with the identifier on the next line reads as the identifier.
void appendFolded(std::string& value, std::string_view line)
{
    if (!value.empty())
        value += ' ';
    value += trimBlanks(line);
}

// The pre-scan's reading state.
class HeaderScanner {
public:
    explicit HeaderScanner(MboxScanResult& result)
        : result_(result)
    {
    }

    // How much of the next line the scanner must see: a header line whole, as the split reads it (past the
    // message size limit the message is left out anyway); any other line up to its head.
    std::size_t lineLimit() const
    {
        return isOpen_ && isInHeader_ ? MboxParser::maxMessageSize + 1 : MboxParser::maxLineLength;
    }

    // `line` is the line up to `lineLimit()`; `length` is the whole line's.
    void handleLine(std::string_view line, std::size_t length)
    {
        if (isSeparator(line, length)) {
            closeMessage();
            isOpen_ = true;
            isInHeader_ = true;
            labelsValue_.reset();
            messageId_.reset();
            current_ = nullptr;
            size_ = 0;
            return;
        }
        if (!isOpen_)
            return;
        size_ += length + 1;
        if (!isInHeader_)
            return;
        std::string_view bytes = droppingTrailingCR(line);
        if (bytes.empty()) {
            isInHeader_ = false;
            return;
        }
        std::string text = headerLineText(bytes);
        if (isBlank(text.front())) {
            // A folded header goes on here, joined as the split joins it.
            if (current_)
                appendFolded(*current_, text);
            return;
        }
        std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            return; // not a field: the split ignores it too, and the field before goes on
        current_ = nullptr;
        std::string_view value = trimBlanks(std::string_view(text).substr(colon + 1));
        std::string name = lowercased(std::string_view(text).substr(0, colon));
        if (name == "x-gmail-labels")
            current_ = &labelsValue_.emplace(value);
        else if (name == "message-id")
            current_ = &messageId_.emplace(value);
    }

    // A last line without a line feed belongs to the open message, as in the split.
    void finish(std::size_t lastLineLength)
    {
        if (isOpen_)
            size_ += lastLineLength;
        closeMessage();
    }

    void closeMessage()
    {
        if (!isOpen_)
            return;
        isOpen_ = false;
        if (size_ > MboxParser::maxMessageSize) {
            ++result_.oversizedCount;
            logOversized();
            return;
        }
        ++result_.totalCount;
        if (messageId_)
            result_.messageIds.insert(*messageId_);
        std::optional<std::vector<std::string>> labels;
        if (labelsValue_)
            labels = MboxParser::gmailLabels(*labelsValue_);
        ++result_.folders[MboxParser::folder(labels)];
    }

private:
    MboxScanResult& result_;
    bool isOpen_ = false;
    bool isInHeader_ = false;
    std::optional<std::string> labelsValue_;
    std::optional<std::string> messageId_;
    std::string* current_ = nullptr; // the value that a folded line continues, when the pre-scan keeps it
    std::size_t size_ = 0;
};

// The split's reading state.  The bytes of the line being read go straight into the open message's raw
// bytes; a line that turns out to be a separator is cut off again.  Past the size limit a message keeps
// only the head of its current line, enough to find the next separator.
class MessageSplitter {
public:
    MessageSplitter(const std::set<std::string>& folders, const std::set<std::string>& seenIds,
        const std::function<void(MboxParser::RawMessage&&)>& yield, const MboxParser::Callbacks& callbacks)
        : folders_(folders)
        , seenIds_(seenIds)
        , yield_(yield)
        , callbacks_(callbacks)
    {
    }

    // False when the caller cancelled.
    bool feed(const char* data, std::size_t size)
    {
        std::size_t at = 0;
        while (at < size) {
            const void* found = std::memchr(data + at, '\n', size - at);
            std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
            appendLineBytes(data + at, end - at);
            if (!found)
                break;
            if (cancelled(callbacks_))
                return false;
            handleLine();
            at = end + 1;
        }
        return true;
    }

    void finish()
    {
        // A last line without a line feed belongs to the open message as it stands.
        if (!isOpen_)
            return;
        if (keepsWholeLines() && raw_.size() > MboxParser::maxMessageSize)
            becomeOversized();
        closeMessage();
    }

    MboxParser::SplitResult result() const { return result_; }

private:
    std::string_view currentLine() const
    {
        return std::string_view(
            reinterpret_cast<const char*>(raw_.data()) + lineStart_, raw_.size() - lineStart_);
    }

    bool keepsWholeLines() const { return isOpen_ && !isOversized_; }

    void appendLineBytes(const char* data, std::size_t size)
    {
        lineLength_ += size;
        if (!keepsWholeLines()) {
            std::size_t room = MboxParser::maxLineLength - std::min(MboxParser::maxLineLength, raw_.size());
            size = std::min(size, room);
        }
        raw_.insert(raw_.end(), data, data + size);
        // A line that may still turn out to be a separator is not counted into the message before its end;
        // a longer one is the message's for sure.
        if (keepsWholeLines() && raw_.size() > MboxParser::maxMessageSize
            && lineLength_ > MboxParser::maxLineLength)
            becomeOversized();
    }

    void becomeOversized()
    {
        isOversized_ = true;
        raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(lineStart_));
        if (raw_.size() > MboxParser::maxLineLength)
            raw_.resize(MboxParser::maxLineLength);
        lineStart_ = 0;
    }

    void handleLine()
    {
        std::string_view line = currentLine();
        const std::size_t length = lineLength_;
        lineLength_ = 0;
        if (isSeparator(line, length)) {
            raw_.resize(lineStart_);
            if (isOpen_)
                closeMessage();
            openMessage();
            return;
        }
        if (!keepsWholeLines()) {
            raw_.clear();
            lineStart_ = 0;
            return;
        }
        if (isInHeader_)
            handleHeaderLine(droppingTrailingCR(line));
        raw_.push_back('\n');
        lineStart_ = raw_.size();
        if (raw_.size() > MboxParser::maxMessageSize) {
            becomeOversized();
            raw_.clear();
        }
    }

    void handleHeaderLine(std::string_view bytes)
    {
        if (bytes.empty()) {
            isInHeader_ = false;
            return;
        }
        std::string text = headerLineText(bytes);
        if (isBlank(text.front())) {
            if (!headers_.empty())
                appendFolded(headers_.back().second, text);
            return;
        }
        std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            return;
        headers_.emplace_back(
            text.substr(0, colon), std::string(trimBlanks(std::string_view(text).substr(colon + 1))));
    }

    void openMessage()
    {
        raw_.clear();
        lineStart_ = 0;
        headers_.clear();
        isInHeader_ = true;
        isOpen_ = true;
        isOversized_ = false;
    }

    void closeMessage()
    {
        isOpen_ = false;
        if (isOversized_) {
            ++result_.oversizedCount;
            logOversized();
        } else {
            ++result_.splitCount;
            auto message
                = MboxParser::parseMessage(headers_, std::move(raw_), folders_, seenIds_, callbacks_.now);
            if (message) {
                yield_(std::move(*message));
                ++result_.handedCount;
            }
            if (result_.splitCount - lastReported_ >= 500) {
                report(callbacks_, result_.splitCount);
                lastReported_ = result_.splitCount;
            }
        }
        raw_ = {};
        lineStart_ = 0;
        headers_.clear();
    }

    const std::set<std::string>& folders_;
    const std::set<std::string>& seenIds_;
    const std::function<void(MboxParser::RawMessage&&)>& yield_;
    const MboxParser::Callbacks& callbacks_;

    std::vector<std::uint8_t> raw_;
    std::size_t lineStart_ = 0;
    std::size_t lineLength_ = 0; // the whole current line's, kept in `raw_` or not
    std::vector<MboxParser::Header> headers_;
    bool isOpen_ = false;
    bool isInHeader_ = false;
    bool isOversized_ = false;
    MboxParser::SplitResult result_;
    int lastReported_ = 0;
};

} // namespace

bool MboxParser::isFromLine(std::string_view line)
{
    // Split at spaces into at most four fields, runs of spaces making no empty field; the fourth holds the
    // rest of the line from just after the third split.
    std::string_view fields[4];
    int count = 0;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < line.size() && count < 3) {
        if (line[at] == ' ') {
            if (at > start)
                fields[count++] = line.substr(start, at - start);
            start = ++at;
            continue;
        }
        ++at;
    }
    if (start < line.size())
        fields[count++] = line.substr(start);
    if (count < 3)
        return false;
    return isWeekday(fields[2]) || (count == 4 && isWeekday(fields[3]));
}

MboxParser::Result<MboxScanResult> MboxParser::scan(
    const std::filesystem::path& path, const Callbacks& callbacks)
{
    MboxFile file(path, callbacks.chunkSize != 0 ? callbacks.chunkSize : scanChunkSize);
    if (!file.isOpen())
        return MboxParseError::fileNotFound;
    MboxScanResult result;
    HeaderScanner scanner(result);
    // The part of a line that the previous chunk ended in, up to the scanner's limit for the line.
    std::string carry;
    std::size_t carryLength = 0;
    int lastReported = 0;
    while (!cancelled(callbacks)) {
        std::size_t size = file.readChunk();
        if (size == 0)
            break;
        const char* data = file.data();
        std::size_t at = 0;
        while (at < size) {
            const std::size_t limit = scanner.lineLimit();
            const void* found = std::memchr(data + at, '\n', size - at);
            if (!found) {
                std::size_t room = limit - std::min(limit, carry.size());
                carry.append(data + at, std::min(room, size - at));
                carryLength += size - at;
                break;
            }
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (carryLength == 0) {
                scanner.handleLine(std::string_view(data + at, std::min(end - at, limit)), end - at);
            } else {
                std::size_t room = limit - std::min(limit, carry.size());
                carry.append(data + at, std::min(room, end - at));
                scanner.handleLine(carry, carryLength + end - at);
                carry.clear();
                carryLength = 0;
            }
            at = end + 1;
        }
        if (result.totalCount - lastReported >= 1000) {
            report(callbacks, result.totalCount);
            lastReported = result.totalCount;
        }
    }
    scanner.finish(carryLength);
    report(callbacks, result.totalCount);
    return result;
}

MboxParser::Result<MboxScanResult> MboxParser::scan(const std::filesystem::path& path)
{
    return scan(path, Callbacks {});
}

MboxParser::Result<MboxParser::SplitResult> MboxParser::parseStreaming(const std::filesystem::path& path,
    const std::set<std::string>& folders, const std::set<std::string>& seenIds,
    const std::function<void(RawMessage&&)>& yield)
{
    return parseStreaming(path, folders, seenIds, yield, Callbacks {});
}

MboxParser::Result<MboxParser::SplitResult> MboxParser::parseStreaming(const std::filesystem::path& path,
    const std::set<std::string>& folders, const std::set<std::string>& seenIds,
    const std::function<void(RawMessage&&)>& yield, const Callbacks& callbacks)
{
    MboxFile file(path, callbacks.chunkSize != 0 ? callbacks.chunkSize : splitChunkSize);
    if (!file.isOpen())
        return MboxParseError::fileNotFound;
    MessageSplitter splitter(folders, seenIds, yield, callbacks);
    bool wasCancelled = false;
    for (;;) {
        if (cancelled(callbacks)) {
            wasCancelled = true;
            break;
        }
        std::size_t size = file.readChunk();
        if (size == 0)
            break;
        if (!splitter.feed(file.data(), size)) {
            wasCancelled = true;
            break;
        }
    }
    if (!wasCancelled && !cancelled(callbacks))
        splitter.finish();
    report(callbacks, splitter.result().splitCount);
    return splitter.result();
}

} // namespace tavren
