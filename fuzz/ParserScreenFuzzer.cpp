// The terminal byte path: parser and screen together, in either profile, with resizes and searches
// mixed into the stream the way a user's window and find bar would.
#include "FuzzSupport.h"

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>
#include <string>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // Byte 0: chunking; byte 1: profile and scrollback; bytes 2-3: the first size.
    const TerminalProfile profile = data[1] & 1 ? TerminalProfile::modern : TerminalProfile::bbsClassic;
    const int scrollback = (data[1] >> 1) * 4;
    ANSIScreen screen(1 + data[2] % 200, 1 + data[3] % 80, scrollback, profile);
    ANSIParser parser;
    fuzz::ChunkedInput input(data, size - 3);
    std::span<const uint8_t> stream = std::span<const uint8_t>(data + 4, size - 4);
    size_t chunk = input.chunk;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        std::span<const uint8_t> piece = stream.subspan(at, std::min(chunk, stream.size() - at));
        screen.processActions(parser.feed(piece));
        // A chunk that starts with a byte from 0xF8 on also acts on the screen as a user would.
        switch (piece[0]) {
        case 0xF8:
            screen.resize(1 + piece.back() % 240, 1 + piece.size() % 100);
            break;
        case 0xF9:
            screen.setSearchQuery(std::string(
                reinterpret_cast<const char*>(piece.data() + 1), std::min<size_t>(piece.size() - 1, 8)));
            screen.performSearch();
            screen.nextMatch();
            break;
        case 0xFA:
            screen.userScrollUp(piece.size());
            break;
        case 0xFB:
            screen.scrollToBottom();
            break;
        default:
            break;
        }
        FUZZ_CHECK(screen.width() >= 1 && screen.height() >= 1);
    }
    (void)screen.snapshotGrid();
    (void)screen.selectedText();
    return 0;
}
