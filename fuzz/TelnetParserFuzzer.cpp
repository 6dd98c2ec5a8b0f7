// A board's Telnet stream cut anywhere: the data and the commands come out the same as for the whole
// stream, and nothing held back passes its cap.
#include "FuzzSupport.h"

#include "connections/TelnetParser.h"

#include <string>

using namespace tavren;

namespace {

struct Recorder final : TelnetParser::Listener {
    std::string log;
    void telnetCommand(const TelnetCommand& command) override
    {
        log.push_back(char(command.kind));
        log.push_back(char(command.option));
        log.append(command.payload.data(), size_t(command.payload.size()));
        log.push_back('|');
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ChunkedInput input(data, size);
    QByteArrayView stream(reinterpret_cast<const char*>(input.stream.data()), qsizetype(input.stream.size()));

    TelnetParser whole;
    Recorder wholeCommands;
    QByteArray wholeData;
    whole.feed(stream, wholeData, wholeCommands);

    TelnetParser pieces;
    Recorder pieceCommands;
    QByteArray pieceData;
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(input.chunk)) {
        pieces.feed(stream.sliced(at, std::min<qsizetype>(qsizetype(input.chunk), stream.size() - at)),
            pieceData, pieceCommands);
        FUZZ_CHECK(pieces.heldBytes() <= TelnetParser::maxSubnegotiation);
    }
    FUZZ_CHECK(pieceData == wholeData);
    FUZZ_CHECK(pieceCommands.log == wholeCommands.log);
    FUZZ_CHECK(wholeData.size() <= stream.size());
    return 0;
}
