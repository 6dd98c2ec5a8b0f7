/*
 * Drives a ZMODEM transfer as a state machine that returns lists of actions, such as bytes to
 * send, instead of writing to the peer itself. The caller begins with start or startReceive, then
 * feeds in received bytes and timeouts, and calls sendMore for further file data. Received bytes
 * collect in rxBuffer_, with rxOffset_ marking how far they are consumed, while processBuffer runs
 * the handler for the current role and state until it stops making progress. Failure and
 * completion lead to final states, in which further input is dropped.
 */
#include "TavrenANSI/zmodem/ZmodemEngine.h"

#include "TavrenANSI/Log.h"

#include <algorithm>

namespace tavren {
namespace {

using ScanStatus = ZmodemFrameDecoder::HeaderScanResult::Status;
constexpr auto progressInterval = std::chrono::milliseconds(250);

} // namespace

// An empty clock falls back to the steady clock, which does not jump when the system time is set.
ZmodemEngine::ZmodemEngine(ZmodemRole role, bool escapeControlChars, Clock clock)
    : role_(role)
    , escapeControlChars_(escapeControlChars)
    , frameEncoder_(false, escapeControlChars)
    , frameDecoder_(escapeControlChars)
    , clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    transferStartTime_ = clock_();
    lastProgressTime_ = transferStartTime_;
}

// The flags travel in the last of the four data bytes. The first two, which ZMODEM uses for the
// receiver's buffer length, stay 0 to say that the sender may stream without stopping.
ZmodemHeader ZmodemEngine::receiverInit(bool escapeControlChars)
{
    ZRInitFlags flags = ZRInitFlags::CANFDX | ZRInitFlags::CANOVIO | ZRInitFlags::CANFC32;
    if (escapeControlChars)
        flags.insert(ZRInitFlags::ESCCTL);
    return ZmodemHeader(ZFrameType::ZRINIT, { 0, 0, 0, flags.rawValue() }, ZHeaderEncoding::ZHEX);
}

std::vector<uint8_t> ZmodemEngine::cancelSequence()
{
    // Eight CAN bytes abort the peer; the eight backspaces move back over them should a terminal
    // echo them.
    constexpr uint8_t C = ZConst::CAN, B = 0x08;
    return { C, C, C, C, C, C, C, C, B, B, B, B, B, B, B, B };
}

ZmodemActions ZmodemEngine::start(std::vector<ZmodemFileOffer> files, ZmodemFileReaderFactory readers)
{
    if (role_ == ZmodemRole::receive)
        return { ZmodemAction::Failed { ZmodemError::protocolError("Cannot send in receive mode") } };
    // Positions are 32 bits on the wire; a larger file would be sent with wrapped positions and arrive
    // scrambled, so it is refused before the receiver hears of it.
    for (const ZmodemFileOffer& offer : files) {
        if (offer.size() > positionLimit_) {
            ZmodemActions out { ZmodemAction::SendBytes { cancelSequence() } };
            fail(ZmodemError::protocolError("File too large for ZMODEM: " + offer.name()), out);
            return out;
        }
    }
    filesToSend_ = std::move(files);
    readerFactory_ = std::move(readers);
    reader_.reset();
    readerOpened_ = false;
    currentFileIndex_ = 0;
    setState(ZmodemState::Kind::initiating);
    transferStartTime_ = clock_();
    // If a shell is listening at the far end, this line runs the rz receiver there; the ZRQINIT
    // header follows it directly.
    std::vector<uint8_t> bytes { 'r', 'z', '\r' };
    ZmodemFrameEncoder::appendHexHeader(
        ZmodemHeader::withPosition(ZFrameType::ZRQINIT, 0, ZHeaderEncoding::ZHEX), bytes);
    return { ZmodemAction::SendBytes { std::move(bytes) } };
}

ZmodemActions ZmodemEngine::startReceive()
{
    if (role_ == ZmodemRole::send)
        return { ZmodemAction::Failed { ZmodemError::protocolError("Cannot receive in send mode") } };
    setState(ZmodemState::Kind::initiating);
    transferStartTime_ = clock_();
    return { ZmodemAction::SendBytes {
        ZmodemFrameEncoder::encodeHexHeader(receiverInit(escapeControlChars_)) } };
}

