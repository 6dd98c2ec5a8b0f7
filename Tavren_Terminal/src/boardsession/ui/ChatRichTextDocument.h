#pragma once

#include <TavrenANSI/richtext/ChatRichText.h>

#include <QCache>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace tavren {

// What a clicked link does.  The scheme is checked again here, not only when the text was made.
enum class ChatLinkRoute { openInBrowser, openInApplication, refuse };

// Colours the chat text takes from the surrounding view.
struct ChatTextColours {
    QColor text;
    QColor secondary;
    QColor accent;
};

// One body laid out for display: its blocks (a single text block when it holds no quote), each a
// document of the body's styled text.
struct ChatBodyDocument {
    struct Block {
        ChatRichText::Block::Kind kind = ChatRichText::Block::Kind::text;
        std::unique_ptr<QTextDocument> document;
    };
    std::vector<Block> blocks;
};

class ChatRichTextDocument {
public:
    ChatRichTextDocument() = delete;

    static ChatLinkRoute route(const QString& url);
    // The styled text in a new document: emphasis, strong, strike-through, code in a fixed-pitch font,
    // chips on the secondary colour at 0.2 opacity, links as anchors.
    static std::unique_ptr<QTextDocument> document(
        const RichText& text, const QFont& font, const ChatTextColours& colours);
    static std::shared_ptr<const ChatBodyDocument> body(
        const QString& body, const QFont& font, const ChatTextColours& colours);
};

// Parsing and link detection are done once per (body, edited flag, font, colours) and shared by every
// repaint and every row that shows the same body.
class ChatRichTextCache {
public:
    explicit ChatRichTextCache(int capacity = 2000)
        : cache_(capacity)
    {
    }

    // An edited body ends with " (edited)" in the secondary colour at `editedPointSize` (three points under
    // the font's, at least 9, when 0).
    std::shared_ptr<const ChatBodyDocument> body(const QString& body, bool isEdited, const QFont& font,
        const ChatTextColours& colours, qreal editedPointSize = 0);
    int builds() const { return builds_; }

private:
    QCache<QString, std::shared_ptr<const ChatBodyDocument>> cache_;
    int builds_ = 0;
};

} // namespace tavren
