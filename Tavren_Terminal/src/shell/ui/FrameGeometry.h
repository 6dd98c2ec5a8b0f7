#pragma once

#include "shell/ui/Scene.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace tavren {

// The arithmetic of restoring window frames, on plain rectangles so that any screen layout can be checked.
// Frames include the window furniture; screens are given by their visible (available) frames.
namespace FrameGeometry {

// The screen whose visible frame overlaps `frame` most (ties keep the earlier screen); when none overlaps,
// the main screen, else the first.  Absent only without screens.
std::optional<qsizetype> bestScreen(
    const QRectF& frame, const QList<QRectF>& visibleFrames, std::optional<qsizetype> mainScreen);

// Shrunk to fit `visible` where it does not, then moved the least distance that brings it wholly inside.
QRectF keepOnScreen(const QRectF& frame, const QRectF& visible);

// A club or game window: content 5 : 3, at most 80 % of the visible width and 85 % of its height, centred.
// `chrome` is the height of the furniture above and below the content.
QRectF clubDefaultFrame(const QRectF& visible, qreal chrome);

// Where a window with no stored frame opens: its frame (content and furniture) of `size`, shrunk to fit
// `visible` (the available area of the screen it opens on, in device-independent pixels) where it does not,
// then centred, or set against the right edge and centred from top to bottom.  The platform's own placement
// is the window manager's; this gives it the fitted size at the top left.
QRectF newWindowFrame(ScenePlacement placement, const QSizeF& size, const QRectF& visible);

} // namespace FrameGeometry

} // namespace tavren
