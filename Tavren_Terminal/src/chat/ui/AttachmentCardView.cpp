/*
 * Draws one attachment message as a picture, a loading box or a file card, and turns mouse input
 * into previews, downloads, menus and drags. The face is worked out afresh from the message, the
 * shared thumbnail state and the decode result whenever it is needed, so sizing and painting
 * agree. Showing the card may start a fetch; the list's stateChanged signal then leads to refresh,
 * which starts the decode, and the decode's callback refreshes again. Child widgets are placed by
 * hand, using the same measurements as the painting.
 */
#include "chat/ui/AttachmentCardView.h"

#include "chat/AttachmentThumbnails.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/ChatCardFrame.h"
#include "chat/ui/HoverButton.h"
#include "chat/ui/ThumbnailDecoder.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "transfers/FileTransferManager.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A file of the picture's bytes for a program that takes files rather than data, named from the board's
// name for it in a folder of its own.
QString writeDragCopy(const QByteArray& bytes, const QString& boardName)
{
    const QString folder = ChatAttachment::freshTemporarySubdirectory();
    if (folder.isEmpty())
        return {};
    QFile file(QDir(folder).filePath(safeAttachmentFileName(boardName)));
    // NewOnly refuses to open over an existing file, and a short write counts as failure, so a
    // drag isn't offered a truncated picture.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
        file.remove();
        return {};
    }
    return file.fileName();
}

} // namespace

// The extension is read from message_, not from the parameter, which has been moved from by then;
// this needs message_ to stay declared before extension_. Both child widgets must exist before
// refresh, which shows, hides and places them.
AttachmentCardView::AttachmentCardView(ClientChatMessage message, FileTransferManager* fileTransferManager,
    AttachmentThumbnails* thumbnails, double chatFontSize, AttachmentCardActions actions, QWidget* parent)
    : QWidget(parent)
    , message_(std::move(message))
    , fileTransferManager_(fileTransferManager)
    , thumbnails_(thumbnails)
    , chatFontSize_(chatFontSize)
    , actions_(std::move(actions))
    , extension_(attachmentExtension(message_.body))
    , downloadButton_(new HoverButton(u"arrow.down.circle"_s, 16, QColor(), this))
    , busy_(new BusyIndicator(20, this))
{
    setCursor(Qt::PointingHandCursor);
    downloadButton_->setToolTip(u"Download file"_s);
    connect(downloadButton_, &QAbstractButton::clicked, this, [this] { download(); });
    if (thumbnails_)
        connect(thumbnails_, &AttachmentThumbnails::stateChanged, this, &AttachmentCardView::stateChanged);
    refresh();
}

AttachmentThumbnailState AttachmentCardView::thumbnailState() const
{
    // The list is held by a QPointer, so a card given none, or one that outlives it, falls back to
    // a default state.
    return thumbnails_ ? thumbnails_->state(message_.id) : AttachmentThumbnailState {};
}

AttachmentFace AttachmentCardView::face() const
{
    const AttachmentFace chosen = attachmentFace(message_, thumbnailState());
    // The loading face stays until the picture is decoded; bytes that don't decode show the stand-in.
    if (chosen == AttachmentFace::picture && !decoded_ && !decodeFailed_)
        return AttachmentFace::loading;
    return chosen;
}

void AttachmentCardView::stateChanged(const QUuid& messageId)
{
    // The signal reports changes for other messages of the list too.
    if (messageId == message_.id)
        refresh();
}

// Brings the card in line with the current state, and is called after construction, a state change
// and a finished decode. The size hint depends on the face, so the layout is told as well as the
// painter.
void AttachmentCardView::refresh()
{
    const AttachmentThumbnailState state = thumbnailState();
    // The flags allow one decode at a time and make its outcome final. Without the failure flag,
    // the refresh after a failed decode would start the same decode again, endlessly.
    if (state.thumbnailData && !decoded_ && !isDecoding_ && !decodeFailed_)
        startDecode();
    const AttachmentFace shown = face();
    downloadButton_->setVisible(shown == AttachmentFace::file && message_.attachmentURL.has_value());
    busy_->setVisible(shown == AttachmentFace::loading);
    updateGeometry();
    // A change of face need not change the widget's size, in which case Qt sends no resize event,
    // so the children are placed by a direct call. The handler must therefore never use its event,
    // which is null here.
    resizeEvent(nullptr);
    update();
}

