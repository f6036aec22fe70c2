#pragma once

// Fitting a picture to the window: the size it is shown at (aspect ratio
// kept, never enlarged), and the libjpeg scale M/8 to decode it at, the
// smallest whose output still covers that size, so that the smooth
// reduction that follows has every pixel it needs and no more.

#include <QPointF>
#include <QRect>
#include <QSize>

namespace velkar {

// full fitted into area with its aspect ratio kept, never larger than full;
// each side at least 1 pixel. An empty area leaves full as it is.
QSize fittedSize(const QSize& full, const QSize& area);

// The smallest M in 1..8 for which libjpeg's output at M/8 (each side
// rounded up, as libjpeg does) is at least fitted on both sides.
int fitScaleEighths(const QSize& full, const QSize& fitted);

// fitted's width as a whole percentage of full's, rounded.
int fitPercent(const QSize& full, const QSize& fitted);

// The zoom steps Ctrl+wheel passes through, as percentages of the full
// size, beside the scale the user chose (0 below: fit, a fixed scale or the
// automatic one).
inline constexpr int ZoomSteps[] = {25, 50, 100, 200};

// The zoom one wheel step in (or out) from current, a percentage of
// ZoomSteps or 0 for the chosen scale, which shows the picture at
// chosenPercent: the chosen scale takes its place among the steps by its
// percentage (in place of a step of the same percentage); past either end
// the zoom stays as it is.
int nextZoom(int current, int chosenPercent, bool zoomIn);

// libjpeg's reduction (a scale index, 0 to 2) and the whole enlargement
// (1 or 2) that together show a picture at percent of ZoomSteps.
int zoomDecodeScale(int percent);
int zoomEnlargement(int percent);

// Where a zoomed view looks: the picture point at the middle of the visible
// area, as a fraction of the picture's size, and how much of the picture the
// area shows, in pixels of the picture at its decoded scale.
struct RegionFocus {
    QPointF centre;
    QSize visible;
    bool operator==(const RegionFocus&) const = default;
};

// Decoded around what the area shows, on every side: a drag or a scroll of
// this much needs no new decode. 128 pixels are a fast flick's worth
// between two paints, and cost a 1280 x 800 view about 60 % more pixels,
// far less than the rows libjpeg must read through anyway.
inline constexpr int RegionMargin = 128;

// The part of a picture of size picture that an area looking at focus
// shows: centred on focus where it can be, moved inside the picture where
// it would leave it (as the scroll bars stop at the edges), and clipped to
// the picture when the area is the larger.
QRect visibleRegion(const QSize& picture, const RegionFocus& focus);
// visible widened by RegionMargin on every side, within the picture; none
// when nothing is visible.
QRect regionToDecode(const QRect& visible, const QSize& picture);

} // namespace velkar
