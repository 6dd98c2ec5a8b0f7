#pragma once

#include "boardsession/ui/ChatRichTextDocument.h"

#include <QWidget>

namespace tavren {

// A chat body drawn as its blocks, 4 points apart: text blocks plainly, quote blocks on the secondary
// colour at 0.12 opacity with an accent bar 4 points wide along the leading edge, padded 6 above and
// below, 12 leading and 10 trailing, in a rectangle rounded by 4.  Only links whose scheme passes the
// check are reported when clicked.
class ChatBlocksView : public QWidget {
    Q_OBJECT

public:
    static constexpr int blockSpacing = 4;
    static constexpr int quoteTop = 6;
    static constexpr int quoteLeading = 12;
    static constexpr int quoteTrailing = 10;
    static constexpr int quoteBar = 4;
    static constexpr int quoteRadius = 4;

    explicit ChatBlocksView(std::shared_ptr<const ChatBodyDocument> body, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QString anchorAt(QPoint point) const;

signals:
    void openInBrowser(const QUrl& url);
    void openInApplication(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed {
        const ChatBodyDocument::Block* block;
        QRectF frame; // the block's box
        QPointF textOrigin;
    };
    std::vector<Placed> layout(int width) const;

    std::shared_ptr<const ChatBodyDocument> body_;
};

} // namespace tavren