void AttachmentCardView::startDecode()
{
    const std::optional<QByteArray> bytes = thumbnailState().thumbnailData;
    if (!bytes)
        return;
    isDecoding_ = true;
    // When no valid fitted size comes back for the bytes, the decoder gets the whole picture frame
    // as its target instead.
    const QSize frame = ThumbnailDecoder::fittedSize(ThumbnailDecoder::pictureSize(*bytes), pictureFrame);
    ThumbnailDecoder::decodeLater(*bytes, frame.isValid() ? frame : pictureFrame, devicePixelRatioF(), this,
        [this](std::optional<QImage> image) {
            isDecoding_ = false;
            decoded_ = std::move(image);
            // Exactly one of the two outcomes is set, which is what lets face leave the loading
            // face.
            decodeFailed_ = !decoded_;
            refresh();
        });
}

QSize AttachmentCardView::pictureSize() const
{
    if (decoded_) {
        // The decoded image is sized in device pixels, while layout works in logical ones: 720 by
        // 600 pixels at a ratio of 2 count as 360 by 300.
        const QSizeF logical = QSizeF(decoded_->size()) / decoded_->devicePixelRatio();
        return ThumbnailDecoder::fittedSize(logical.toSize(), pictureFrame);
    }
    // The stand-in symbol, fitted like a picture.
    return ThumbnailDecoder::fittedSize(QSize(1, 1), pictureFrame);
}

QFont AttachmentCardView::nameFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(chatFontSize_);
    return font;
}

QFont AttachmentCardView::sizeFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Two points below the name but never under 9: a chat size of 13 gives 11, and 10 gives 9.
    font.setPointSizeF(qMax(9.0, chatFontSize_ - 2));
    return font;
}

// Height of the file card: the taller of text and button, plus the padding above and below. With a
// name line of 17, a size line of 14 and a button of 24, the text takes 17 + 1 + 14 = 32 and
// decides the row. The gap of 1 must match the one in paintFile, or the text no longer sits
// centred.
int AttachmentCardView::fileFaceHeight() const
{
    qreal text = QFontMetricsF(nameFont()).height();
    if (message_.attachmentSize)
        text += 1 + QFontMetricsF(sizeFont()).height();
    const qreal row = qMax<qreal>(text, downloadButton_->sizeHint().height());
    return qCeil(row) + 2 * ChatCardFrame::padding;
}

QSize AttachmentCardView::sizeHint() const
{
    switch (face()) {
    case AttachmentFace::picture:
        return pictureSize();
    case AttachmentFace::loading:
        return loadingSize;
    case AttachmentFace::file:
        break;
    }
    return { ChatCardFrame::maxWidth, fileFaceHeight() };
}

// The file card may shrink to 160 wide because its name is elided to fit. The other two faces are
// painted at a fixed size and would be cut off, so their minimum is their full hint.
QSize AttachmentCardView::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return face() == AttachmentFace::file ? QSize(qMin(hint.width(), 160), hint.height()) : hint;
}

void AttachmentCardView::resizeEvent(QResizeEvent*)
{
    const QSize button = downloadButton_->sizeHint();
    // The same capped width as in paintFile, so the button stays inside the drawn frame when the
    // widget is wider than the card.
    const int frameWidth = qMin(width(), ChatCardFrame::maxWidth);
    downloadButton_->setGeometry(frameWidth - ChatCardFrame::padding - button.width(),
        (fileFaceHeight() - button.height()) / 2, button.width(), button.height());
    const QSize spinner = busy_->sizeHint();
    // The spinner is centred in the painted loading box at the top left, not in the widget, which
    // a layout may have made larger. The box's centre is (99, 74), so a spinner of 20 by 20 starts
    // at (89, 64).
    const QRect loading(QPoint(0, 0), loadingSize);
    busy_->setGeometry(QRect(loading.center() - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
}

void AttachmentCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (face()) {
    case AttachmentFace::picture:
        paintPicture(painter);
        break;
    case AttachmentFace::loading:
        paintLoading(painter);
        break;
    case AttachmentFace::file:
        paintFile(painter);
        break;
    }
}

void AttachmentCardView::paintPicture(QPainter& painter)
{
    const QRectF target(QPointF(0, 0), QSizeF(pictureSize()));
    QPainterPath clip;
    clip.addRoundedRect(target, pictureRadius, pictureRadius);
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (decoded_) {
        painter.drawImage(target, *decoded_);
        return;
    }
    // Reached only after a failed decode, since face reports loading while the picture is still
    // undecoded.
    const QPixmap standIn = symbolPixmap(u"photo"_s, qRound(target.height()),
        namedColor(NamedColor::secondary, palette()), devicePixelRatioF());
    painter.drawPixmap(target, standIn, standIn.rect());
}

// Paints only the background; the spinner is a child widget and draws itself on top.
void AttachmentCardView::paintLoading(QPainter& painter)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(loadingSize)), pictureRadius, pictureRadius);
    painter.fillPath(shape, namedColor(NamedColor::secondary, palette(), 0.12));
}

