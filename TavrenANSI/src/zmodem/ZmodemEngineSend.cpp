// The send role: offering files, streaming their data and resynchronising on the receiver's request.
#include "TavrenANSI/zmodem/ZmodemEngine.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/zmodem/ZmodemCRC.h"
#include "zmodem/ZmodemText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <string>

namespace tavren {
namespace {

constexpr int64_t minBlockSize = 256;
constexpr int64_t doublingChunks = 32;
constexpr int64_t maxErrorsAtPosition = 12;
constexpr uint8_t binaryConversion = rawValue(ZFileConversion::binary);

// lrzsz's rz, offered no time, stamps the file with whatever its parser left behind (the year 2446, or
// 1970), so the offer's time follows the size: a space and the seconds since 1970 in octal, as ZMODEM's
// file information has it.  A time before 1970 is left out.
void appendModificationTime(const std::optional<ZmodemFileOffer::Date>& date, std::string& info)
{
    if (!date)
        return;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date->time_since_epoch()).count();
    if (seconds < 0)
        return;
    char octal[24];
    const auto written = std::to_chars(std::begin(octal), std::end(octal), seconds, 8);
    info.push_back(' ');
    info.append(octal, written.ptr);
}

} // namespace

bool ZmodemEngine::processInitiatingSend(ZmodemActions& out)
{
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (!header)
        return !needMore;
    retryCount_ = 0;
    switch (header->type) {
    case ZFrameType::ZRINIT: {
        ZRInitFlags flags((*header)[ZHeaderIndex::ZF0]);
        if (flags.contains(ZRInitFlags::CANFC32))
            enableCRC32();
        if (flags.contains(ZRInitFlags::ESCCTL))
            enableControlEscaping();
        sendNextFile(out);
        break;
    }
    case ZFrameType::ZCHALLENGE:
        out.push_back(hexFrame(ZFrameType::ZACK, header->data));
        break;
    case ZFrameType::ZCAN:
        fail(ZmodemError::remoteAborted(), out);
        break;
    default:
        out.push_back(hexFrame(ZFrameType::ZNAK, 0));
        break;
    }
    return true;
}

bool ZmodemEngine::processFileNegotiationSend(ZmodemActions& out)
{
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (!header)
        return !needMore;
    retryCount_ = 0;
    const bool answer = header->type == ZFrameType::ZRPOS || header->type == ZFrameType::ZSKIP;
    if (answer && staleAnswers_ > 0 && staleAnswerPosition_ < 0) {
        --staleAnswers_;
        Log::debug(
            [&] { return "[ZMODEM] Ignored " + std::string(name(header->type)) + " for a skipped file"; });
        return true;
    }
    staleAnswers_ = 0;
    switch (header->type) {
    case ZFrameType::ZRPOS:
        staleAnswers_ = std::max<int64_t>(unansweredOffers_ - 1, 0);
        staleAnswerPosition_ = header->position();
        txPosition_ = header->position();
        setState(ZmodemState::Kind::transferring);
        sendFileData(out);
        break;
    case ZFrameType::ZRINIT:
    case ZFrameType::ZNAK:
        sendFileHeader(out);
        break;
    case ZFrameType::ZSKIP:
        staleAnswers_ = std::max<int64_t>(unansweredOffers_ - 1, 0);
        staleAnswerPosition_ = -1;
        ++currentFileIndex_;
        sendNextFile(out);
        break;
    case ZFrameType::ZABORT:
    case ZFrameType::ZCAN:
        fail(ZmodemError::remoteAborted(), out);
        break;
    case ZFrameType::ZCRC:
        if (currentFileIndex_ < filesToSend_.size())
            out.push_back(hexFrame(ZFrameType::ZCRC, currentFileCRC32(header->position())));
        break;
    default:
        break;
    }
    return true;
}

bool ZmodemEngine::processTransferringSend(ZmodemActions& out)
{
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (!header)
        return !needMore;
    if (staleAnswers_ > 0 && header->type == ZFrameType::ZRPOS
        && header->position() == staleAnswerPosition_) {
        --staleAnswers_;
        Log::debug([&] { return "[ZMODEM] Ignored a second ZRPOS for the same offer"; });
        return true;
    }
    staleAnswers_ = 0;
    if (isRepeatOfResend(*header)) {
        resendAskedAgain_ = true;
        Log::debug(
            [&] { return "[ZMODEM] Resend from " + std::to_string(txPosition_) + " already on its way"; });
        return true;
    }
    switch (header->type) {
    case ZFrameType::ZRPOS:
        handleResendRequest(header->position(), out);
        break;
    case ZFrameType::ZACK:
        acknowledgeResend(*header, out);
        break;
    case ZFrameType::ZRINIT:
    case ZFrameType::ZSKIP:
        ++currentFileIndex_;
        sendNextFile(out);
        break;
    case ZFrameType::ZABORT:
    case ZFrameType::ZCAN:
        fail(ZmodemError::remoteAborted(), out);
        break;
    default:
        break;
    }
    return true;
}

