#pragma once

#include "MimeParsing/MboxInlineImage.h"
#include "MimeParsing/MimeAttachment.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavren {

// What the mail reader shows of one raw message.
struct MimeParsedMessage {
    std::optional<std::string> plain;
    // Inline pictures appear as img elements whose source is "cid:" and the picture's identifier.
    std::optional<std::string> html;
    std::vector<MboxInlineImage> inlineImages; // in the order met
    std::vector<MimeAttachment> attachments; // in the order met
    // Top-level fields: names lowercased, values unfolded and decoded; of a repeated name, the last value.
    std::map<std::string, std::string> headers;

    bool operator==(const MimeParsedMessage&) const = default;
};

} // namespace tavren
