// TVP packet frames as a board sends them: every decoded frame encodes back to the same bytes, and a
// length that passes the limit is refused rather than waited for.
#include "FuzzSupport.h"

#include "connections/PacketClient.h"
#include "connections/TelnetClient.h" // PacketClient holds one by QPointer

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PacketClient::findMagic(bytes);
    while (!bytes.isEmpty()) {
        PacketClient::FrameDecode frame = PacketClient::decodeFrame(bytes);
        if (frame.status != PacketClient::FrameDecode::Status::Frame)
            break;
        FUZZ_CHECK(frame.length <= PacketClient::maxPayloadSize);
        FUZZ_CHECK(frame.frameSize() <= bytes.size());
        auto type = PacketClient::packetType(std::uint8_t(bytes[0]));
        FUZZ_CHECK(type.has_value());
        auto again = PacketClient::encodeFrame(
            *type, bytes.sliced(PacketClient::headerSize, qsizetype(frame.length)));
        FUZZ_CHECK(again && *again == bytes.first(frame.frameSize()));
        bytes = bytes.sliced(frame.frameSize());
    }
    return 0;
}
