#pragma once

#include "forums/ANSIBodyRenderer.h"

#include <QCache>
#include <QFont>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace tavren {

// A rendered body as a document to lay out and paint: bold as weight, backgrounds, links as underlined
// anchors; coloured bodies and art in the fixed font, prose in the view's.
struct ForumBodyLayout {
    std::unique_ptr<QTextDocument> document;
    bool hadANSI = false;
    bool isArt = false;
};

class ForumBodyDocument {
public:
    ForumBodyDocument() = delete;

    static std::unique_ptr<QTextDocument> document(
        const ANSIBodyRenderer::Rendered& rendered, const QFont& proseFont, const QColor& proseColour);
    static QFont fixedFont(const QFont& proseFont);
};

// Rendered bodies by their text, shared by every paint and every row that shows the same body.
class ForumBodyCache {
public:
    explicit ForumBodyCache(int capacity = 400)
        : cache_(capacity)
    {
    }
    const ForumBodyLayout& body(const QString& text, const QFont& font, const QColor& colour);
    int renders() const { return renders_; }

private:
    QCache<QString, ForumBodyLayout> cache_;
    int renders_ = 0;
};

} // namespace tavren
