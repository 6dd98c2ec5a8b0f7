// The structure walk of the MIME parser: the message's top level, multipart bodies, picture and file parts
// and the rules that combine the parts of one body.

#include "MimeParsing/MimeParser.h"

#include "MimeParsing/CharsetConverter.h"

#include "FileNameParameter.h"
#include "TextScan.h"

#include <utility>

namespace tavren {

using namespace mailtext;

namespace {

std::vector<std::uint8_t> toBytes(const std::string& data)
{
    // The conversion to unsigned keeps the bit pattern, so a byte that reads as -1 in a signed
    // char becomes 255.
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// The content of a picture or file part: base64 whatever its declared transfer encoding; nothing when it
// does not decode or is empty.
std::optional<std::vector<std::uint8_t>> base64Content(std::string_view body)
{
    auto data = decodeBase64SkippingLineBreaks(body);
    if (!data || data->empty())
        return std::nullopt;
    return toBytes(*data);
}

// The header block and the body of one piece of a multipart body, or nothing without a blank line.
std::optional<std::pair<std::string_view, std::string_view>> splitPart(std::string_view piece)
{
    // The separator's length goes with the form found, so that the body starts right behind it.
    // `parseMultipart` trims the piece first, so a part that has headers but no content has no
    // blank line left and is skipped. Both views point into the message text.
    std::size_t blank = piece.find("\n\n");
    std::size_t separatorLength = 2;
    if (blank == std::string_view::npos) {
        blank = piece.find("\r\n\r\n");
        separatorLength = 4;
    }
    if (blank == std::string_view::npos)
        return std::nullopt;
    return std::make_pair(piece.substr(0, blank), piece.substr(blank + separatorLength));
}

std::optional<MimeAttachment> filePart(std::string_view headerBlock, std::string_view body)
{
    auto data = base64Content(body);
    if (!data)
        return std::nullopt;
    MimeAttachment attachment;
    attachment.mimeType
        = MimeParser::partHeader("content-type", headerBlock).value_or("application/octet-stream");
    attachment.filename = MimeParser::filename(headerBlock).value_or("attachment");
    attachment.data = std::move(*data);
    attachment.contentId = MimeParser::contentID(headerBlock);
    return attachment;
}

// The images are moved out and `from` keeps its length, so its elements must not be read
// afterwards. The overload below does the same.
void append(std::vector<MboxInlineImage>& to, std::vector<MboxInlineImage>& from)
{
    for (auto& image : from)
        to.push_back(std::move(image));
}

void append(std::vector<MimeAttachment>& to, std::vector<MimeAttachment>& from)
{
    for (auto& attachment : from)
        to.push_back(std::move(attachment));
}

std::optional<std::string> joined(const std::vector<std::string>& pieces, std::string_view separator)
{
    // No pieces means no body at all, while one empty piece gives an empty body; callers can tell
    // the two apart.
    if (pieces.empty())
        return std::nullopt;
    std::size_t size = 0;
    for (const auto& piece : pieces)
        size += piece.size() + separator.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text.append(separator);
        text.append(pieces[i]);
    }
    return text;
}

} // namespace

MimeParsedMessage MimeParser::parse(std::span<const std::uint8_t> raw)
{
    // The length is passed along, so zero bytes do not cut the message short.
    return parse(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

MimeParsedMessage MimeParser::parse(std::string_view raw)
{
    // From here on the text is UTF-8 with plain line feeds. Latin-1 is the fall-back because it
    // has a character for every byte. The views below point into `text`, which therefore has to
    // outlive them.
    std::string text = CharsetConverter::isValidUTF8(raw)
        ? replacingCRLF(raw)
        : replacingCRLF(CharsetConverter::decodeLatin1(raw));
    std::string_view all(text);
    // Without a blank line the whole message is taken as headers and the body is empty.
    std::size_t blank = all.find("\n\n");
    std::string_view headerText = blank == std::string_view::npos ? all : all.substr(0, blank);
    std::string_view body = blank == std::string_view::npos ? std::string_view() : all.substr(blank + 2);

    MimeParsedMessage message;
    message.headers = parseHeaders(headerText);
    // Names must be given in lower case, as `parseHeaders` stores them. The pointer leads into the
    // map, which must not change while it is in use.
    auto field = [&](const char* name) -> const std::string* {
        auto found = message.headers.find(name);
        return found == message.headers.end() ? nullptr : &found->second;
    };
    std::string contentType = field("content-type") ? *field("content-type") : "text/plain";
    std::string transferEncoding
        = field("content-transfer-encoding") ? lowercased(*field("content-transfer-encoding")) : "7bit";
    std::string lowerType = lowercased(contentType);
    if (contains(lowerType, "multipart/")) {
        // The boundary is taken from the original value, not from `lowerType`, because upper and
        // lower case count when it is matched. Without one the parts cannot be separated, and the
        // message is returned with its headers only.
        auto found = boundary(contentType);
        if (!found)
            return message;
        // One counter serves all nesting levels, so two pictures without an id cannot get the same
        // generated one.
        int inlineCounter = 0;
        Bodies bodies = parseMultipart(body, contentType, *found, inlineCounter);
        message.plain = std::move(bodies.plain);
        message.html = std::move(bodies.html);
        message.inlineImages = std::move(bodies.inlineImages);
        message.attachments = std::move(bodies.attachments);
        return message;
    }
    // A single part reads its body as UTF-8: its charset parameter is not consulted.
    std::string decoded = decodeBody(body, transferEncoding, std::nullopt);
    if (contains(lowerType, "text/html"))
        message.html = std::move(decoded);
    else
        message.plain = std::move(decoded);
    return message;
}

// Turns each piece into one `PartResult` and combines them at the end. A nested multipart calls
// this method again and comes back as a single part, so each level applies its own combining rule.
MimeParser::Bodies MimeParser::parseMultipart(std::string_view body, std::string_view contentType,
    std::string_view boundary, int& inlineCounter, int depth)
{
    const bool isAlternative = contains(lowercased(contentType), "multipart/alternative");
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<PartResult> parts;
    for (std::string_view rawPiece : splitKeepingEmpty(body, delimiter)) {
        // Trimming makes the pieces around the delimiters easy to recognise: "--x\nA\n--x--"
        // splits into an empty piece, "A" and the "--" of the closing delimiter, and only "A" is
        // processed.
        std::string_view piece = trimWhitespaceAndNewlines(rawPiece);
        if (piece.empty() || piece == "--")
            continue;
        auto split = splitPart(piece);
        if (!split)
            continue;
        auto [headerBlock, partBody] = *split;
        const std::string lowerHeader = lowercased(headerBlock);

        // Multiparts are tested first, since they have to be split before any content test makes
        // sense. Beyond `maxNestingDepth` the part is dropped with all it holds, which bounds the
        // recursion.
        if (contains(lowerHeader, "multipart/")) {
            auto nestedBoundary = MimeParser::boundary(headerBlock);
            if (!nestedBoundary || depth >= maxNestingDepth)
                continue;
            // `headerValue` keeps the subtype, from which the nested call sees whether it is an
            // alternative.
            std::string nestedType = headerValue("content-type", headerBlock).value_or("multipart/mixed");
            Bodies nested = parseMultipart(partBody, nestedType, *nestedBoundary, inlineCounter, depth + 1);
            PartResult result;
            result.plain = std::move(nested.plain);
            result.html = std::move(nested.html);
            result.inlineImages = std::move(nested.inlineImages);
            result.attachments = std::move(nested.attachments);
            parts.push_back(std::move(result));
            continue;
        }

        const char* transfer = contains(lowerHeader, "quoted-printable") ? "quoted-printable"
            : contains(lowerHeader, "base64")                            ? "base64"
                                                                         : "7bit";
        auto partCharset = charset(headerBlock);
        // This is a view into `partCharset`, which must stay in scope until the body has been
        // decoded.
        std::optional<std::string_view> charsetName;
        if (partCharset)
            charsetName = *partCharset;
        // A text part that names a file is no body: it passes the two text branches and ends as an
        // attachment. A picture that names a file still goes to `imagePart`, because that branch
        // comes before the one for files.
        const bool namesAFile = mailtext::namesAFile(lowerHeader);
        PartResult result;
        if (contains(lowerHeader, "text/plain") && !namesAFile) {
            result.plain = decodeBody(partBody, transfer, charsetName);
        } else if (contains(lowerHeader, "text/html") && !namesAFile) {
            result.html = decodeBody(partBody, transfer, charsetName);
        } else if (contains(lowerHeader, "image/")) {
            auto image = imagePart(headerBlock, partBody, inlineCounter);
            if (!image)
                continue;
            if (auto* attachment = std::get_if<MimeAttachment>(&*image)) {
                result.attachments.push_back(std::move(*attachment));
            } else {
                auto& picture = std::get<MboxInlineImage>(*image);
                // The placeholder is built before the picture is moved away, since the move takes
                // the id with it. It gives the picture a place in the HTML, in the order of the
                // parts.
                result.html = imagePlaceholder(picture.cid);
                // The mark tells `combineParts` that this HTML is not a body of its own.
                result.htmlIsImagePlaceholder = true;
                result.inlineImages.push_back(std::move(picture));
            }
        } else if (contains(lowerHeader, "content-disposition: attachment") || namesAFile) {
            auto attachment = filePart(headerBlock, partBody);
            if (!attachment)
                continue;
            result.attachments.push_back(std::move(*attachment));
        } else {
            // A part that is neither text nor picture and names no file leaves no trace in the
            // result.
            continue;
        }
        parts.push_back(std::move(result));
    }
    return isAlternative ? combineAlternative(parts) : combineParts(parts);
}

// "attachment" as disposition always gives an attachment, even with a content id. Otherwise
// "inline" or a content id makes it an inline picture, and with neither it is an attachment again.
std::optional<MimeParser::ImagePartResult> MimeParser::imagePart(
    std::string_view headerBlock, std::string_view body, int& inlineCounter)
{
    auto mimeType = partHeader("content-type", headerBlock);
    if (!mimeType)
        return std::nullopt;
    auto data = base64Content(body);
    if (!data)
        return std::nullopt;
    auto cid = contentID(headerBlock);
    const std::string lowerHeader = lowercased(headerBlock);
    const bool isInline = contains(lowerHeader, "content-disposition: inline")
        || contains(lowerHeader, "content-disposition:inline");
    const bool isAttachment = contains(lowerHeader, "content-disposition: attachment")
        || contains(lowerHeader, "content-disposition:attachment");
    if (!isAttachment && (isInline || cid)) {
        MboxInlineImage image;
        // The counter advances only when an id has to be made up: the first is "tavren-inline-0".
        // It is passed by reference so that the next picture sees the new value.
        image.cid = cid ? *cid : "tavren-inline-" + std::to_string(inlineCounter++);
        image.mimeType = std::move(*mimeType);
        image.data = std::move(*data);
        return image;
    }
    MimeAttachment attachment;
    auto name = filename(headerBlock);
    // This has to come before the move of `mimeType` below. "image/png" gives "image.png"; without
    // a slash, `rfind` plus one wraps to 0 and the whole type becomes the extension.
    attachment.filename = name ? *name : "image." + mimeType->substr(mimeType->rfind('/') + 1);
    attachment.mimeType = std::move(*mimeType);
    attachment.data = std::move(*data);
    attachment.contentId = std::move(cid);
    return attachment;
}

// The parts are versions of the same content, so the first HTML and the first plain text win and
// later ones are left out: plain, HTML, HTML gives the first two. Attachments are collected from
// every part, even from one whose text is not used.
MimeParser::Bodies MimeParser::combineAlternative(std::vector<PartResult>& parts)
{
    Bodies bodies;
    for (PartResult& part : parts) {
        if (part.html && !bodies.html) {
            bodies.html = std::move(part.html);
            append(bodies.inlineImages, part.inlineImages);
            append(bodies.attachments, part.attachments);
        } else if (part.plain && !bodies.plain) {
            bodies.plain = std::move(part.plain);
            append(bodies.attachments, part.attachments);
        } else {
            append(bodies.attachments, part.attachments);
            append(bodies.inlineImages, part.inlineImages);
        }
    }
    return bodies;
}

MimeParser::Bodies MimeParser::combineParts(std::vector<PartResult>& parts)
{
    // This needs a pass of its own, because a plain part must know about HTML that comes after it.
    bool hasRealHTML = false;
    for (const PartResult& part : parts)
        if (part.html && !part.htmlIsImagePlaceholder)
            hasRealHTML = true;
    Bodies bodies;
    std::vector<std::string> texts;
    std::vector<std::string> fragments;
    for (PartResult& part : parts) {
        // The text is copied, not moved, as it may be wrapped as HTML below.
        if (part.plain)
            texts.push_back(*part.plain);
        if (part.html)
            fragments.push_back(std::move(*part.html));
        else if (!hasRealHTML && part.plain)
            fragments.push_back(wrapPlainAsHTML(*part.plain));
        append(bodies.inlineImages, part.inlineImages);
        append(bodies.attachments, part.attachments);
    }
    bodies.plain = joined(texts, "\n\n");
    bodies.html = joined(fragments, "\n");
    return bodies;
}

std::string MimeParser::wrapPlainAsHTML(std::string_view plain)
{
    std::string html;
    html.reserve(plain.size() + 64);
    // The style keeps line breaks and runs of spaces, so the text needs no break tags.
    html += "<div style=\"white-space: pre-wrap;\">";
    for (char c : plain) {
        // Escaping these three keeps the text from being read as markup. Quotes can stay, as the
        // text stands between tags and not in an attribute.
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        default:
            html.push_back(c);
        }
    }
    html += "</div>";
    return html;
}

std::string MimeParser::imagePlaceholder(std::string_view cid)
{
    // The id is escaped because it stands in a quoted attribute. The picture itself keeps the
    // unescaped id, which is what the attribute reads as once its entities are decoded.
    return "<img src=\"cid:" + mailtext::htmlAttributeEscaped(cid) + "\" alt=\"\" />";
}

} // namespace tavren
