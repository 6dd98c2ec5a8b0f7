/*
 * Reads one attachment object from the board's JSON, keeping the struct's defaults for whatever is
 * missing besides the file name.
 */
#include "mail/ClientEmailAttachment.h"

#include "boardsession/BoardJson.h"
#include "mail/MailShownText.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::optional<ClientEmailAttachment> ClientEmailAttachment::fromJson(const QJsonObject& json)
{
    std::optional<QString> filename = json::text(json, "filename"_L1);
    if (!filename)
        return std::nullopt;
    ClientEmailAttachment attachment;
    attachment.filename = mailShownText(*filename);
    if (std::optional<QString> mimeType = json::text(json, "mimeType"_L1))
        attachment.mimeType = std::move(*mimeType);
    if (std::optional<QString> text = json::text(json, "url"_L1); text && !text->isEmpty()) {
        // StrictMode refuses malformed text, such as a stray percent sign, instead of repairing
        // it; url then stays empty and attachmentChipHelp() shows the bare name.
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid())
            attachment.url = url;
    }
    attachment.contentId = json::text(json, "contentId"_L1);
    return attachment;
}

} // namespace tavren
