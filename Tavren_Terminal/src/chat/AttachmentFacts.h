#pragma once

#include "chat/ChatModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

// What an attachment card decides without drawing anything: its kind, icon, size line, drag type, cache
// key, the face it shows and the items of its menu.

// The pictures that get an inline thumbnail, by lower-case extension.
const QStringList& attachmentImageExtensions();
// The text after the last "." of the last path component, lower case; empty without one.
QString attachmentExtension(const QString& fileName);
bool isAttachmentPicture(const QString& fileName);
// The symbol of the file face for a lower-case extension ("doc" for anything unknown).
QString attachmentIconName(const QString& extension);
// "0 bytes" … "1023 bytes", "1 KB" … "1023 KB" (truncated), then "%.1f MB" with a ".".
QString attachmentSizeLabel(qint64 bytes);
// The MIME type a dragged thumbnail is offered under: image/png, image/jpeg, image/gif, else
// application/octet-stream.
QString dragContentType(const QString& extension);
// dbMessageId (empty when absent) "|" body "|" size ("0" when absent).
QString thumbnailCacheKey(const ClientChatMessage& message);
// The name of a file written from the board's name for it: its last path component without NUL and control
// characters; "", "." and ".." become "download".
QString safeAttachmentFileName(const QString& boardName);

// The three per-message fields of a card's thumbnail; they live with the list that shows the cards, so that
// a card made again for the same message starts where the last one was.
struct AttachmentThumbnailState {
    std::optional<QByteArray> thumbnailData;
    bool isLoadingThumbnail = false;
    bool thumbnailFailed = false;
    friend bool operator==(const AttachmentThumbnailState&, const AttachmentThumbnailState&) = default;
};

enum class AttachmentFace { picture, loading, file };
AttachmentFace attachmentFace(const ClientChatMessage& message, const AttachmentThumbnailState& state);
// A card should fetch when it comes on screen: a picture with a URL and no bytes yet (a failed one too).
bool shouldLoadThumbnail(const ClientChatMessage& message, const AttachmentThumbnailState& state);

// What a single click does.
enum class AttachmentClick { preview, download, nothing };
AttachmentClick attachmentClick(const ClientChatMessage& message, const AttachmentThumbnailState& state);

// The context menu, in order.  A separator is an item with an empty title.
enum class AttachmentMenuAction { download, preview, copyFilename, deleteMessage, report, block, separator };
struct AttachmentMenuItem {
    AttachmentMenuAction action;
    QString title;
    bool isDestructive = false;
    friend bool operator==(const AttachmentMenuItem&, const AttachmentMenuItem&) = default;
};
struct AttachmentMenuOffers {
    bool canDelete = false;
    bool canReport = false;
    bool canBlock = false;
};
QList<AttachmentMenuItem> attachmentMenuItems(const ClientChatMessage& message,
    const AttachmentThumbnailState& state, const AttachmentMenuOffers& offers);

} // namespace tavren