ZmodemActions ZmodemEngine::receive(std::span<const uint8_t> bytes)
{
    ZmodemActions out;
    using Kind = ZmodemState::Kind;
    // Bytes that come before the start or after the end are not kept, so they cannot be taken for
    // part of a later transfer.
    if (state_.kind == Kind::idle || state_.isFinal()) {
        rxBuffer_.clear();
        rxOffset_ = 0;
        return out;
    }
    rxBuffer_.insert(rxBuffer_.end(), bytes.begin(), bytes.end());
    processBuffer(out);
    // Once per call, not per frame.  What stays is at most one unfinished header or subpacket: the header
    // scan lets go of everything before a possible header start.
    if (rxOffset_ >= rxBuffer_.size())
        rxBuffer_.clear();
    else
        rxBuffer_.erase(rxBuffer_.begin(), rxBuffer_.begin() + static_cast<std::ptrdiff_t>(rxOffset_));
    rxOffset_ = 0;
    return out;
}

void ZmodemEngine::processBuffer(ZmodemActions& out)
{
    using Kind = ZmodemState::Kind;
    while (rxOffset_ < rxBuffer_.size()) {
        if (state_.kind == Kind::idle || state_.isFinal()) {
            rxOffset_ = rxBuffer_.size();
            return;
        }
        const size_t before = rxOffset_;
        const Kind stateBefore = state_.kind;
        const bool inDataBefore = inDataSubpackets_;
        // False means that the handler cannot go on with the bytes at hand; true means only that
        // it may be called again, which the check below then tests for progress.
        if (!runHandler(out) || state_.isFinal())
            return;
        if (rxOffset_ == before && state_.kind == stateBefore && inDataSubpackets_ == inDataBefore)
            return; // nothing moved: wait for more bytes rather than spin
    }
}

bool ZmodemEngine::runHandler(ZmodemActions& out)
{
    using Kind = ZmodemState::Kind;
    const bool sending = role_ == ZmodemRole::send;
    switch (state_.kind) {
    case Kind::initiating:
        return sending ? processInitiatingSend(out) : processInitiatingReceive(out);
    case Kind::fileNegotiation:
        return sending ? processFileNegotiationSend(out) : false;
    case Kind::transferring:
        return sending ? processTransferringSend(out) : processTransferringReceive(out);
    case Kind::finishing:
        return processFinishing(out);
    case Kind::idle:
    case Kind::completed:
    case Kind::failed:
        rxOffset_ = rxBuffer_.size();
        return false;
    }
    return false;
}

// Returns a header, or nothing for one of three reasons. needMore is true only when the input ran
// out; after a bad header it stays false so that scanning can go on, and after a cancel the state
// has become failed, which ends the loop in processBuffer.
ZmodemEngine::HeaderStep ZmodemEngine::nextHeader(ZmodemActions& out, bool& needMore)
{
    needMore = false;
    // A new scan forgets a header that is still waiting for its subpacket, so the receive handlers
    // look at it before they come here.
    pendingSubpacketHeader_.reset();
    auto result = frameDecoder_.scanHeader(rxBuffer_, rxOffset_);
    switch (result.status) {
    case ScanStatus::header:
        return result.header;
    case ScanStatus::error:
        Log::debug([&] { return "[ZMODEM] Bad header: " + result.message(); });
        return std::nullopt;
    case ScanStatus::needMore:
        // The scanner has moved the read position to its discard point: the bytes before it cannot start
        // a header whatever follows, so they are dropped, and a header split across chunks is still
        // scanned whole from its start next time.
        needMore = true;
        return std::nullopt;
    case ScanStatus::cancelled:
        fail(ZmodemError::remoteAborted(), out);
        return std::nullopt;
    }
    return std::nullopt;
}

void ZmodemEngine::setState(ZmodemState::Kind kind)
{
    state_ = ZmodemState::of(kind);
}

