/*
 * Turns a chat body into styled QTextDocuments and keeps the results for reuse.
 * ChatRichTextCache::body looks a body up by its text, font, colours and edited mark; on a miss
 * ChatRichTextDocument::body splits it into blocks, and document builds a QTextDocument for each
 * from its styled runs. The cache adds the edited mark before it stores the result, which is
 * handed out as const from then on. Link clicks take a separate path through route.
 */
#include "boardsession/ui/ChatRichTextDocument.h"

#include <QFontDatabase>
#include <QTextCursor>

#include <algorithm>

namespace tavren {

namespace {

// The mark gets a format of its own, so it does not carry on the link, italic or bold of the
// body's last run.
void appendEditedMark(QTextDocument& document, qreal pointSize, const QColor& colour)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontPointSize(pointSize);
    format.setForeground(colour);
    format.setFontItalic(false);
    format.setFontWeight(QFont::Normal);
    format.setAnchor(false);
    format.setAnchorHref({});
    cursor.insertText(QStringLiteral(" (edited)"), format);
}

} // namespace

ChatLinkRoute ChatRichTextDocument::route(const QString& url)
{
    const std::string text = url.toStdString();
    // Tested before the scheme is compared, so a refused link reaches neither of the two open
    // routes.
    if (!ChatRichText::isAllowedLink(text))
        return ChatLinkRoute::refuse;
    return ChatRichText::scheme(text) == "tavren" ? ChatLinkRoute::openInApplication
                                                  : ChatLinkRoute::openInBrowser;
}

std::unique_ptr<QTextDocument> ChatRichTextDocument::document(
    const RichText& text, const QFont& font, const ChatTextColours& colours)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    QTextCursor cursor(document.get());
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font sized in pixels; code then falls back to 12 points.
    code.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 12);
    // One edit block: the document tells its layout of one change at the end, not one per run (which
    // lays the growing paragraph out again for every run).
    cursor.beginEditBlock();
    for (const RichRun& run : text.runs) {
        QTextCharFormat format;
        // setFont writes every font property, so the style flags below must come after it.
        format.setFont(run.isCode ? code : font);
        format.setForeground(colours.text);
        if (run.isEmphasis)
            format.setFontItalic(true);
        if (run.isStrong)
            format.setFontWeight(QFont::Bold);
        if (run.isStrikethrough)
            format.setFontStrikeOut(true);
        if (run.chipBackgroundOpacity > 0) {
            QColor chip = colours.secondary;
            chip.setAlphaF(static_cast<float>(run.chipBackgroundOpacity));
            format.setBackground(chip);
        }
        if (!run.link.empty()) {
            format.setAnchor(true);
            format.setAnchorHref(QString::fromStdString(run.link));
            format.setForeground(colours.accent);
            format.setFontUnderline(true);
        }
        // Line feeds stay line breaks within one paragraph, as the body was written.
        QString piece = QString::fromStdString(run.text);
        piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(piece, format);
    }
    cursor.endEditBlock();
    return document;
}

std::shared_ptr<const ChatBodyDocument> ChatRichTextDocument::body(
    const QString& body, const QFont& font, const ChatTextColours& colours)
{
    auto result = std::make_shared<ChatBodyDocument>();
    const std::string utf8 = body.toStdString();
    const std::optional<std::vector<ChatRichText::Block>> blocks = ChatRichText::blocks(utf8);
    // Without a split the whole body goes into one text block.
    if (!blocks) {
        result->blocks.push_back(
            { ChatRichText::Block::Kind::text, document(ChatRichText::attributed(utf8), font, colours) });
        return result;
    }
    for (const ChatRichText::Block& block : *blocks)
        result->blocks.push_back(
            { block.kind, document(ChatRichText::attributed(block.text), font, colours) });
    return result;
}

std::shared_ptr<const ChatBodyDocument> ChatRichTextCache::body(const QString& body, bool isEdited,
    const QFont& font, const ChatTextColours& colours, qreal editedPointSize)
{
    // Settled before the key is built, so a 13-point font with size 0 shares its entry with an
    // explicit 10. An 11-point font gives max(8, 9) = 9.
    if (isEdited && editedPointSize <= 0)
        editedPointSize = std::max(font.pointSizeF() - 3, 9.0);
    // The body comes last, so a separator character inside it cannot be taken for the start of
    // another field. HexArgb keeps colours apart that differ only in alpha.
    const QString key = font.key() + QLatin1Char('\x1f') + colours.text.name(QColor::HexArgb)
        + colours.secondary.name(QColor::HexArgb) + colours.accent.name(QColor::HexArgb) + QLatin1Char('\x1f')
        + (isEdited ? QString::number(editedPointSize) : QStringLiteral("-")) + QLatin1Char('\x1f') + body;
    if (auto* found = cache_.object(key))
        return *found;
    ++builds_;
    auto document = ChatRichTextDocument::body(body, font, colours);
    if (isEdited && !document->blocks.empty())
        appendEditedMark(*document->blocks.back().document, editedPointSize, colours.secondary);
    std::shared_ptr<const ChatBodyDocument> shared = std::move(document);
    // The cache owns a heap copy of the shared_ptr, so evicting an entry leaves the documents
    // alive for whoever still holds them.
    cache_.insert(key, new std::shared_ptr<const ChatBodyDocument>(shared));
    return shared;
}

} // namespace tavren
