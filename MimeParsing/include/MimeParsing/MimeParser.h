#pragma once

#include "MimeParsing/MimeParsedMessage.h"
#include "MimeParsing/TextEncoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavren {

// The MIME parser of the mail reader: the raw source of one internet message in, its plain and HTML
// bodies, inline pictures, attachments and header fields out.  Forgiving rather than strict: it finds the
// structure by looking for a few markers in each part's header block, and it never fails.  Stateless;
// every call stands alone and any thread may call it.
//
// Texts are UTF-8.  The readers below `parse` are the parser's building blocks, public for its tests; they
// expect texts with bare line feeds, as `parse` makes them.
class MimeParser {
public:
    MimeParser() = delete;

    // Nested multiparts deeper than this contribute nothing, so that no message can exhaust the stack.
    static constexpr int maxNestingDepth = 64;

    static MimeParsedMessage parse(std::span<const std::uint8_t> raw);
    static MimeParsedMessage parse(std::string_view raw);

    // Header and body decoding.
    static std::map<std::string, std::string> parseHeaders(std::string_view headerText);
    static std::string decodeEncodedWords(std::string_view value);
    static std::string decodeEncodedWord(std::string_view encoded, char letter, std::string_view charsetName);
    static TextEncoding encoding(std::optional<std::string_view> charsetName);
    static std::string decodeBody(std::string_view body, std::string_view transferEncoding,
        std::optional<std::string_view> charsetName);
    static std::string decodeQuotedPrintable(std::string_view body, const TextEncoding& encoding);

    // Readers of one field or parameter of a header block (or of a Content-Type value).
    static std::optional<std::string> boundary(std::string_view text);
    static std::optional<std::string> charset(std::string_view headerBlock);
    static std::optional<std::string> headerValue(
        std::string_view lowercaseName, std::string_view headerBlock);
    static std::optional<std::string> partHeader(
        std::string_view lowercaseName, std::string_view headerBlock);
    // Without angle brackets; an empty identifier counts as none, since "cid:" alone would match every
    // reference of the HTML.
    static std::optional<std::string> contentID(std::string_view headerBlock);
    // RFC 2231 (charset, sections) and RFC 2047 names decoded; Content-Disposition before Content-Type.
    static std::optional<std::string> filename(std::string_view headerBlock);
    // A file name as someone copied it out of a header (an RFC 2231 extended value or RFC 2047 words),
    // decoded; any other name unchanged.  For matching names written either way.
    static std::string decodedFileName(std::string_view name);

    // The structure walk.
    struct Bodies {
        std::optional<std::string> plain;
        std::optional<std::string> html;
        std::vector<MboxInlineImage> inlineImages;
        std::vector<MimeAttachment> attachments;
        bool operator==(const Bodies&) const = default;
    };
    // What one part of a multipart body contributes.
    struct PartResult {
        std::optional<std::string> plain;
        std::optional<std::string> html;
        bool htmlIsImagePlaceholder = false; // `html` is only the img element made for this part's picture
        std::vector<MboxInlineImage> inlineImages;
        std::vector<MimeAttachment> attachments;
    };
    using ImagePartResult = std::variant<MboxInlineImage, MimeAttachment>;

    // `inlineCounter` numbers the identifiers the parser makes up, across the whole message.  `depth` is
    // the nesting level of this body, 1 for the message's own.
    static Bodies parseMultipart(std::string_view body, std::string_view contentType,
        std::string_view boundary, int& inlineCounter, int depth = 1);
    static std::optional<ImagePartResult> imagePart(
        std::string_view headerBlock, std::string_view body, int& inlineCounter);
    static Bodies combineAlternative(std::vector<PartResult>& parts);
    static Bodies combineParts(std::vector<PartResult>& parts);
    static std::string wrapPlainAsHTML(std::string_view plain);
    // The img element that stands for an inline picture in the HTML.
    static std::string imagePlaceholder(std::string_view cid);

    // For whoever places message values in HTML: the value escaped for a double-quoted attribute, and
    // whether a media type is a plain "type/subtype" token, fit for a data URL.
    static std::string htmlAttributeEscaped(std::string_view value);
    static bool isPlainMediaType(std::string_view mimeType);
};

} // namespace tavren
