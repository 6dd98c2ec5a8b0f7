#pragma once

#include "forums/ANSIBodyRenderer.h"

#include <QCache>
#include <QFont>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace tavren {

// A rendered body as a document to lay out and paint: bold as weight, backgrounds, links as underlined
// anchors; bodies on the panel and art in the fixed font, prose in the view's.
struct ForumBodyLayout {
    std::unique_ptr<QTextDocument> document;
    bool onPanel = false; // drawn in the board's palette on the dark panel
    bool isArt = false;
    bool isCut = false; // only the head of the post is shown, and a line says so
};

class ForumBodyDocument {
public:
    ForumBodyDocument() = delete;

    // Built in one pass: the text goes in once and the runs' formats are laid over it as ranges, so the
    // cost follows the length of the body and its number of colour changes, never their product.
    static std::unique_ptr<QTextDocument> document(const ANSIBodyRenderer::Rendered& rendered,
        const QFont& proseFont, const QColor& proseColour, bool isCut = false);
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

    // The whole way from a body as the board sent it to its document: cut to the shown length, rendered
    // and built.
    static ForumBodyLayout make(const QString& text, const QFont& font, const QColor& colour);

private:
    QCache<QString, ForumBodyLayout> cache_;
    int renders_ = 0;
};

} // namespace tavren
