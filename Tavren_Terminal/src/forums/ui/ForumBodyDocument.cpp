#include "forums/ui/ForumBodyDocument.h"

#include "forums/ForumShownBody.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>

#include <QHash>

#include <optional>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The view shows controls other than line breaks and tabs as boxes.
void appendShown(QString& out, const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text[at];
        if (c == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            continue;
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            continue;
        out.append(c);
    }
}

QTextCharFormat runFormat(const ANSIBodyRenderer::Run& run, const QFont& font, const QColor& proseColour)
{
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
    return format;
}

// What makes two runs look alike; a post's thousands of colour changes come from a handful of looks, so
// each look's format is made and registered with the document once.
struct RunLook {
    std::optional<QRgb> foreground;
    std::optional<QRgb> background;
    bool bold = false;
    QString link;
    bool operator==(const RunLook&) const = default;
};

size_t qHash(const RunLook& look, size_t seed = 0)
{
    return qHashMulti(seed, look.foreground.value_or(0), look.foreground.has_value(),
        look.background.value_or(0), look.background.has_value(), look.bold, look.link);
}

RunLook lookOf(const ANSIBodyRenderer::Run& run)
{
    RunLook look;
    if (run.foreground)
        look.foreground = run.foreground->rgba();
    if (run.background)
        look.background = run.background->rgba();
    look.bold = run.bold;
    look.link = run.link;
    return look;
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
    const ANSIBodyRenderer::Rendered& rendered, const QFont& proseFont, const QColor& proseColour, bool isCut)
{
    auto document = std::make_unique<QTextDocument>();
    // Nothing here is ever undone; without a history each change costs only itself.
    document->setUndoRedoEnabled(false);
    const bool onPanel = ANSIBodyRenderer::drawsOnPanel(rendered);
    const QFont font = onPanel || rendered.isArt ? fixedFont(proseFont) : proseFont;
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    // Art keeps its lines; prose and coloured posts wrap at the card's width.
    option.setWrapMode(rendered.isArt ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);

    // Each run is appended at the end with its own format.  Appending keeps every change at the end of the
    // document's fragment tree, where it is cheap; laying formats over a text already in place would split
    // fragments all over a tree as large as the number of runs, which grows faster than the runs do.
    QHash<RunLook, QTextCharFormat> formats;
    QString shown;
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    for (const ANSIBodyRenderer::Run& run : rendered.runs) {
        shown.clear();
        appendShown(shown, run.text);
        if (shown.isEmpty())
            continue;
        const RunLook look = lookOf(run);
        auto format = formats.find(look);
        if (format == formats.end())
            format = formats.insert(look, runFormat(run, font, proseColour));
        cursor.insertText(shown, *format);
    }
    if (isCut) {
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat notice;
        notice.setFont(proseFont);
        notice.setFontItalic(true);
        QColor colour = onPanel ? ANSIBodyRenderer::paletteColour(7) : proseColour;
        colour.setAlphaF(0.75f);
        notice.setForeground(colour);
        cursor.insertText(u"\n"_s + ForumShownBody::cutNotice.toString(), notice);
    }
    cursor.endEditBlock();
    return document;
}

ForumBodyLayout ForumBodyCache::make(const QString& text, const QFont& font, const QColor& colour)
{
    const ForumShownBody shown = ForumShownBody::of(text);
    const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(shown.text);
    return { ForumBodyDocument::document(rendered, font, colour, shown.isCut),
        ANSIBodyRenderer::drawsOnPanel(rendered), rendered.isArt, shown.isCut };
}

const ForumBodyLayout& ForumBodyCache::body(const QString& text, const QFont& font, const QColor& colour)
{
    // Two posts that show the same head show the same cut body, so the head is the key.
    const QString key = QStringView(text).first(std::min(text.size(), ForumShownBody::limit + 1)).toString()
        + u'\x1f' + font.key() + u'\x1f' + colour.name();
    if (ForumBodyLayout* found = cache_.object(key))
        return *found;
    ++renders_;
    auto* layout = new ForumBodyLayout(make(text, font, colour));
    cache_.insert(key, layout);
    return *layout;
}

} // namespace tavren
