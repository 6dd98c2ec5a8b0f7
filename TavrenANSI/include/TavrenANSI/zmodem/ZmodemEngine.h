#pragma once

#include "TavrenANSI/zmodem/ZmodemAction.h"
#include "TavrenANSI/zmodem/ZmodemFileOffer.h"
#include "TavrenANSI/zmodem/ZmodemFileReader.h"
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"
#include "TavrenANSI/zmodem/ZmodemState.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavren {

// Moves files over ZMODEM without any I/O, thread or timer of its own.  One engine serves one transfer
// in one direction.  The caller feeds it the bytes that arrive from the remote side and carries out the
// actions it returns, in order; it calls timeout() when nothing has arrived for its time-out period and,
// while hasPendingSend() is true and no received bytes are waiting, sendMore() for the next data chunk.
// A caller should ask for the next chunk only once the last one has left its own write queue: whatever
// is queued when the receiver asks for a resend is sent in vain, and the receiver asks again for what it
// reads of it (rz gives up after about twenty such requests).  Used from one thread; every call finishes
// before the next.
class ZmodemEngine {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // The largest position a header can carry: 32 bits.  Files reach at most this many bytes.
    static constexpr int64_t maxPosition = 0xFFFFFFFFLL;

    explicit ZmodemEngine(ZmodemRole role, bool escapeControlChars = false, Clock clock = {});

    ZmodemRole role() const { return role_; }
    const ZmodemState& state() const { return state_; }

    // Send role: begins offering files ("rz" CR and a hex ZRQINIT).  A file of 2^32 bytes or more cannot be
    // addressed and is refused before anything is offered.  readers opens each file's reader; without one
    // the offers read themselves.
    ZmodemActions start(std::vector<ZmodemFileOffer> files, ZmodemFileReaderFactory readers = {});
    // Receive role: begins accepting files (a hex ZRINIT).
    ZmodemActions startReceive();

    ZmodemActions receive(std::span<const uint8_t> bytes);
    ZmodemActions timeout();
    bool hasPendingSend() const { return sendingFileData_; }
    ZmodemActions sendMore();
    ZmodemActions cancel();

    // Read-only views of the counters, for the caller's log and for tests.
    int64_t blockSize() const { return blockSize_; }
    int64_t retryCount() const { return retryCount_; }
    bool useCRC32() const { return useCRC32_; }
    bool escapeControlChars() const { return escapeControlChars_; }
    size_t bufferedBytes() const { return rxBuffer_.size(); }

    // The last position a file may reach, maxPosition unless lowered; tests lower it to meet the limit
    // without gigabytes of data.
    void setPositionLimit(int64_t limit) { positionLimit_ = std::clamp<int64_t>(limit, 0, maxPosition); }

    // The receiver's ZRINIT: ZF0 0x23, or 0x63 with control escaping.
    static ZmodemHeader receiverInit(bool escapeControlChars);
    // Eight CAN and eight backspaces.
    static std::vector<uint8_t> cancelSequence();
    // Splits a ZFILE subpacket into name and size; the date is always absent.
    static ZmodemFileInfo parseFileInfo(std::span<const uint8_t> subpacket);

private:
    using HeaderStep = std::optional<ZmodemHeader>;

    // Dispatch and shared helpers (ZmodemEngine.cpp).
    void processBuffer(ZmodemActions& out);
    bool runHandler(ZmodemActions& out);
    HeaderStep nextHeader(ZmodemActions& out, bool& needMore);
    void fail(ZmodemError error, ZmodemActions& out);
    void complete(ZmodemActions& out);
    void setState(ZmodemState::Kind kind);
    void enableCRC32();
    void enableControlEscaping();
    bool progressDue() const;
    int cpsFor(int64_t position) const;
    ZmodemAction::SendBytes hexFrame(ZFrameType type, int64_t position) const;
    ZmodemAction::SendBytes hexFrame(ZFrameType type, std::array<uint8_t, 4> data) const;
    ZmodemFrameDecoder::DataResult decodeSubpacket(bool crc32);

