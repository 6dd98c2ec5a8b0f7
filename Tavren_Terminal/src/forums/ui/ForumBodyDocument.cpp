#include "forums/ui/ForumBodyDocument.h"

#include <QFontDatabase>
#include <QTextCursor>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The view shows controls other than line breaks and tabs as boxes.
QString shownText(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; });
    return text;
}

} // namespace

QFont ForumBodyDocument::fixedFont(const QFont& proseFont)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (proseFont.pixelSize() > 0)
        fixed.setPixelSize(proseFont.pixelSize());
    else
        fixed.setPointSizeF(proseFont.pointSizeF() * 0.95);
    return fixed;
}

std::unique_ptr<QTextDocument> ForumBodyDocument::document(
    const ANSIBodyRenderer::Rendered& rendered, const QFont& proseFont, const QColor& proseColour)
{
    auto document = std::make_unique<QTextDocument>();
    const QFont font = rendered.hadANSI || rendered.isArt ? fixedFont(proseFont) : proseFont;
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    // Art keeps its lines; prose and coloured posts wrap at the card's width.
    option.setWrapMode(rendered.isArt ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    QTextCursor cursor(document.get());
    for (const ANSIBodyRenderer::Run& run : rendered.runs) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(run.foreground.value_or(proseColour));
        if (run.background)
            format.setBackground(*run.background);
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            format.setFontUnderline(true);
        }
        cursor.insertText(shownText(run.text), format);
    }
    return document;
}

const ForumBodyLayout& ForumBodyCache::body(const QString& text, const QFont& font, const QColor& colour)
{
    const QString key = text + u'\x1f' + font.key() + u'\x1f' + colour.name();
    if (ForumBodyLayout* found = cache_.object(key))
        return *found;
    ++renders_;
    const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(text);
    auto* layout = new ForumBodyLayout { ForumBodyDocument::document(rendered, font, colour),
        rendered.hadANSI, rendered.isArt };
    cache_.insert(key, layout);
    return *layout;
}

} // namespace tavren
