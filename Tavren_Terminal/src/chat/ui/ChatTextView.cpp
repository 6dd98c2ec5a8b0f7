/*
 * Turns keys, pastes and file drops in a plain-text box into callbacks, and tells the owner how
 * tall the box would like to be. Edits, new text and a new font size lead to recalculateHeight,
 * which lays the document out at the viewport's width and emits heightWanted from a later turn of
 * the event loop if the change is large enough. The callbacks are tested before use, so the owner
 * may leave any of them unset. isSettingText_ separates text set by the program from text typed by
 * the user.
 */
#include "chat/ui/ChatTextView.h"

#include "platform/ui/FocusChain.h"
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace tavren {

namespace {

// PNG data of the picture on the clipboard: PNG as it is, any other picture (TIFF, BMP, an application's
// own image) converted.  Empty when there is no readable picture.
QByteArray pngOfPicture(const QMimeData& source)
{
    if (source.hasFormat(QStringLiteral("image/png"))) {
        const QByteArray png = source.data(QStringLiteral("image/png"));
        if (!png.isEmpty())
            return png;
    }
    QImage image;
    if (source.hasImage())
        image = qvariant_cast<QImage>(source.imageData());
    // Tries the picture formats in the source's own order. Data that cannot be decoded gives a
    // null image, so the loop goes on to the next format.
    for (const QString& format : source.formats()) {
        if (!image.isNull())
            break;
        if (format.startsWith(QLatin1String("image/")))
            image = QImage::fromData(source.data(format));
    }
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

// At font size 13 the limits are 33 and 91: a used height of 16 gives 32 and is raised to 33, 60
// gives 76, and 100 gives 116 and is cut to 91.
double ChatTextHeight::wanted(double usedHeight, double fontSize)
{
    double h = usedHeight + 2 * insetHeight;
    // Written as a negated comparison so that a height that is not a number also ends at the
    // minimum.
    if (!(h > fontSize + 20))
        h = fontSize + 20;
    return std::min(h, fontSize * 7);
}

bool ChatTextHeight::isWorthReporting(double current, double wanted)
{
    return std::abs(wanted - current) > reportThreshold;
}

ChatTextView::ChatTextView(double fontSize, int focusRequest, QWidget* parent)
    : QTextEdit(parent)
    , fontSize_(fontSize)
    , focusRequest_(focusRequest)
    , dynamicHeight_(fontSize + 20)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // No margin of the document's own, so the inset that wanted() adds is the one set as viewport
    // margins below and is not counted twice.
    document()->setDocumentMargin(0);
    setViewportMargins(static_cast<int>(ChatTextHeight::insetWidth),
        static_cast<int>(ChatTextHeight::insetHeight), static_cast<int>(ChatTextHeight::insetWidth),
        static_cast<int>(ChatTextHeight::insetHeight));
    applyFont();
    // Connected last, so nothing in the set-up above can count as typing.
    connect(this, &QTextEdit::textChanged, this, &ChatTextView::userChangedText);
}

void ChatTextView::applyFont()
{
    // Sizes here are logical pixels, the unit the box's height limits are given in.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Rounds to whole pixels, 12.5 becoming 13, and stays at 1 or more because Qt rejects a pixel
    // size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_))));
    setFont(font);
    document()->setDefaultFont(font);
}

void ChatTextView::setText(const QString& text)
{
    // Setting plain text resets the cursor and the undo history, so equal text must leave the
    // document alone.
    if (text == toPlainText())
        return;
    // textChanged arrives while setPlainText runs. The flag makes userChangedText return early,
    // which is why the height is recalculated by hand afterwards.
    isSettingText_ = true;
    setPlainText(text);
    isSettingText_ = false;
    recalculateHeight();
}

void ChatTextView::setFontSize(double fontSize)
{
    if (fontSize == fontSize_)
        return;
    fontSize_ = fontSize;
    applyFont();
    recalculateHeight();
}

void ChatTextView::setFocusRequest(int focusRequest)
{
    // Any different value counts as a request, not just a higher one.
    if (focusRequest == focusRequest_)
        return;
    focusRequest_ = focusRequest;
    QTimer::singleShot(0, this, &ChatTextView::focusTextView);
}

void ChatTextView::focusTextView()
{
    // Counted even when the window is hidden and the focus is not taken; the cursor still moves to
    // the end.
    ++focusesCarriedOut_;
    if (window() != nullptr && window()->isVisible())
        setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void ChatTextView::userChangedText()
{
    if (isSettingText_)
        return;
    if (onTyping)
        onTyping();
    recalculateHeight();
}

void ChatTextView::recalculateHeight()
{
    // At least 1, because a negative text width would tell the document not to wrap at all.
    const double width = std::max(1, viewport()->width());
    document()->setTextWidth(width);
    const double h = ChatTextHeight::wanted(document()->size().height(), fontSize_);
    if (!ChatTextHeight::isWorthReporting(dynamicHeight_, h))
        return;
    // Reported after the current update, never during it.
    QTimer::singleShot(0, this, [this, h] {
        // Several edits in one turn each queue a report. The first to run updates dynamicHeight_,
        // and this second test drops those that no longer differ enough.
        if (!ChatTextHeight::isWorthReporting(dynamicHeight_, h))
            return;
        dynamicHeight_ = h;
        emit heightWanted(h);
    });
}

void ChatTextView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Return is accepted even without onSubmit, so a bare Return does not break the line. The
    // inserted line break passes through textChanged and counts as typing.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))
            textCursor().insertText(QStringLiteral("\n"));
        else if (onSubmit)
            onSubmit();
        event->accept();
        return;
    }
    if (leaveFieldOnControlTab(this, event))
        return;
    if (key == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && onTab && onTab()) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (onEscape && onEscape())
            event->accept();
        else
            event->ignore(); // the window's own cancel behaviour applies
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Qt offers Tab here before keyPressEvent. Returning true marks the key as used and keeps the
// focus in the box; moving backwards skips onTab.
bool ChatTextView::focusNextPrevChild(bool next)
{
    // Tab completes a name when one is offered, else moves on as in any other field.
    if (next && onTab && onTab())
        return true;
    return QTextEdit::focusNextPrevChild(next);
}

bool ChatTextView::canInsertFromMimeData(const QMimeData* source) const
{
    // Without the picture case QTextEdit would refuse a clipboard that holds just a picture, and
    // insertFromMimeData would not be reached.
    return QTextEdit::canInsertFromMimeData(source) || (onPasteImage && source->hasImage());
}

void ChatTextView::insertFromMimeData(const QMimeData* source)
{
    // Text wins over a picture that is also on the clipboard.
    if (!onPasteImage || source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    const QByteArray png = pngOfPicture(*source);
    if (png.isEmpty()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    onPasteImage(png, QStringLiteral("png"));
}

bool ChatTextView::isFileDrag(const QDropEvent* event) const
{
    // A null source means the drag began outside this application. The first address alone
    // decides, yet dropEvent hands over the whole list.
    const QMimeData* data = event->mimeData();
    return onDropFiles && event->source() == nullptr && data && data->hasUrls() && !data->urls().isEmpty()
        && data->urls().first().isLocalFile();
}

void ChatTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isFileDrag(event)) {
        QTextEdit::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void ChatTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isFileDrag(event)) {
        QTextEdit::dragMoveEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void ChatTextView::dropEvent(QDropEvent* event)
{
    if (!isFileDrag(event)) {
        QTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    onDropFiles(event->mimeData()->urls());
}

} // namespace tavren