    // Sending (ZmodemEngineSend.cpp).
    bool processInitiatingSend(ZmodemActions& out);
    bool processFileNegotiationSend(ZmodemActions& out);
    bool processTransferringSend(ZmodemActions& out);
    bool processFinishing(ZmodemActions& out);
    void sendNextFile(ZmodemActions& out);
    void sendFileHeader(ZmodemActions& out);
    void sendFileData(ZmodemActions& out);
    void sendNextChunk(ZmodemActions& out);
    void handleResendRequest(int64_t position, ZmodemActions& out);
    void sendResendHeader(ZmodemActions& out);
    bool isRepeatOfResend(const ZmodemHeader& header) const;
    void acknowledgeResend(const ZmodemHeader& ack, ZmodemActions& out);
    // A resend header waits for its ZACK, and the receiver asked for its position again meanwhile: at the
    // time-out that counts as an error at the position, not as silence.
    bool resendAskedAgainWhileWaiting() const;
    std::vector<uint8_t> fileHeaderFrame();
    std::optional<size_t> readBlock(int64_t size);
    // Reads the next block for sending; false when the stream ended instead (at the end of the file, or
    // failed with a cancel when the file could not be read or came out shorter than offered).
    bool readNextBlock(ZmodemActions& out, size_t& count);
    ZmodemFileReader* currentReader();
    uint32_t currentFileCRC32(int64_t upTo);
    void addSendProgress(bool endOfFile, ZmodemActions& out);
    void endStream(ZmodemActions& out, std::vector<uint8_t> frames);
    void timeoutSend(ZmodemActions& out);

    // Receiving (ZmodemEngineReceive.cpp).
    bool processInitiatingReceive(ZmodemActions& out);
    bool processTransferringReceive(ZmodemActions& out);
    bool receiveDataSubpackets(ZmodemActions& out);
    // The subpacket after a ZSINIT or ZFILE header: its data, or nothing when it is incomplete (the header
    // is kept for the next call and `waiting` is set) or damaged (a ZNAK has been queued).
    std::optional<std::vector<uint8_t>> negotiationSubpacket(
        const ZmodemHeader& header, ZmodemActions& out, bool& waiting);
    bool receiveSessionInit(const ZmodemHeader& header, ZmodemActions& out);
    bool receiveFileOffer(const ZmodemHeader& header, ZmodemActions& out);
    bool receiveRepeatedOffer(const ZmodemHeader& header, ZmodemActions& out);
    void requestResend(ZmodemActions& out);
    void timeoutReceive(ZmodemActions& out);

    const ZmodemRole role_;
    ZmodemState state_;
    bool useCRC32_ = false;
    bool escapeControlChars_;
    ZmodemFrameEncoder frameEncoder_;
    ZmodemFrameDecoder frameDecoder_;
    std::vector<uint8_t> rxBuffer_;
    size_t rxOffset_ = 0;
    int64_t retryCount_ = 0;
    const int64_t maxRetries_ = ZConst::maxTimeouts;
    int64_t positionLimit_ = maxPosition;

    // Sender.
    std::vector<ZmodemFileOffer> filesToSend_;
    ZmodemFileReaderFactory readerFactory_;
    std::unique_ptr<ZmodemFileReader> reader_;
    bool readerOpened_ = false;
    std::vector<uint8_t> block_; // reused for every chunk read
    size_t currentFileIndex_ = 0;
    int64_t txPosition_ = 0;
    int64_t blockSize_ = ZConst::ZMAXSPLEN;
    bool sendingFileData_ = false;
    int64_t goodChunks_ = 0;
    int64_t lastErrorPosition_ = -1;
    int64_t errorsAtPosition_ = 0;
    // A resend header for txPosition has gone out, and its data waits for the ZACK (see
    // handleResendRequest).
    bool resendWaiting_ = false;
    bool resendAskedAgain_ = false; // the receiver asked for txPosition again meanwhile
    // Each ZFILE sent for the current offer draws its own answer, and a receiver that is sent the offer
    // twice (its own ZRINIT and the answer to our ZRQINIT both ask for it) answers twice.  The answers
    // still due after the first must not be taken for answers about the next file (after a skip), nor for
    // a resend request (after an accept), which would restart a stream that is fine.  They come before
    // anything else the receiver says.
    int64_t unansweredOffers_ = 0;
    int64_t staleAnswers_ = 0;
    int64_t staleAnswerPosition_ = -1; // after an accept: the position the stale answers name

    // Receiver.
    std::optional<ZmodemFileInfo> currentFileInfo_;
    int64_t rxPosition_ = 0;
    int64_t rxFileSize_ = 0;
    bool inDataSubpackets_ = false;
    // The sender has asked for ZACKs within a frame (ZCRCQ): it counts a window of unacknowledged data.
    bool windowedSender_ = false;
    bool awaitingResync_ = false;
    // A ZSINIT or ZFILE header whose subpacket has not fully arrived: the subpacket is decoded on from
    // where it stands when more bytes come, instead of scanning the header again.
    std::optional<ZmodemHeader> pendingSubpacketHeader_;

    Clock clock_;
    TimePoint transferStartTime_;
    TimePoint lastProgressTime_;
};

} // namespace tavren
