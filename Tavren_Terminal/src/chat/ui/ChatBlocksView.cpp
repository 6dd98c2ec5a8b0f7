/*
 * Stacks the blocks of a chat body vertically, paints them and reports clicks on their links.
 * layout() is the one source of geometry: height, painting and hit testing each call it afresh, so
 * they agree at the same width. It also sets the text width on the documents themselves, which may
 * be shared through body_, so it must run before a document is measured, drawn or searched.
 */
#include "chat/ui/ChatBlocksView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace tavren {

ChatBlocksView::ChatBlocksView(std::shared_ptr<const ChatBodyDocument> body, QWidget* parent)
    : QWidget(parent)
    , body_(std::move(body))
{
    // Without tracking, move events arrive only while a button is held, and the cursor wouldn't
    // change on hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::vector<ChatBlocksView::Placed> ChatBlocksView::layout(int width) const
{
    std::vector<Placed> placed;
    double y = 0;
    for (const ChatBodyDocument::Block& block : body_->blocks) {
        const bool isQuote = block.kind == ChatRichText::Block::Kind::quote;
        const double inner = isQuote ? width - quoteLeading - quoteTrailing : width;
        // A negative text width would turn wrapping off, so a quote narrower than its padding gets
        // 1 instead.
        block.document->setTextWidth(std::max(1.0, inner));
        const double textHeight = block.document->size().height();
        const double height = isQuote ? textHeight + 2 * quoteTop : textHeight;
        if (!placed.empty())
            y += blockSpacing;
        // At width 420 a quote's text wraps at 420 - 12 - 10 = 398. Text 20 high makes a box of
        // 32, and the next block starts at 36.
        placed.push_back({ &block, QRectF(0, y, width, height),
            isQuote ? QPointF(quoteLeading, y + quoteTop) : QPointF(0, y) });
        y += height;
    }
    return placed;
}

int ChatBlocksView::heightForWidth(int width) const
{
    const std::vector<Placed> placed = layout(width);
    // Rounded up so that a fractional last line isn't cut off.
    return placed.empty() ? 0 : qCeil(placed.back().frame.bottom());
}

QSize ChatBlocksView::sizeHint() const
{
    constexpr int preferredWidth = 420;
    return { preferredWidth, heightForWidth(preferredWidth) };
}

QString ChatBlocksView::anchorAt(QPoint point) const
{
    for (const Placed& p : layout(width())) {
        // Each document has its own origin, so the point is moved into its coordinates before the
        // search.
        const QPointF local = QPointF(point) - p.textOrigin;
        const QString anchor = p.block->document->documentLayout()->anchorAt(local);
        if (!anchor.isEmpty())
            return anchor;
    }
    return {};
}

void ChatBlocksView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (const Placed& p : layout(width())) {
        if (p.block->kind == ChatRichText::Block::Kind::quote) {
            painter.save();
            QPainterPath clip;
            clip.addRoundedRect(p.frame, quoteRadius, quoteRadius);
            // The clip rounds the corners of both the background and the bar; restore() lifts it
            // before the text is drawn.
            painter.setClipPath(clip);
            QColor background = secondary;
            background.setAlphaF(0.12f);
            painter.fillRect(p.frame, background);
            painter.fillRect(QRectF(p.frame.left(), p.frame.top(), quoteBar, p.frame.height()),
                palette().color(QPalette::Highlight));
            painter.restore();
        }
        painter.save();
        painter.translate(p.textOrigin);
        p.block->document->drawContents(&painter);
        painter.restore();
    }
}

void ChatBlocksView::resizeEvent(QResizeEvent* event)
{
    // Nested box layouts do not always ask for the height at the new width; the minimum makes them.
    setMinimumHeight(heightForWidth(width()));
    QWidget::resizeEvent(event);
}

void ChatBlocksView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void ChatBlocksView::mouseReleaseEvent(QMouseEvent* event)
{
    const QString anchor
        = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    // Another button or a spot without a link counts as refused, so the event goes on to the base
    // class just as for a link that route() turns down.
    switch (anchor.isEmpty() ? ChatLinkRoute::refuse : ChatRichTextDocument::route(anchor)) {
    case ChatLinkRoute::openInBrowser:
        emit openInBrowser(QUrl(anchor));
        break;
    case ChatLinkRoute::openInApplication:
        emit openInApplication(QUrl(anchor));
        break;
    case ChatLinkRoute::refuse:
        QWidget::mouseReleaseEvent(event);
        break;
    }
}

} // namespace tavren
