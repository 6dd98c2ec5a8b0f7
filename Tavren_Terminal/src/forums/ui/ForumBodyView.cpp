#include "forums/ui/ForumBodyView.h"

#include "boardsession/ui/ChatRichTextDocument.h"
#include "forums/ForumShownBody.h"

#include <QMimeData>
#include <QTextCursor>

#include <QTextDocument>
#include <QWheelEvent>

namespace tavren {

ForumBodyView::ForumBodyView(QWidget* parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("messageBody"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    setUndoRedoEnabled(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    connect(this, &QTextBrowser::anchorClicked, this, &ForumBodyView::activate);
}

void ForumBodyView::showBody(const QTextDocument& body, bool isArt, const QRect& geometry)
{
    QTextDocument* copy = body.clone(this);
    copy->setDocumentMargin(body.documentMargin());
    copy->setDefaultFont(body.defaultFont());
    copy->setDefaultTextOption(body.defaultTextOption());
    // Each of the editor's settings lays its text out again: they change over an empty text, and the body
    // comes last.  The editor deletes only a document it made itself; the copies are ours.
    if (!blank_)
        blank_ = new QTextDocument(this);
    setDocument(blank_);
    delete shown_;
    setFont(body.defaultFont());
    setLineWrapMode(isArt ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    setWordWrapMode(body.defaultTextOption().wrapMode());
    if (geometry.isValid())
        setGeometry(geometry);
    setDocument(copy);
    shown_ = copy;
}

QString ForumBodyView::shownText() const
{
    return document()->toPlainText();
}

QMimeData* ForumBodyView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    // The cut body ends with its notice; a selection from the start to past the cut means the whole post.
    if (whole_ && selection.selectionStart() == 0
        && selection.selectionEnd()
            >= document()->characterCount() - 1 - int(ForumShownBody::cutNotice.size())) {
        auto* data = new QMimeData;
        data->setText(*whole_);
        return data;
    }
    return QTextBrowser::createMimeDataFromSelection();
}

void ForumBodyView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void ForumBodyView::activate(const QUrl& url)
{
    // Checked again at the click, whatever made the text.
    if (ChatRichTextDocument::route(url.toString()) == ChatLinkRoute::openInBrowser)
        emit webLinkClicked(url);
}

} // namespace tavren
