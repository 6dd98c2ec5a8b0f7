/*
 * Builds a card of text labels with a picture area below them and turns a left click into a
 * request to open the link. The picture's bytes come from the shared picture list: showing the
 * card asks for them, a state change with this preview's id leads to a refresh, and the refresh
 * starts the decoding, whose result refreshes once more. What the area shows is worked out anew
 * from the list's state and the card's decode flags each time it is laid out or painted. The card
 * also works without a picture list and then shows no picture.
 */
#include "chat/ui/LinkPreviewCardView.h"

#include "boardsession/ui/ChatRichTextDocument.h"
#include "chat/LinkPreviewPictures.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatCardFrame.h"
#include "chat/ui/ThumbnailDecoder.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <TavrenANSI/Log.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The picture area below the texts: the picture, the stand-in symbol, or the progress indicator.
class LinkPreviewCardView::Picture : public QWidget {
public:
    explicit Picture(LinkPreviewCardView* card)
        : QWidget(card)
        , card_(card)
        , busy_(new BusyIndicator(20, this))
    {
        // The mouse passes through the picture, as it does through the labels, so that the card
        // itself gets the release that counts as a click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void refresh()
    {
        const PictureArea area = card_->pictureArea();
        setVisible(area != PictureArea::none);
        busy_->setVisible(area == PictureArea::loading);
        setFixedSize(sizeFor(area));
        // Centring reads the widget's own size, so it has to follow setFixedSize; before it the
        // indicator would be placed by the previous area's size.
        busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PictureArea area = card_->pictureArea();
        // While loading, the child indicator does the drawing, and with no picture there is
        // nothing to draw.
        if (area != PictureArea::picture && area != PictureArea::standIn)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), pictureRadius, pictureRadius);
        painter.setClipPath(clip);
        if (area == PictureArea::picture) {
            // The picture area is reported as a picture only while a decoded image is held, which
            // is what makes this dereference valid; the same holds in sizeFor.
            painter.drawImage(QRectF(rect()), *card_->decoded_);
            return;
        }
        const QPixmap standIn = symbolPixmap(
            u"photo"_s, height(), namedColor(NamedColor::secondary, palette()), devicePixelRatioF());
        painter.drawPixmap(QRectF(rect()), standIn, standIn.rect());
    }

private:
    QSize sizeFor(PictureArea area) const
    {
        switch (area) {
        case PictureArea::none:
            return { 0, 0 };
        case PictureArea::loading:
            return loadingSize;
        case PictureArea::picture: {
            // The image is measured in logical units, so that a sharper decode isn't laid out
            // larger: 640 by 360 pixels at a ratio of 2 count as 320 by 180.
            const QSizeF logical = QSizeF(card_->decoded_->size()) / card_->decoded_->devicePixelRatio();
            return ThumbnailDecoder::fittedSize(logical.toSize(), pictureFrame);
        }
        case PictureArea::standIn:
            return ThumbnailDecoder::fittedSize(QSize(1, 1), pictureFrame);
        }
        return { 0, 0 };
    }

    LinkPreviewCardView* card_;
    BusyIndicator* busy_;
};

LinkPreviewCardView::LinkPreviewCardView(
    ClientLinkPreview preview, LinkPreviewPictures* pictures, double chatFontSize, QWidget* parent)
    : QWidget(parent)
    , preview_(std::move(preview))
    , pictures_(pictures)
    , chatFontSize_(chatFontSize)
    , column_(new QVBoxLayout(this))
{
    setCursor(Qt::PointingHandCursor);
    setMaximumWidth(ChatCardFrame::maxWidth);
    column_->setContentsMargins(
        ChatCardFrame::padding, ChatCardFrame::padding, ChatCardFrame::padding, ChatCardFrame::padding);
    column_->setSpacing(spacing);
    // The indices below follow the order of lineSizes. A field that is absent adds no label, so a
    // position in lines_ does not tell which field it shows.
    const QList<qreal> sizes = lineSizes(chatFontSize_);
    if (preview_.siteName)
        addLine(*preview_.siteName, sizes[0], false, true, 1);
    if (preview_.title)
        addLine(*preview_.title, sizes[1], true, false, 2)->setObjectName(u"title"_s);
    if (preview_.description)
        addLine(*preview_.description, sizes[2], false, true, 3);
    if (preview_.author)
        addLine(*preview_.author, sizes[3], false, true, 1);
    picture_ = new Picture(this);
    column_->addWidget(picture_, 0, Qt::AlignLeft);
    if (pictures_)
        connect(pictures_, &LinkPreviewPictures::stateChanged, this, &LinkPreviewCardView::stateChanged);
    // The first refresh needs picture_ to exist. It also picks up bytes the list already holds,
    // for which no further signal need come.
    refresh();
}

// The title follows the chat size exactly, while the other lines never go below 9 points: a chat
// size of 13 gives 11, 13, 12, 11, and 10 gives 9, 10, 9, 9.
QList<qreal> LinkPreviewCardView::lineSizes(double chatFontSize)
{
    return { qMax(9.0, chatFontSize - 2), chatFontSize, qMax(9.0, chatFontSize - 1),
        qMax(9.0, chatFontSize - 2) };
}

