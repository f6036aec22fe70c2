#pragma once

// Where a picture area looks: the zoom, the picture's size, the visible
// area and where the picture sits in it, with the mappings between points
// of the full-size picture, of the shown picture (the view) and of the
// visible area (the viewport). A value, without a widget: the picture area
// fills one in from its scroll bars and asks it where things are.
//
// Three kinds of coordinates: the full-size picture's pixels; the view's
// points (the picture as shown, enlarged by the zoom, in device-independent
// points); the viewport's points. The picture's pixels are device pixels: at
// 100 % one picture pixel takes one device pixel, so on a screen of two
// device pixels a point the view is half the picture's size in points.

#include "images/PictureFit.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>

namespace velkar {

struct PictureViewState {
    // A percentage of ZoomSteps, or 0 for the chosen scale (fit, fixed or
    // automatic), which shows the picture at its decoded size.
    int zoom = 0;
    // Device pixels a point.
    qreal deviceRatio = 1;
    // The picture at its decoded scale (Picture::size()), and at 100 %.
    QSize pictureSize;
    QSize fullSize;
    // The visible area, in points.
    QSize viewportSize;
    // Where the view's top-left corner sits in the viewport: negative when
    // scrolled, positive when a small or fitted picture is centred.
    QPoint viewOrigin;

    // How many times the view enlarges the decoded picture: the zoom's
    // whole enlargement (1 or 2), 1 at the chosen scale.
    int enlargement() const;
    // The view's size in points, rounded up; 0 x 0 without a picture.
    QSize viewSize() const;
    // The visible area in device pixels, which a fitted picture fills.
    QSize deviceArea() const;
    // The part of the picture (in its pixels at its decoded scale) the
    // viewport shows, clipped to the picture.
    QRect shownRegion() const;
    // The picture point at the viewport's centre, as a fraction of the
    // view's size, each within 0 .. 1; the middle when there is no view.
    QPointF relativeCentre() const;
    // The point of the full-size picture under viewportPoint; the origin
    // when there is no picture.
    QPointF picturePointAt(const QPoint& viewportPoint) const;
    // The view's point that shows picturePoint of the full-size picture.
    QPointF viewPointOf(const QPointF& picturePoint) const;
    // Where a zoomed area looking at relativeCentre looks, for the decoding
    // of the part it shows; none unless zoomed.
    std::optional<RegionFocus> focusAt(const QPointF& relativeCentre) const;
    // The picture point the viewport's centre comes to, relative to the
    // picture's size, once the picture at zoom has picturePoint (of the
    // full-size picture) under viewportPoint; the middle when zoom is 0 or
    // there is no picture.
    QPointF centreAfterZoom(int zoom, const QPointF& picturePoint,
                            const QPoint& viewportPoint) const;
    // The scroll positions that bring viewPoint under viewportPoint, from
    // the positions scroll that gave viewOrigin (before any bound).
    QPoint scrollBringing(const QPointF& viewPoint, const QPoint& viewportPoint,
                          const QPoint& scroll) const;
};

} // namespace velkar
