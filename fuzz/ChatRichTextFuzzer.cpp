// A chat body as a board sends it: inline Markdown, code links and detected addresses.  Never a crash;
// every run has text, every link is one a chat body may carry, the quote blocks hold the body's lines, and
// the layout's work stays within a fixed multiple of the body's size whatever its shape.
#include "FuzzSupport.h"

#include "TavrenANSI/richtext/ChatRichText.h"

#include <string_view>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::size_t work = 0;
    const RichText text = ChatRichText::attributed(body, &work);
    // The largest cost per byte is a link text looked for from every "[" over its longest length.
    FUZZ_CHECK(work <= 1200 * size + 64);
    for (const RichRun& run : text.runs) {
        FUZZ_CHECK(!run.text.empty());
        if (!run.link.empty())
            FUZZ_CHECK(ChatRichText::isAllowedLink(run.link));
    }
    for (const std::string& link : ChatRichText::links(body))
        FUZZ_CHECK(ChatRichText::isAllowedLink(link));
    if (const auto blocks = ChatRichText::blocks(body)) {
        FUZZ_CHECK(!blocks->empty());
        std::size_t length = 0;
        for (const ChatRichText::Block& block : *blocks)
            length += block.text.size();
        FUZZ_CHECK(length <= body.size());
    }
    return 0;
}
