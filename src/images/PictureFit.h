#pragma once

// Fitting a picture to the window: the size it is shown at (aspect ratio
// kept, never enlarged), and the libjpeg scale M/8 to decode it at, the
// smallest whose output still covers that size, so that the smooth
// reduction that follows has every pixel it needs and no more.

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

} // namespace velkar
