#pragma once

#include "mail/ClientEmailAttachment.h"

#include <QString>

namespace tavren {

// What a received attachment's chip shows and saves.

// The symbol by MIME type; the tests are case-sensitive ("IMAGE/PNG" is a "doc").
QString attachmentSymbol(const QString& mimeType);
// Pictures are shown in the page below the message, every other attachment gets a chip.
bool hasAttachmentChip(const ClientEmailAttachment& attachment);
// "Download " + name, or the bare name when there is nothing to download.
QString attachmentChipHelp(const ClientEmailAttachment& attachment);
// The name offered in the save chooser: the last path component, without control characters; "download"
// when nothing usable is left.
QString attachmentSaveName(const QString& filename);
// "Couldn't download " + name + "."
QString attachmentDownloadFailedText(const QString& filename);

} // namespace tavren
