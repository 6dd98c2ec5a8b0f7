#pragma once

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

} // namespace FrameGeometry

} // namespace tavren