bool ZmodemEngine::processFinishing(ZmodemActions& out)
{
    const size_t start = rxOffset_;
    bool needMore = false;
    HeaderStep header = nextHeader(out, needMore);
    if (header) {
        if (header->type == ZFrameType::ZFIN) {
            if (role_ == ZmodemRole::send)
                out.push_back(ZmodemAction::SendBytes { { 'O', 'O' } });
            complete(out);
        }
        return true;
    }
    if (!needMore || role_ != ZmodemRole::send)
        return !needMore;
    const size_t left = rxBuffer_.size() - start;
    if (left >= 2 && rxBuffer_[start] == 'O' && rxBuffer_[start + 1] == 'O') {
        rxOffset_ = start + 2;
        complete(out);
        return true;
    }
    if (left == 1 && rxBuffer_[start] == 'O')
        rxOffset_ = start; // the first half of "OO": keep it for the next chunk
    return false;
}

// A position the receiver asks for again.  Progress since the last such request restarts the count,
// so a long file on a slightly noisy line keeps going; requests that do not move on still run out.
//
// The data does not follow at once: first its header with an empty ZCRCW subpacket, and nothing more
// until the receiver's ZACK for it.  The receiver discards whatever it reads until a data header at the
// position it asked for, and may ask again for what it finds meanwhile: rz does for every data header
// at another position and every 40 KiB or so of other data.  All of that was sent before the resend,
// and on a deep line (a busy machine, a network's buffers) there is a lot of it on its way.  Those
// requests are answered by the resend behind it; answering each with another resend would count them
// all as errors at one position and put more stale headers on the line, each drawing a request of its
// own.  The ZACK shows that the receiver has read past all that, so what it asks for afterwards is about
// the data that follows.  The empty subpacket is too short to be hit by noise often; when it is, or when
// the ZACK is lost, the silence that ends in timeout() sends it again.
void ZmodemEngine::handleResendRequest(int64_t position, ZmodemActions& out)
{
    txPosition_ = position;
    goodChunks_ = 0;
    retryCount_ = position > lastErrorPosition_ ? 1 : retryCount_ + 1;
    if (position == lastErrorPosition_) {
        ++errorsAtPosition_;
    } else {
        lastErrorPosition_ = position;
        errorsAtPosition_ = 1;
    }
    if (retryCount_ > maxRetries_ || errorsAtPosition_ > maxErrorsAtPosition) {
        fail(ZmodemError::tooManyErrors(), out);
        return;
    }
    blockSize_ = std::max(blockSize_ / 2, minBlockSize);
    Log::debug([&] {
        return "[ZMODEM] Resending from " + std::to_string(position) + ", block "
            + std::to_string(blockSize_);
    });
    sendResendHeader(out);
}

// The header of the data at txPosition, with an empty ZCRCW subpacket.  A receiver that reads it twice
// acknowledges it twice, so sending it again after a time-out does no harm.  Past the end there is no data
// to resend, only ZEOF again, which the receiver answers anyway.
void ZmodemEngine::sendResendHeader(ZmodemActions& out)
{
    sendingFileData_ = false;
    resendWaiting_ = false;
    if (currentFileIndex_ >= filesToSend_.size())
        return;
    if (txPosition_ >= std::min(filesToSend_[currentFileIndex_].size(), positionLimit_)) {
        sendFileData(out);
        return;
    }
    resendWaiting_ = true;
    resendAskedAgain_ = false;
    std::vector<uint8_t> frame;
    frameEncoder_.appendBinaryHeader(
        ZmodemHeader::withPosition(ZFrameType::ZDATA, txPosition_, ZHeaderEncoding::ZBIN), frame);
    frameEncoder_.appendDataSubpacket({}, ZSubpacketEnd::ZCRCW, frame);
    out.push_back(ZmodemAction::SendBytes { std::move(frame) });
}

bool ZmodemEngine::isRepeatOfResend(const ZmodemHeader& header) const
{
    return resendWaiting_ && header.type == ZFrameType::ZRPOS && header.position() == txPosition_;
}

// The receiver has read the resend's header: the data follows.  Any other ZACK answers an older resend
// header, sent again after a time-out, and is ignored; the receiver acknowledges only those.
void ZmodemEngine::acknowledgeResend(const ZmodemHeader& ack, ZmodemActions& out)
{
    if (!resendWaiting_ || ack.position() != txPosition_) {
        Log::debug([&] { return "[ZMODEM] Ignored ZACK(" + std::to_string(ack.position()) + ")"; });
        return;
    }
    resendWaiting_ = false;
    sendFileData(out);
}

