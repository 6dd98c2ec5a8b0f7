// One message of an mbox archive: whether it is wanted, and the fields the import sends to the board.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"

#include "TextScan.h"

#include <map>

namespace tavren {

using namespace mailtext;

// Labels that folder() passes over while it looks for one of the user's own. They are compared
// exactly, including case. The set is built at the first call and lives until the program ends, so
// the reference stays valid.
const std::set<std::string>& MboxParser::systemLabels()
{
    static const std::set<std::string> labels
        = { "Inbox", "Sent", "Drafts", "Spam", "Trash", "Starred", "Important", "Archived", "Opened",
              "Unread", "Muted", "Chat", "Category Personal", "Category Social", "Category Promotions",
              "Category Updates", "Category Forums", "Category Purchases", "Category Travel" };
    return labels;
}

// Labels beginning with one of these are passed over too; "Category " also covers categories that
// the set above does not list.
const std::vector<std::string>& MboxParser::ignoredLabelPrefixes()
{
    static const std::vector<std::string> prefixes = { "IMAP_", "Forward to", "Category " };
    return prefixes;
}

// Keeps the order and any duplicates, since folder() takes the first label that fits. "Inbox,
// Work," gives "Inbox" and "Work".
std::vector<std::string> MboxParser::gmailLabels(std::string_view value)
{
    std::vector<std::string> labels;
    for (std::string_view piece : splitKeepingEmpty(value, ",")) {
        std::string_view label = trimBlanks(piece);
        // An empty label (a trailing comma) would name a folder without a name.
        if (!label.empty())
            labels.emplace_back(label);
    }
    return labels;
}

// The pre-scan and parseMessage both call this, so a change here alters the counted folders and
// the filed ones together. The first label that is neither a system label nor ignored wins:
// "Inbox, Work" gives "Work", while "Unread" alone gives "Imported".
std::string MboxParser::folder(const std::optional<std::vector<std::string>>& gmailLabels)
{
    if (!gmailLabels || gmailLabels->empty())
        return "Imported";
    const auto& system = systemLabels();
    for (const std::string& label : *gmailLabels) {
        if (label.empty() || system.count(label))
            continue;
        bool ignored = false;
        for (const std::string& prefix : ignoredLabelPrefixes())
            if (label.starts_with(prefix))
                ignored = true;
        if (!ignored)
            return label;
    }
    // The outer loop runs over the preferences, so their order decides and not that of the labels:
    // "Inbox, Sent" gives "Sent".
    for (const char* preferred : { "Drafts", "Sent", "Spam", "Trash", "Inbox", "Starred", "Chat" })
        for (const std::string& label : *gmailLabels)
            if (label == preferred)
                return label;
    return "Imported";
}

std::pair<std::string, std::string> MboxParser::parseAddress(std::string_view value)
{
    std::string_view trimmed = trimBlanks(value);
    // The last brackets enclose the address, so an earlier "<" stays part of the name.
    std::size_t open = trimmed.rfind('<');
    std::size_t close = trimmed.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
        std::string address(trimmed.substr(open + 1, close - open - 1));
        std::string_view name = trimBlanks(trimmed.substr(0, open));
        // Quotes go before the encoded words are decoded, so that a quote which is part of the
        // decoded name survives.
        while (!name.empty() && name.front() == '"')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == '"')
            name.remove_suffix(1);
        return { decodeEncodedWords(name), std::move(address) };
    }
    // Without a bracket pair the whole value is the address; parseMessage later uses it as the
    // name too.
    return { std::string(), std::string(trimmed) };
}

// Walks the parts in order, nested ones included, and keeps the first plain and the first HTML
// text it meets. Either stays empty when no part supplies it.
std::pair<std::optional<std::string>, std::optional<std::string>> MboxParser::extractBodies(
    std::string_view body, std::string_view boundary, int depth)
{
    std::optional<std::string> plain, html;
    const std::string delimiter = "--" + std::string(boundary);
    for (std::string_view rawPiece : splitKeepingEmpty(body, delimiter)) {
        std::string_view piece = trimWhitespaceAndNewlines(rawPiece);
        // The closing delimiter "--boundary--" leaves a piece that begins with "--"; alone, it
        // marks the end and is no part.
        if (piece.empty() || piece == "--")
            continue;
        std::size_t blank = piece.find("\n\n");
        std::size_t separatorLength = 2;
        if (blank == std::string_view::npos) {
            blank = piece.find("\r\n\r\n");
            separatorLength = 4;
        }
        if (blank == std::string_view::npos)
            continue;
        std::string_view headerBlock = piece.substr(0, blank);
        std::string_view partBody = piece.substr(blank + separatorLength);
        const std::string lowerHeader = lowercased(headerBlock);
        if (contains(lowerHeader, "multipart/")) {
            // The boundary is read from the header block as written, because boundaries are
            // case-sensitive and the lowercased copy might not match the body.
            auto nestedBoundary = MboxParser::boundary(headerBlock);
            // The depth limit bounds the recursion: a multipart at that depth is skipped whole,
            // and its siblings are still read.
            if (!nestedBoundary || depth >= maxNestingDepth)
                continue;
            auto [nestedPlain, nestedHTML] = extractBodies(partBody, *nestedBoundary, depth + 1);
            if (!plain)
                plain = std::move(nestedPlain);
            if (!html)
                html = std::move(nestedHTML);
            continue;
        }
        // The words are looked for in the whole header block of the part, and "quoted-printable"
        // wins if both occur.
        const char* transfer = contains(lowerHeader, "quoted-printable") ? "quoted-printable"
            : contains(lowerHeader, "base64")                            ? "base64"
                                                                         : "7bit";
        auto partCharset = charset(headerBlock);
        std::optional<std::string_view> charsetName;
        if (partCharset)
            charsetName = *partCharset;
        if (contains(lowerHeader, "text/plain") && !plain)
            plain = decodeTransfer(partBody, transfer, charsetName);
        else if (contains(lowerHeader, "text/html") && !html)
            html = decodeTransfer(partBody, transfer, charsetName);
    }
    return { std::move(plain), std::move(html) };
}

