// The receive role: accepting offers, checking data subpackets and asking for data again.
#include "TavrenANSI/zmodem/ZmodemEngine.h"

#include "TavrenANSI/Log.h"
#include "zmodem/ZmodemText.h"

#include <charconv>
#include <string>
#include <string_view>

namespace tavren {
namespace {

using DataStatus = ZmodemFrameDecoder::DataResult::Status;

// A signed decimal with an optional sign and at least one digit, fitting 64 bits; 0 for anything else.
int64_t parseSize(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    // Parsed with its sign so that the most negative value fits too.
    std::string digits;
    if (negative)
        digits.push_back('-');
    digits.append(text);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Numbers out of range end here as well: twenty nines do not fit 64 bits and give 0.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

// Takes the first word between spaces: " 1234 14567" gives "1234". Text of spaces alone comes back
// whole, and parseSize then turns it into 0.
std::string_view firstField(std::string_view text)
{
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return text;
    size_t end = text.find(' ', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

} // namespace

// Splits the subpacket at its first NUL into the name and a text whose first field is the size:
// "a.txt", NUL, "1234 0 0" gives a.txt with 1234 bytes. An empty subpacket or a name that is not
// valid UTF-8 is called unknown, and without a second segment the size keeps its default.
ZmodemFileInfo ZmodemEngine::parseFileInfo(std::span<const uint8_t> subpacket)
{
    if (subpacket.empty())
        return ZmodemFileInfo("unknown", 0);
    std::string_view all(reinterpret_cast<const char*>(subpacket.data()), subpacket.size());
    size_t nameEnd = all.find('\0');
    std::string_view name = all.substr(0, nameEnd);
    ZmodemFileInfo info;
    info.name = ZmodemText::isValidUTF8(std::span<const unsigned char>(
                    reinterpret_cast<const unsigned char*>(name.data()), name.size()))
        ? std::string(name)
        : std::string("unknown");
    if (nameEnd == std::string_view::npos || nameEnd + 1 == all.size())
        return info; // no second segment
    std::string_view rest = all.substr(nameEnd + 1);
    std::string_view sizeText = rest.substr(0, rest.find('\0'));
    // One non-ASCII byte anywhere in the second segment voids all of it, so the size becomes 0.
    for (char c : sizeText) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            sizeText = {};
            break;
        }
    }
    info.size = parseSize(firstField(sizeText));
    return info;
}

bool ZmodemEngine::processInitiatingReceive(ZmodemActions& out)
{
    // An earlier call consumed this header and then ran out of subpacket bytes. Scanning for a
    // header here instead would search the subpacket's own data.
    if (pendingSubpacketHeader_) {
        ZmodemHeader header = *pendingSubpacketHeader_;
        pendingSubpacketHeader_.reset();
        return header.type == ZFrameType::ZSINIT ? receiveSessionInit(header, out)
                                                 : receiveFileOffer(header, out);
    }
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (!header)
        return !needMore;
    retryCount_ = 0;
    switch (header->type) {
    case ZFrameType::ZRQINIT:
        out.push_back(ZmodemAction::SendBytes {
            ZmodemFrameEncoder::encodeHexHeader(receiverInit(escapeControlChars_)) });
        break;
    case ZFrameType::ZSINIT:
        return receiveSessionInit(*header, out);
    case ZFrameType::ZFILE:
        return receiveFileOffer(*header, out);
    case ZFrameType::ZFIN:
        out.push_back(hexFrame(ZFrameType::ZFIN, 0));
        complete(out);
        break;
    case ZFrameType::ZCAN:
        fail(ZmodemError::remoteAborted(), out);
        break;
    default:
        break;
    }
    return true;
}

// Decodes the subpacket that follows a ZSINIT or ZFILE header. An empty result has two meanings,
// told apart by waiting: true means that the bytes have not all arrived and the header is kept for
// the next attempt, false that the subpacket was refused with a ZNAK so that the sender repeats
// it.
std::optional<std::vector<uint8_t>> ZmodemEngine::negotiationSubpacket(
    const ZmodemHeader& header, ZmodemActions& out, bool& waiting)
{
    waiting = false;
    const bool crc32 = header.encoding == ZHeaderEncoding::ZBIN32;
    // The file's data subpackets are later decoded by useCRC32_, so the CRC width of the offer
    // carries over to them.
    if (crc32)
        enableCRC32();
    auto result = decodeSubpacket(crc32);
    switch (result.status) {
    case DataStatus::needMore:
        pendingSubpacketHeader_ = header;
        waiting = true;
        return std::nullopt;
    case DataStatus::cancelled:
    case DataStatus::crcError:
    case DataStatus::tooLong:
        out.push_back(hexFrame(ZFrameType::ZNAK, 0));
        return std::nullopt;
    case DataStatus::data:
        break;
    }
    return std::move(result.data);
}

bool ZmodemEngine::receiveSessionInit(const ZmodemHeader& header, ZmodemActions& out)
{
    // Switched on before the subpacket is decoded, so the new escaping rule already applies to it.
    // After a wait this runs again, which changes nothing.
    if (ZSInitFlags(header[ZHeaderIndex::ZF0]).contains(ZSInitFlags::TESCCTL))
        enableControlEscaping();
    bool waiting = false;
    if (!negotiationSubpacket(header, out, waiting))
        return !waiting;
    out.push_back(hexFrame(ZFrameType::ZACK, 1));
    return true;
}

bool ZmodemEngine::receiveFileOffer(const ZmodemHeader& header, ZmodemActions& out)
{
    bool waiting = false;
    const std::optional<std::vector<uint8_t>> data = negotiationSubpacket(header, out, waiting);
    if (!data)
        return !waiting;
    ZmodemFileInfo info = parseFileInfo(*data);
    Log::debug([&] { return "[ZMODEM] Offered " + info.name + ", " + std::to_string(info.size) + " bytes"; });
    currentFileInfo_ = info;
    rxFileSize_ = info.size;
    rxPosition_ = 0;
    // Passed through at once: runHandler has no receive handler for this state and would consume
    // nothing in it.
    setState(ZmodemState::Kind::fileNegotiation);
    setState(ZmodemState::Kind::transferring);
    awaitingResync_ = false;
    inDataSubpackets_ = false;
    out.push_back(ZmodemAction::FileStarted { std::move(info) });
    out.push_back(hexFrame(ZFrameType::ZRPOS, 0));
    return true;
}

bool ZmodemEngine::processTransferringReceive(ZmodemActions& out)
{
    // Data in progress comes first, then a header awaiting its subpacket; only with neither may
    // the input be scanned for a header.
    if (inDataSubpackets_)
        return receiveDataSubpackets(out);
    if (pendingSubpacketHeader_) {
        ZmodemHeader header = *pendingSubpacketHeader_;
        pendingSubpacketHeader_.reset();
        return receiveRepeatedOffer(header, out);
    }
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (!header)
        return !needMore;
    switch (header->type) {
    case ZFrameType::ZDATA:
        // Data is accepted only at the exact position reached, so that no byte is delivered twice
        // or skipped.
        if (header->position() == rxPosition_) {
            awaitingResync_ = false;
            inDataSubpackets_ = true;
            // The result is not needed: the header has been consumed, and processBuffer calls
            // again if the data is unfinished and bytes remain.
            receiveDataSubpackets(out);
            return true;
        }
        inDataSubpackets_ = false;
        // Frames sent before the last ZRPOS took effect may still arrive. They are dropped in
        // silence, since a further request for each would make the sender go back again and again.
        if (!awaitingResync_)
            requestResend(out);
        break;
    case ZFrameType::ZEOF:
        // A ZEOF at another position is ignored, since it does not match the data received so far.
        if (header->position() == rxPosition_) {
            inDataSubpackets_ = false;
            // Back to the opening state, where another ZFILE starts the next file and ZFIN ends
            // the session.
            setState(ZmodemState::Kind::initiating);
            out.push_back(ZmodemAction::FileCompleted {});
            out.push_back(ZmodemAction::SendBytes {
                ZmodemFrameEncoder::encodeHexHeader(receiverInit(escapeControlChars_)) });
        }
        break;
    case ZFrameType::ZFILE:
        return receiveRepeatedOffer(*header, out);
    case ZFrameType::ZNAK:
        ++retryCount_;
        requestResend(out);
        break;
    case ZFrameType::ZFIN:
        // The sender ended the session before the file's ZEOF: answer as the protocol wants, but the file
        // is incomplete and must not be kept as if it had arrived.
        out.push_back(hexFrame(ZFrameType::ZFIN, 0));
        fail(ZmodemError::protocolError("Session ended before the end of the file"), out);
        break;
    case ZFrameType::ZCAN:
        fail(ZmodemError::remoteAborted(), out);
        break;
    default:
        break;
    }
    return true;
}

// Handles a ZFILE that comes again during the transfer, as happens when the sender has missed the
// ZRPOS. The subpacket is decoded only to get past it; good or damaged, the answer is a ZRPOS at
// the present position, and the stored file info is left as it was.
bool ZmodemEngine::receiveRepeatedOffer(const ZmodemHeader& header, ZmodemActions& out)
{
    auto result = decodeSubpacket(header.encoding == ZHeaderEncoding::ZBIN32 || useCRC32_);
    switch (result.status) {
    case DataStatus::needMore:
        pendingSubpacketHeader_ = header;
        return false;
    case DataStatus::cancelled:
        fail(ZmodemError::remoteAborted(), out);
        return true;
    case DataStatus::crcError:
    case DataStatus::tooLong:
    case DataStatus::data:
        requestResend(out);
        return true;
    }
    return true;
}

void ZmodemEngine::requestResend(ZmodemActions& out)
{
    awaitingResync_ = true;
    out.push_back(hexFrame(ZFrameType::ZRPOS, rxPosition_));
}

// Delivers subpackets until the frame ends, the input runs out or decoding fails. False asks for
// more bytes with inDataSubpackets_ still set, so the next call resumes here; true hands control
// back for the next header or a final state.
bool ZmodemEngine::receiveDataSubpackets(ZmodemActions& out)
{
    while (rxOffset_ < rxBuffer_.size()) {
        auto result = decodeSubpacket(useCRC32_);
        switch (result.status) {
        case DataStatus::needMore:
            return false;
        case DataStatus::cancelled:
            inDataSubpackets_ = false;
            fail(ZmodemError::remoteAborted(), out);
            return true;
        case DataStatus::crcError:
        case DataStatus::tooLong:
            inDataSubpackets_ = false;
            if (++retryCount_ > maxRetries_) {
                fail(ZmodemError::tooManyErrors(), out);
            } else {
                const char* what = result.status == DataStatus::tooLong ? "Over-long" : "Bad";
                Log::debug([&] {
                    return "[ZMODEM] " + std::string(what) + " subpacket at " + std::to_string(rxPosition_);
                });
                requestResend(out);
            }
            return true;
        case DataStatus::data:
            break;
        }
        const auto length = static_cast<int64_t>(result.data.size());
        if (rxPosition_ + length > positionLimit_) {
            // Positions past 32 bits would wrap and file data would land at the wrong place.
            inDataSubpackets_ = false;
            out.push_back(ZmodemAction::SendBytes { cancelSequence() });
            fail(ZmodemError::protocolError("File too large for ZMODEM"), out);
            return true;
        }
        // A good subpacket clears the count, so the limit applies to failures in a row, not to the
        // whole file.
        retryCount_ = 0;
        rxPosition_ += length;
        out.push_back(ZmodemAction::FileData { std::move(result.data) });
        if (progressDue()) {
            lastProgressTime_ = clock_();
            ZmodemProgress progress;
            progress.bytesTransferred = rxPosition_;
            progress.totalBytes = rxFileSize_;
            progress.currentFile = currentFileInfo_;
            progress.fileIndex = 0;
            progress.fileCount = 1;
            progress.cps = cpsFor(rxPosition_);
            out.push_back(ZmodemAction::Progress { std::move(progress) });
        }
        switch (result.end) {
        // After ZCRCG more data follows and no answer is due. ZCRCQ wants a ZACK while the frame
        // goes on, and ZCRCW ends the frame with the sender waiting for its ZACK.
        case ZSubpacketEnd::ZCRCG:
            break;
        case ZSubpacketEnd::ZCRCQ:
            windowedSender_ = true;
            out.push_back(hexFrame(ZFrameType::ZACK, rxPosition_));
            break;
        case ZSubpacketEnd::ZCRCW:
            inDataSubpackets_ = false;
            out.push_back(hexFrame(ZFrameType::ZACK, rxPosition_));
            return true;
        case ZSubpacketEnd::ZCRCE:
            inDataSubpackets_ = false;
            // A windowed sender (lrzsz sz -w) whose window is full when the frame ends waits for a ZACK
            // of the end before it sends ZEOF; its empty ZCRCQ for it may not even be on the wire yet.
            if (windowedSender_)
                out.push_back(hexFrame(ZFrameType::ZACK, rxPosition_));
            return true;
        }
    }
    return false;
}

void ZmodemEngine::timeoutReceive(ZmodemActions& out)
{
    switch (state_.kind) {
    case ZmodemState::Kind::initiating:
        out.push_back(ZmodemAction::SendBytes {
            ZmodemFrameEncoder::encodeHexHeader(receiverInit(escapeControlChars_)) });
        break;
    case ZmodemState::Kind::transferring:
        // The rest of a cut-off subpacket is given up, so the next input is scanned for a header:
        // the ZDATA that the ZRPOS at the last good position asks for.
        inDataSubpackets_ = false;
        frameDecoder_.abandonPartialSubpacket();
        requestResend(out);
        break;
    default:
        break;
    }
}

} // namespace tavren