bool ZmodemEngine::resendAskedAgainWhileWaiting() const
{
    return role_ == ZmodemRole::send && state_.kind == ZmodemState::Kind::transferring && resendWaiting_
        && resendAskedAgain_;
}

void ZmodemEngine::sendNextFile(ZmodemActions& out)
{
    sendingFileData_ = false;
    resendWaiting_ = false;
    reader_.reset();
    readerOpened_ = false;
    if (currentFileIndex_ >= filesToSend_.size()) {
        setState(ZmodemState::Kind::finishing);
        out.push_back(hexFrame(ZFrameType::ZFIN, 0));
        return;
    }
    const ZmodemFileOffer& offer = filesToSend_[currentFileIndex_];
    txPosition_ = 0;
    setState(ZmodemState::Kind::fileNegotiation);
    unansweredOffers_ = 1;
    out.push_back(ZmodemAction::SendBytes { fileHeaderFrame() });
    out.push_back(
        ZmodemAction::FileStarted { ZmodemFileInfo(offer.name(), offer.size(), offer.modificationDate()) });
}

void ZmodemEngine::sendFileHeader(ZmodemActions& out)
{
    if (currentFileIndex_ < filesToSend_.size()) {
        ++unansweredOffers_;
        out.push_back(ZmodemAction::SendBytes { fileHeaderFrame() });
    }
}

std::vector<uint8_t> ZmodemEngine::fileHeaderFrame()
{
    const ZmodemFileOffer& offer = filesToSend_[currentFileIndex_];
    std::string info = ZmodemText::lowerCased(offer.name());
    info.push_back('\0');
    info += std::to_string(offer.size());
    appendModificationTime(offer.modificationDate(), info);
    info.push_back('\0');
    std::vector<uint8_t> frame;
    frame.reserve(info.size() + 64);
    frameEncoder_.appendBinaryHeader(
        ZmodemHeader(ZFrameType::ZFILE, { 0, 0, 0, binaryConversion }, ZHeaderEncoding::ZBIN), frame);
    frameEncoder_.appendDataSubpacket(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(info.data()), info.size()),
        ZSubpacketEnd::ZCRCW, frame);
    return frame;
}

ZmodemFileReader* ZmodemEngine::currentReader()
{
    if (!readerOpened_ && currentFileIndex_ < filesToSend_.size()) {
        readerOpened_ = true;
        const ZmodemFileOffer& offer = filesToSend_[currentFileIndex_];
        reader_ = readerFactory_ ? readerFactory_(offer) : std::make_unique<ZmodemOfferReader>(offer);
        if (!reader_)
            Log::debug([&] { return "[ZMODEM] Cannot read " + offer.name(); });
    }
    return reader_.get();
}

// Reads the next block at txPosition into block_.  Never past the last position a header can name.
std::optional<size_t> ZmodemEngine::readBlock(int64_t size)
{
    size = std::min(size, positionLimit_ - txPosition_);
    ZmodemFileReader* reader = currentReader();
    if (!reader)
        return std::nullopt;
    if (size <= 0)
        return 0;
    block_.resize(static_cast<size_t>(size));
    std::optional<size_t> got = reader->read(txPosition_, block_);
    if (!got)
        return std::nullopt;
    return std::min(*got, block_.size());
}

bool ZmodemEngine::readNextBlock(ZmodemActions& out, size_t& count)
{
    const ZmodemFileOffer& offer = filesToSend_[currentFileIndex_];
    std::optional<size_t> got = readBlock(blockSize_);
    if (got && *got > 0) {
        count = *got;
        return true;
    }
    if (got && txPosition_ >= std::min(offer.size(), positionLimit_)) {
        endStream(out, {});
        return false;
    }
    // A read error or a file that ends early must not pass for the end of the file: the receiver would
    // keep a short file as complete.
    const std::string name = offer.name();
    out.push_back(ZmodemAction::SendBytes { cancelSequence() });
    fail(ZmodemError::protocolError(
             got ? "File shorter than offered: " + name : "File could not be read: " + name),
        out);
    return false;
}

uint32_t ZmodemEngine::currentFileCRC32(int64_t upTo)
{
    int64_t remaining = upTo > 0 ? upTo : filesToSend_[currentFileIndex_].size();
    if (remaining < 1)
        return 0;
    ZmodemFileReader* reader = currentReader();
    uint32_t crc = 0xFFFFFFFF;
    std::vector<uint8_t> chunk(65536);
    for (int64_t position = 0; reader && remaining > 0;) {
        size_t want = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(chunk.size())));
        size_t got
            = std::min(reader->read(position, std::span<uint8_t>(chunk.data(), want)).value_or(0), want);
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i)
            crc = ZmodemCRC::updateCRC32(chunk[i], crc);
        remaining -= static_cast<int64_t>(got);
        position += static_cast<int64_t>(got);
    }
    return ZmodemCRC::finalizeCRC32(crc);
}

