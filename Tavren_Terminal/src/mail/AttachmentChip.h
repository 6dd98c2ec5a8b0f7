#pragma once

#include "mail/ClientEmailAttachment.h"

#include <QString>

#include <optional>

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
// How far a download is, from 0 to 1; none while the board has not said how long the file is.
std::optional<double> attachmentDownloadFraction(qint64 received, qint64 total);
// Whether "Open" may hand the file to the desktop: never a program, a script or a launcher, whose default
// "application" would run it.
bool attachmentMayOpen(const QString& filename);
// "Couldn't download " + name + "."
QString attachmentDownloadFailedText(const QString& filename);

} // namespace tavren
