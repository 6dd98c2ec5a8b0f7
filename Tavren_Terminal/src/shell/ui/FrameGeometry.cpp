/*
 * Plain calculations on rectangles, without any window or screen object. A stored frame is first
 * matched to a screen and then fitted to it; a window without one gets its size and place from the
 * visible area alone.
 */
#include "shell/ui/FrameGeometry.h"

#include <algorithm>

namespace tavren::FrameGeometry {
namespace {

qreal overlapArea(const QRectF& first, const QRectF& second)
{
    const QRectF overlap = first.intersected(second);
    // Rectangles that merely touch count as not overlapping.
    return overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
}

} // namespace

std::optional<qsizetype> bestScreen(
    const QRectF& frame, const QList<QRectF>& visibleFrames, std::optional<qsizetype> mainScreen)
{
    if (visibleFrames.isEmpty())
        return std::nullopt;
    qsizetype candidate = 0;
    qreal candidateArea = overlapArea(visibleFrames.front(), frame);
    for (qsizetype index = 1; index < visibleFrames.size(); ++index) {
        const qreal area = overlapArea(visibleFrames[index], frame);
        // Strictly greater, so that a tie stays with the earlier screen.
        if (area > candidateArea) {
            candidate = index;
            candidateArea = area;
        }
    }
    if (candidateArea > 0)
        return candidate;
    // The index comes from the caller and may not fit this list, so it is checked before use.
    if (mainScreen && *mainScreen >= 0 && *mainScreen < visibleFrames.size())
        return *mainScreen;
    return 0;
}

QRectF keepOnScreen(const QRectF& frame, const QRectF& visible)
{
    const qreal width = std::min(frame.width(), visible.width());
    const qreal height = std::min(frame.height(), visible.height());
    // On a screen from 0 to 1000, a frame at 900 that is 300 wide moves to 700. The width is
    // limited first, so the right-hand limit is never left of the screen's edge.
    const qreal x
        = std::min(std::max(frame.left(), visible.left()), visible.left() + visible.width() - width);
    const qreal y = std::min(std::max(frame.top(), visible.top()), visible.top() + visible.height() - height);
    return { x, y, width, height };
}

QRectF newWindowFrame(ScenePlacement placement, const QSizeF& size, const QRectF& visible)
{
    const QSizeF fitted = size.boundedTo(visible.size());
    const qreal middleTop = visible.top() + (visible.height() - fitted.height()) / 2;
    switch (placement) {
    case ScenePlacement::centred:
        return { QPointF(visible.left() + (visible.width() - fitted.width()) / 2, middleTop), fitted };
    case ScenePlacement::trailingEdge:
        return { QPointF(visible.left() + visible.width() - fitted.width(), middleTop), fitted };
    case ScenePlacement::platformDefault:
        break;
    }
    return { visible.topLeft(), fitted };
}

QRectF clubDefaultFrame(const QRectF& visible, qreal chrome)
{
    // The tighter limit wins: with 1600 × 1000 visible and a chrome of 100, the width is min(1280,
    // 1250) = 1250 and the height 100 + 750 = 850.
    const qreal width = std::min(visible.width() * 0.8, (visible.height() * 0.85 - chrome) * 5 / 3);
    const qreal height = chrome + width * 3 / 5;
    const QPointF middle = visible.center();
    return { middle.x() - width * 0.5, middle.y() - height * 0.5, width, height };
}

} // namespace tavren::FrameGeometry