void ZmodemEngine::sendFileData(ZmodemActions& out)
{
    if (currentFileIndex_ >= filesToSend_.size())
        return;
    size_t count = 0;
    if (!readNextBlock(out, count))
        return;
    const int64_t size = filesToSend_[currentFileIndex_].size();
    const bool last = txPosition_ + static_cast<int64_t>(count) >= size;
    std::vector<uint8_t> frames;
    frames.reserve(count + count / 8 + 64);
    frameEncoder_.appendBinaryHeader(
        ZmodemHeader::withPosition(ZFrameType::ZDATA, txPosition_, ZHeaderEncoding::ZBIN), frames);
    frameEncoder_.appendDataSubpacket(std::span<const uint8_t>(block_.data(), count),
        last ? ZSubpacketEnd::ZCRCE : ZSubpacketEnd::ZCRCG, frames);
    txPosition_ += static_cast<int64_t>(count);
    if (last) {
        endStream(out, std::move(frames));
    } else {
        sendingFileData_ = true;
        out.push_back(ZmodemAction::SendBytes { std::move(frames) });
    }
    addSendProgress(last, out);
}

void ZmodemEngine::sendNextChunk(ZmodemActions& out)
{
    if (currentFileIndex_ >= filesToSend_.size()) {
        sendingFileData_ = false;
        return;
    }
    if (++goodChunks_ >= doublingChunks && blockSize_ < ZConst::ZMAXSPLEN) {
        blockSize_ = std::min<int64_t>(blockSize_ * 2, ZConst::ZMAXSPLEN);
        goodChunks_ = 0;
    }
    size_t count = 0;
    if (!readNextBlock(out, count))
        return;
    const int64_t size = filesToSend_[currentFileIndex_].size();
    const bool last = txPosition_ + static_cast<int64_t>(count) >= size;
    std::vector<uint8_t> frames;
    frames.reserve(count + count / 8 + 32);
    frameEncoder_.appendDataSubpacket(std::span<const uint8_t>(block_.data(), count),
        last ? ZSubpacketEnd::ZCRCE : ZSubpacketEnd::ZCRCG, frames);
    txPosition_ += static_cast<int64_t>(count);
    if (last)
        endStream(out, std::move(frames));
    else
        out.push_back(ZmodemAction::SendBytes { std::move(frames) });
    addSendProgress(last, out);
}

// The stream is over: the frames of the last chunk, if any, then ZEOF at the position reached.
void ZmodemEngine::endStream(ZmodemActions& out, std::vector<uint8_t> frames)
{
    sendingFileData_ = false;
    if (!frames.empty())
        out.push_back(ZmodemAction::SendBytes { std::move(frames) });
    std::vector<uint8_t> eof;
    frameEncoder_.appendBinaryHeader(
        ZmodemHeader::withPosition(ZFrameType::ZEOF, txPosition_, ZHeaderEncoding::ZBIN), eof);
    out.push_back(ZmodemAction::SendBytes { std::move(eof) });
}

void ZmodemEngine::addSendProgress(bool endOfFile, ZmodemActions& out)
{
    if (!endOfFile && !progressDue())
        return;
    lastProgressTime_ = clock_();
    const ZmodemFileOffer& offer = filesToSend_[currentFileIndex_];
    ZmodemProgress progress;
    progress.bytesTransferred = txPosition_;
    progress.totalBytes = offer.size();
    progress.currentFile = ZmodemFileInfo(offer.name(), offer.size());
    progress.fileIndex = static_cast<int>(currentFileIndex_);
    progress.fileCount = static_cast<int>(filesToSend_.size());
    progress.cps = cpsFor(txPosition_);
    out.push_back(ZmodemAction::Progress { std::move(progress) });
}

void ZmodemEngine::timeoutSend(ZmodemActions& out)
{
    switch (state_.kind) {
    case ZmodemState::Kind::initiating:
        out.push_back(hexFrame(ZFrameType::ZRQINIT, 0));
        break;
    case ZmodemState::Kind::fileNegotiation:
        sendFileHeader(out);
        break;
    case ZmodemState::Kind::transferring:
        if (resendWaiting_) {
            sendResendHeader(out);
        } else if (!sendingFileData_) {
            std::vector<uint8_t> eof;
            frameEncoder_.appendBinaryHeader(
                ZmodemHeader::withPosition(ZFrameType::ZEOF, txPosition_, ZHeaderEncoding::ZBIN), eof);
            out.push_back(ZmodemAction::SendBytes { std::move(eof) });
        }
        break;
    case ZmodemState::Kind::finishing:
        out.push_back(hexFrame(ZFrameType::ZFIN, 0));
        break;
    default:
        break;
    }
}

} // namespace tavren