void ZmodemEngine::fail(ZmodemError error, ZmodemActions& out)
{
    Log::debug([&] { return "[ZMODEM] Transfer failed: " + error.text(); });
    // Takes a copy, since the error itself is moved into the action below.
    state_ = ZmodemState::failed(error);
    sendingFileData_ = false;
    inDataSubpackets_ = false;
    reader_.reset();
    out.push_back(ZmodemAction::Failed { std::move(error) });
}

void ZmodemEngine::complete(ZmodemActions& out)
{
    setState(ZmodemState::Kind::completed);
    sendingFileData_ = false;
    reader_.reset();
    out.emplace_back(ZmodemAction::Completed {});
}

void ZmodemEngine::enableCRC32()
{
    useCRC32_ = true;
    frameEncoder_.useCRC32 = true;
}

// Switches the encoder and the decoder together, so that both directions follow the same escaping
// rule.
void ZmodemEngine::enableControlEscaping()
{
    escapeControlChars_ = true;
    frameEncoder_.escaper.escapeControlChars = true;
    frameDecoder_.escapeDecoder.escapeControlChars = true;
}

bool ZmodemEngine::progressDue() const
{
    return clock_() - lastProgressTime_ >= progressInterval;
}

int ZmodemEngine::cpsFor(int64_t position) const
{
    double seconds = std::chrono::duration<double>(clock_() - transferStartTime_).count();
    if (seconds <= 0)
        return 0;
    // Capped before the cast, since converting a double beyond the int range is undefined.
    // 1,000,000 bytes after 4 seconds give 250000.
    return static_cast<int>(std::min(static_cast<double>(position) / seconds, 2147483647.0));
}

ZmodemAction::SendBytes ZmodemEngine::hexFrame(ZFrameType type, int64_t position) const
{
    return { ZmodemFrameEncoder::encodeHexHeader(
        ZmodemHeader::withPosition(type, position, ZHeaderEncoding::ZHEX)) };
}

ZmodemAction::SendBytes ZmodemEngine::hexFrame(ZFrameType type, std::array<uint8_t, 4> data) const
{
    return { ZmodemFrameEncoder::encodeHexHeader(ZmodemHeader(type, data, ZHeaderEncoding::ZHEX)) };
}

ZmodemFrameDecoder::DataResult ZmodemEngine::decodeSubpacket(bool crc32)
{
    return crc32 ? frameDecoder_.decodeDataSubpacket32(rxBuffer_, rxOffset_, ZConst::ZMAXSPLEN)
                 : frameDecoder_.decodeDataSubpacket16(rxBuffer_, rxOffset_, ZConst::ZMAXSPLEN);
}

ZmodemActions ZmodemEngine::timeout()
{
    ZmodemActions out;
    if (resendAskedAgainWhileWaiting()) {
        // Not silence: the receiver asked for the same position again and the ZACK never came; that
        // counts as an error at the position instead.
        handleResendRequest(txPosition_, out);
        return out;
    }
    // When receiving, the count is shared with damaged subpackets and goes back to 0 with good
    // data. From 0, maxRetries_ timeouts in a row are answered and the next one ends the transfer.
    if (++retryCount_ > maxRetries_) {
        fail(ZmodemError::timeout(), out);
        return out;
    }
    if (role_ == ZmodemRole::send)
        timeoutSend(out);
    else
        timeoutReceive(out);
    return out;
}

// Produces the next chunk only while file data is flowing; at other times the list comes back
// empty and the state is unchanged.
ZmodemActions ZmodemEngine::sendMore()
{
    ZmodemActions out;
    if (sendingFileData_ && role_ == ZmodemRole::send && state_.kind == ZmodemState::Kind::transferring)
        sendNextChunk(out);
    return out;
}

ZmodemActions ZmodemEngine::cancel()
{
    // The abort bytes stand first in the list, ahead of the Failed action.
    ZmodemActions out { ZmodemAction::SendBytes { cancelSequence() } };
    fail(ZmodemError::cancelled(), out);
    return out;
}

} // namespace tavren