QList<QLabel*> LinkPreviewCardView::textLines() const
{
    return lines_;
}

QLabel* LinkPreviewCardView::addLine(
    const QString& text, qreal pointSize, bool bold, bool secondary, int maxLines)
{
    auto* label = new QLabel(this);
    // Board text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(maxLines > 1);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = this->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(
        QPalette::WindowText, namedColor(secondary ? NamedColor::secondary : NamedColor::blue, palette()));
    label->setPalette(colours);
    // The height limit is what enforces maxLines: text beyond it is cut off without an ellipsis.
    // Rounding up keeps the last line whole, as with three lines of 16.4, which get 50 rather than
    // 49.
    label->setMaximumHeight(qCeil(QFontMetricsF(font).lineSpacing() * maxLines));
    column_->addWidget(label);
    lines_.append(label);
    return label;
}

LinkPreviewCardView::PictureArea LinkPreviewCardView::pictureArea() const
{
    const LinkPreviewPictures::State state
        = pictures_ ? pictures_->state(preview_.id) : LinkPreviewPictures::State {};
    if (state.thumbnailData) {
        if (decoded_)
            return PictureArea::picture;
        if (decodeFailed_)
            return PictureArea::standIn;
        return PictureArea::loading;
    }
    return state.isLoadingThumbnail ? PictureArea::loading : PictureArea::none;
}

void LinkPreviewCardView::stateChanged(const QUuid& previewId)
{
    // The list serves many previews, and its signal names the one that changed.
    if (previewId == preview_.id)
        refresh();
}

void LinkPreviewCardView::refresh()
{
    const LinkPreviewPictures::State state
        = pictures_ ? pictures_->state(preview_.id) : LinkPreviewPictures::State {};
    // At most one decode runs at a time, and neither a success nor a failure is tried again.
    // Without the failure flag, the refresh at the end of a failed decode would start the next
    // one, without end.
    if (state.thumbnailData && !decoded_ && !isDecoding_ && !decodeFailed_) {
        isDecoding_ = true;
        const QSize frame
            = ThumbnailDecoder::fittedSize(ThumbnailDecoder::pictureSize(*state.thumbnailData), pictureFrame);
        // The frame is invalid when no size could be read from the bytes; the decode is then asked
        // for at the full 320 by 180.
        ThumbnailDecoder::decodeLater(*state.thumbnailData, frame.isValid() ? frame : pictureFrame,
            devicePixelRatioF(), this, [this](std::optional<QImage> image) {
                // The flags and the image are settled before the refresh, which reads all three.
                isDecoding_ = false;
                decoded_ = std::move(image);
                decodeFailed_ = !decoded_;
                refresh();
            });
    }
    // This comes before the layout is asked whether it is empty: a hidden picture counts as empty
    // there, a visible one does not.
    picture_->refresh();
    // Qt asks an empty layout, not the card, for its height: a card of nothing but an address keeps its
    // padding this way.
    setMinimumHeight(column_->isEmpty() ? 2 * ChatCardFrame::padding : 0);
    updateGeometry();
    update();
}

int LinkPreviewCardView::heightForWidth(int width) const
{
    // A preview with nothing but its address is still a bordered card: the padding alone.
    if (column_->isEmpty())
        return 2 * ChatCardFrame::padding;
    // The layout's height depends on the width only while it shows something that wraps, such as a
    // title; otherwise its plain size hint gives the height.
    return column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
}

QSize LinkPreviewCardView::minimumSizeHint() const
{
    // The card may be squeezed down to its padding in width, but the height is the one measured at
    // the full card width.
    return { 2 * ChatCardFrame::padding, heightForWidth(ChatCardFrame::maxWidth) };
}

QSize LinkPreviewCardView::sizeHint() const
{
    const int width = ChatCardFrame::maxWidth;
    return { width, qMax(2 * ChatCardFrame::padding, heightForWidth(width)) };
}

void LinkPreviewCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ChatCardFrame::draw(painter, QRectF(rect()), palette());
}

void LinkPreviewCardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading waits until the card is first shown, so a card never shown costs no download. Bytes
    // already held are not asked for again.
    if (pictures_ && preview_.imageURL && !pictures_->state(preview_.id).thumbnailData)
        pictures_->load(preview_);
}

void LinkPreviewCardView::click()
{
    const QUrl url(preview_.url, QUrl::StrictMode);
    // An address without a scheme, such as "page/1", parses as relative and is dropped here
    // without a log entry.
    if (!url.isValid() || url.isRelative())
        return;
    switch (ChatRichTextDocument::route(preview_.url)) {
    case ChatLinkRoute::openInBrowser:
        emit openInBrowser(url);
        break;
    case ChatLinkRoute::openInApplication:
        emit openInApplication(url);
        break;
    case ChatLinkRoute::refuse:
        // Only the scheme is logged, not the address.
        Log::debug([&] { return "[LinkPreview] link not opened, scheme " + url.scheme().toStdString(); });
        break;
    }
}

void LinkPreviewCardView::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tavren
