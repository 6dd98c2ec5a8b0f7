#pragma once

#include "chat/AttachmentFacts.h"
#include "chat/ChatModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QMimeData;

namespace tavren {

class AttachmentThumbnails;
class BusyIndicator;
class FileTransferManager;
class HoverButton;

// What the chat window lets a card do; an empty action is one the window doesn't offer for the message.
struct AttachmentCardActions {
    std::function<void(const QByteArray& bytes, const QString& fileName)> onPreview;
    std::function<void()> onDelete;
    std::function<void()> onReport;
    std::function<void()> onBlock;
};

// The one file an attachment message carries: a picture as its thumbnail (a loading face until the bytes
// are fetched and decoded), anything else, and a picture whose thumbnail failed, as a file card with its
// icon, name, size and a download button.  A click previews a loaded picture or starts the download; the
// context menu offers download, preview, copying the name and the window's actions; dragging the card
// gives another program the picture's bytes and a file of them, or the file's address.
//
// The thumbnail state is the list's (`AttachmentThumbnails`, by message id), so a card made again for a
// message shows what an earlier one fetched.
class AttachmentCardView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize pictureFrame { 360, 300 };
    static constexpr QSize loadingSize { 200, 150 };
    static constexpr qreal pictureRadius = 8;
    static constexpr int iconWidth = 20;
    static constexpr int rowSpacing = 8;

    AttachmentCardView(ClientChatMessage message, FileTransferManager* fileTransferManager,
        AttachmentThumbnails* thumbnails, double chatFontSize, AttachmentCardActions actions,
        QWidget* parent = nullptr);

    const ClientChatMessage& message() const { return message_; }
    AttachmentThumbnailState thumbnailState() const;
    AttachmentFace face() const;
    // The loaded picture was decoded (false while it decodes, and for bytes that aren't a picture).
    bool hasDecodedPicture() const { return decoded_.has_value(); }
    bool isDecoding() const { return isDecoding_; }
    QSize decodedPixelSize() const { return decoded_ ? decoded_->size() : QSize(); }

    // What a click does, as the mouse would.
    void click();
    // The context menu, made afresh; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    // What a drag offers, made afresh; a picture's bytes are also written to a file of their own.
    QMimeData* makeDragData() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stateChanged(const QUuid& messageId);
    void refresh();
    void startDecode();
    void download();
    void copyFilename();
    void startDrag();
    QSize pictureSize() const;
    QFont nameFont() const;
    QFont sizeFont() const;
    int fileFaceHeight() const;
    void paintPicture(QPainter& painter);
    void paintLoading(QPainter& painter);
    void paintFile(QPainter& painter);

    ClientChatMessage message_;
    QPointer<FileTransferManager> fileTransferManager_;
    QPointer<AttachmentThumbnails> thumbnails_;
    double chatFontSize_;
    AttachmentCardActions actions_;
    QString extension_;
    std::optional<QImage> decoded_;
    QSize decodedFor_;
    bool isDecoding_ = false;
    bool decodeFailed_ = false;
    HoverButton* downloadButton_;
    BusyIndicator* busy_;
    std::optional<QPoint> pressedAt_;
};

} // namespace tavren