void AttachmentCardView::paintFile(QPainter& painter)
{
    const QRectF frame(QPointF(0, 0), QSizeF(qMin(width(), ChatCardFrame::maxWidth), fileFaceHeight()));
    ChatCardFrame::draw(painter, frame, palette());
    const QRectF inside = frame.adjusted(
        ChatCardFrame::padding, ChatCardFrame::padding, -ChatCardFrame::padding, -ChatCardFrame::padding);

    const QColor blue = namedColor(NamedColor::blue, palette());
    // The icon follows the widget's own font, not the chat font size used for the text.
    const int iconSide = QFontMetrics(font()).height();
    const QPixmap icon = symbolPixmap(attachmentIconName(extension_), iconSide, blue, devicePixelRatioF());
    // Centres the icon in a column of fixed width so that names line up between cards: a side of
    // 16 in the 20 wide column leaves 2 on the left.
    const QRectF iconRect(inside.left() + (iconWidth - iconSide) / 2.0, inside.center().y() - iconSide / 2.0,
        iconSide, iconSide);
    painter.drawPixmap(iconRect, icon, icon.rect());

    const qreal textLeft = inside.left() + iconWidth + rowSpacing;
    // A hidden button gives its space to the name, leaving a margin of 4.
    const qreal buttonSpace = downloadButton_->isVisible() ? downloadButton_->sizeHint().width() + 4 : 4;
    // On a very narrow card the difference can go below zero, and a negative width must not reach
    // the eliding or the text rectangles.
    const qreal textWidth = qMax<qreal>(0, inside.right() - buttonSpace - textLeft);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF sizeMetrics(sizeFont());
    qreal textHeight = nameMetrics.height();
    if (message_.attachmentSize)
        textHeight += 1 + sizeMetrics.height();
    qreal top = inside.center().y() - textHeight / 2;

    painter.setFont(nameFont());
    painter.setPen(namedColor(NamedColor::primary, palette()));
    // Eliding in the middle keeps both the start of the name and its extension readable.
    painter.drawText(QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(message_.body, Qt::ElideMiddle, textWidth));
    if (message_.attachmentSize) {
        top += nameMetrics.height() + 1;
        painter.setFont(sizeFont());
        painter.setPen(namedColor(NamedColor::secondary, palette()));
        painter.drawText(QRectF(textLeft, top, textWidth, sizeMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, attachmentSizeLabel(*message_.attachmentSize));
    }
}

// Fetching waits until the card is shown, so building a card costs no request. A widget gets this
// event again after being hidden, so the current state is asked each time whether a load is still
// due.
void AttachmentCardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (thumbnails_ && shouldLoadThumbnail(message_, thumbnailState()))
        thumbnails_->load(message_);
}

// Colours and fonts are looked up while painting, so a repaint is enough. The card's height
// doesn't depend on the widget's font: the text uses the system's fixed font at the chat size.
void AttachmentCardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void AttachmentCardView::click()
{
    // One copy of the state serves both the decision and the bytes. The preview case dereferences
    // those bytes unchecked, so attachmentClick must answer preview only for a state that holds
    // them.
    const AttachmentThumbnailState state = thumbnailState();
    switch (attachmentClick(message_, state)) {
    case AttachmentClick::preview:
        if (actions_.onPreview)
            actions_.onPreview(*state.thumbnailData, message_.body);
        break;
    case AttachmentClick::download:
        download();
        break;
    case AttachmentClick::nothing:
        break;
    }
}

