#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>

class QPalette;

namespace tavren {

// The tool bar's unread direct-message badge: the envelope with the count on a red capsule laid over its
// top-trailing corner, reaching past the corner by `overhang` to the right and up.
struct UnreadBadgeIcon {
    static constexpr int overhang = 6;
    static constexpr int horizontalPadding = 4;
    static constexpr int verticalPadding = 1;
    static constexpr qreal countPointSize = 9;

    struct Layout {
        QSize canvas; // what the button shows as its icon
        QRect envelope;
        QRect capsule;
    };

    // Where the envelope of `side` and a capsule around text of `text` go on one canvas.
    static Layout layout(int side, QSize text);
    // The canvas drawn; its device-independent size is the button's icon size.
    static QPixmap pixmap(int count, int side, const QPalette& palette, qreal devicePixelRatio);
};

} // namespace tavren