// Gives nothing for a message in an unwanted folder, one already seen, or one without sender,
// subject and text. The folder and identifier tests come first, so that unwanted messages cost no
// body decoding. `rawData` holds the whole message, headers included, and moves into the result.
std::optional<MboxParser::RawMessage> MboxParser::parseMessage(const std::vector<Header>& headers,
    std::vector<std::uint8_t> rawData, const std::set<std::string>& folders,
    const std::set<std::string>& seenIds, const Now& now)
{
    // Names are lowercased for lookup, and a repeated field keeps its last value, as in the
    // pre-scan. The values are views into `headers`.
    std::map<std::string, std::string_view> table;
    for (const auto& [name, value] : headers)
        table[lowercased(name)] = value;
    auto field = [&](const char* name) -> std::optional<std::string_view> {
        auto found = table.find(name);
        if (found == table.end())
            return std::nullopt;
        return found->second;
    };

    std::optional<std::vector<std::string>> labels;
    if (auto value = field("x-gmail-labels"))
        labels = gmailLabels(*value);
    RawMessage message;
    message.folder = folder(labels);
    if (!folders.count(message.folder))
        return std::nullopt;
    // The identifier must match as the header gives it, angle brackets included. Nothing is added
    // to `seenIds` here, and a message without an identifier passes.
    if (auto id = field("message-id"); id && seenIds.count(std::string(*id)))
        return std::nullopt;

    std::tie(message.fromName, message.fromAddress) = parseAddress(field("from").value_or(""));
    std::tie(message.toName, message.toAddress) = parseAddress(field("to").value_or(""));
    message.subject = decodeEncodedWords(field("subject").value_or("(no subject)"));
    message.date = parseDate(field("date").value_or(""), now);
    // Kept in its original case for the boundary; the lowercased copy serves only the type tests.
    std::string contentType(field("content-type").value_or("text/plain"));
    const std::string lowerType = lowercased(contentType);
    message.hasAttachments = contains(lowerType, "multipart/mixed");

    std::string_view rawText(reinterpret_cast<const char*>(rawData.data()), rawData.size());
    // One invalid byte makes the whole message read as ISO 8859-1, which accepts every byte.
    // Replacing CRLF first lets the search for the blank line below work for both kinds of line
    // ending.
    std::string text = CharsetConverter::isValidUTF8(rawText)
        ? replacingCRLF(rawText)
        : replacingCRLF(CharsetConverter::decodeLatin1(rawText));
    // Without a blank line the message is all header and the body is empty.
    std::size_t blank = text.find("\n\n");
    std::string_view body
        = blank == std::string::npos ? std::string_view() : std::string_view(text).substr(blank + 2);
    const std::string transfer
        = field("content-transfer-encoding") ? lowercased(*field("content-transfer-encoding")) : "7bit";
    std::string bodyText;
    if (contains(lowerType, "multipart/")) {
        if (auto found = boundary(contentType)) {
            auto [plain, html] = extractBodies(body, *found);
            bodyText = plain.value_or("");
            // The HTML stands in only when the plain text is missing or empty.
            if (bodyText.empty() && html)
                bodyText = htmlToText(*html);
        } else {
            // With no boundary to split at, the body is taken as it stands, without transfer
            // decoding.
            bodyText = body;
        }
    } else {
        // A single part reads its body as UTF-8: the charset of its Content-Type is not consulted.
        bodyText = decodeTransfer(body, transfer, std::nullopt);
        // This must follow the transfer decoding, which may have hidden the tags.
        if (contains(lowerType, "text/html"))
            bodyText = htmlToText(bodyText);
    }

    // A subject that literally reads "(no subject)" counts as missing here.
    if (message.fromAddress.empty() && message.subject == "(no subject)" && bodyText.empty())
        return std::nullopt;
    if (message.fromName.empty())
        message.fromName = message.fromAddress;
    if (message.toName.empty())
        message.toName = message.toAddress;
    if (auto id = field("message-id"))
        message.messageId = std::string(*id);
    if (auto reply = field("in-reply-to"))
        message.inReplyTo = std::string(*reply);
    message.body = trimWhitespaceAndNewlines(bodyText);
    // `rawText` views these bytes, so the move must come after its last use; `body` and `bodyText`
    // do not depend on them.
    message.rawData = std::move(rawData);
    return message;
}

} // namespace tavren
