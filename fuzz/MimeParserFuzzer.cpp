// A message as the mail reader gets it from a board: parsed whole, and its body decoded with each transfer
// encoding and split at a boundary as both mail readers do.  Never a crash; what comes out keeps the
// result's promises and is UTF-8.
#include "FuzzSupport.h"

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include "TavrenANSI/UTF8.h"

#include <string_view>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const MimeParsedMessage parsed = MimeParser::parse(std::span<const std::uint8_t>(data, size));
    if (parsed.plain)
        FUZZ_CHECK(utf8::isValid(*parsed.plain));
    if (parsed.html)
        FUZZ_CHECK(utf8::isValid(*parsed.html));
    for (const MboxInlineImage& image : parsed.inlineImages) {
        FUZZ_CHECK(!image.data.empty());
        FUZZ_CHECK(!image.cid.empty());
    }
    for (const MimeAttachment& attachment : parsed.attachments)
        FUZZ_CHECK(!attachment.data.empty());

    // The body readers alone, on the input taken as a body: the first line names the boundary.  They read
    // text, as both readers make it of the raw bytes before they look at a part.
    const std::string text = CharsetConverter::decodeUTF8Replacing(raw);
    const std::string_view textView = text;
    const std::size_t lineEnd = textView.find('\n');
    const std::string_view boundary = textView.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd);
    const std::string_view body = lineEnd == std::string_view::npos ? textView : textView.substr(lineEnd + 1);
    for (const char* transfer : { "quoted-printable", "base64", "8bit" }) {
        FUZZ_CHECK(utf8::isValid(MimeParser::decodeBody(body, transfer, "iso-8859-2")));
        FUZZ_CHECK(utf8::isValid(MboxParser::decodeTransfer(body, transfer, "windows-1252")));
    }
    if (!boundary.empty()) {
        const auto [plain, html] = MboxParser::extractBodies(body, boundary);
        if (plain)
            FUZZ_CHECK(utf8::isValid(*plain));
        if (html)
            FUZZ_CHECK(utf8::isValid(*html));
    }
    (void)MimeParser::boundary(boundary);
    (void)MboxParser::readDate(boundary);
    FUZZ_CHECK(utf8::isValid(MboxParser::decodeEncodedWords(boundary)));
    FUZZ_CHECK(utf8::isValid(MboxParser::htmlToText(body)));
    return 0;
}