// Shared by the button, a click on the card and the menu. It does nothing for a message without an
// address or once the transfer manager is gone.
void AttachmentCardView::download()
{
    if (message_.attachmentURL && fileTransferManager_)
        fileTransferManager_->startDownload(*message_.attachmentURL, message_.body, message_.attachmentSize);
}

void AttachmentCardView::copyFilename()
{
    QApplication::clipboard()->setText(message_.body);
}

QMenu* AttachmentCardView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // An action the window left empty is reported as not offered, so attachmentMenuItems can take
    // that into account.
    const AttachmentMenuOffers offers { static_cast<bool>(actions_.onDelete),
        static_cast<bool>(actions_.onReport), static_cast<bool>(actions_.onBlock) };
    for (const AttachmentMenuItem& item : attachmentMenuItems(message_, thumbnailState(), offers)) {
        if (item.action == AttachmentMenuAction::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setProperty("destructive", item.isDestructive);
        // The state is read when the item is chosen, not when the menu was built, since it may
        // change while the menu is open; hence the repeated check for bytes before a preview. With
        // the card as the receiver, the connection ends with it, even if the menu belongs to
        // another parent.
        connect(action, &QAction::triggered, this, [this, kind = item.action] {
            const AttachmentThumbnailState state = thumbnailState();
            switch (kind) {
            case AttachmentMenuAction::download:
                download();
                break;
            case AttachmentMenuAction::preview:
                if (actions_.onPreview && state.thumbnailData)
                    actions_.onPreview(*state.thumbnailData, message_.body);
                break;
            case AttachmentMenuAction::copyFilename:
                copyFilename();
                break;
            case AttachmentMenuAction::deleteMessage:
                if (actions_.onDelete)
                    actions_.onDelete();
                break;
            case AttachmentMenuAction::report:
                if (actions_.onReport)
                    actions_.onReport();
                break;
            case AttachmentMenuAction::block:
                if (actions_.onBlock)
                    actions_.onBlock();
                break;
            case AttachmentMenuAction::separator:
                break;
            }
        });
    }
    return menu;
}

void AttachmentCardView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup returns at once, so the menu has to live beyond this call; it deletes itself on
    // closing, or goes with the card as its child.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMimeData* AttachmentCardView::makeDragData() const
{
    auto* data = new QMimeData;
    const AttachmentThumbnailState state = thumbnailState();
    if (state.thumbnailData) {
        // X11 has no promised files: the bytes under their type, and a file of them for file managers.
        data->setData(dragContentType(extension_), *state.thumbnailData);
        // A new copy is written for each drag. If that fails, the drag still carries the raw
        // bytes.
        const QString copy = writeDragCopy(*state.thumbnailData, message_.body);
        if (!copy.isEmpty())
            data->setUrls({ QUrl::fromLocalFile(copy) });
    } else if (message_.attachmentURL) {
        // Without bytes the file's address is offered instead; with neither, the drag data stays
        // empty.
        data->setUrls({ *message_.attachmentURL });
    }
    return data;
}

void AttachmentCardView::startDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    // The drag takes ownership of the data, and exec returns only when the drag has ended. Only
    // copying is offered, so a target can't ask for a move.
    drag->exec(Qt::CopyAction);
}

void AttachmentCardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void AttachmentCardView::mouseMoveEvent(QMouseEvent* event)
{
    // The press becomes a drag once it has travelled far enough, counted as across plus down: with
    // a start distance of 10, moving 6 and 5 gives 11 and starts it. Smaller movements still count
    // as a click.
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *pressedAt_).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Forgotten before the drag begins, so that a later release isn't taken for a click and a
        // further move doesn't start a second drag.
        pressedAt_.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AttachmentCardView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press on this card that didn't turn into a drag, and a release inside
    // it; letting go outside cancels. This is worked out before the reset below, which ends the
    // press whichever button was released.
    const bool wasClick = pressedAt_.has_value() && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    pressedAt_.reset();
    if (wasClick)
        click();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tavren
