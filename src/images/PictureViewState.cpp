#include "images/PictureViewState.h"

#include <QtMath>

#include <cmath>

namespace velkar {

int PictureViewState::enlargement() const {
    return zoom ? zoomEnlargement(zoom) : 1;
}

QSize PictureViewState::viewSize() const {
    if (pictureSize.isEmpty())
        return QSize(0, 0);
    const QSizeF points = QSizeF(pictureSize * enlargement()) / deviceRatio;
    return QSize(int(std::ceil(points.width())), int(std::ceil(points.height())));
}

QSize PictureViewState::deviceArea() const {
    // On a screen of more than one device pixel a point, a fitted picture
    // is decoded and reduced for the device pixels, as sharp as the screen
    // allows.
    return QSize(int(viewportSize.width() * deviceRatio), int(viewportSize.height() * deviceRatio));
}

QRect PictureViewState::shownRegion() const {
    const qreal toPixels = deviceRatio / enlargement();
    const QRect pixels =
        QRectF(QPointF(-viewOrigin) * toPixels, QSizeF(viewportSize) * toPixels).toAlignedRect();
    return pixels & QRect(QPoint(0, 0), pictureSize);
}

QPointF PictureViewState::relativeCentre() const {
    const QSize view = viewSize();
    if (view.isEmpty())
        return QPointF(0.5, 0.5);
    const QPoint centre = QRect(QPoint(0, 0), viewportSize).center() - viewOrigin;
    return QPointF(qBound(0.0, double(centre.x()) / view.width(), 1.0),
                   qBound(0.0, double(centre.y()) / view.height(), 1.0));
}

QPointF PictureViewState::picturePointAt(const QPoint& viewportPoint) const {
    const QSize view = viewSize();
    if (fullSize.isEmpty() || view.isEmpty())
        return QPointF();
    const QPoint p = viewportPoint - viewOrigin;
    return QPointF(double(p.x()) * fullSize.width() / view.width(),
                   double(p.y()) * fullSize.height() / view.height());
}

QPointF PictureViewState::viewPointOf(const QPointF& picturePoint) const {
    const QSize view = viewSize();
    if (fullSize.isEmpty())
        return QPointF();
    return QPointF(picturePoint.x() * view.width() / fullSize.width(),
                   picturePoint.y() * view.height() / fullSize.height());
}

std::optional<RegionFocus> PictureViewState::focusAt(const QPointF& relativeCentre) const {
    if (!zoom)
        return std::nullopt;
    const QSize area = deviceArea();
    const int e = enlargement();
    return RegionFocus{relativeCentre,
                       QSize((area.width() + e - 1) / e, (area.height() + e - 1) / e)};
}

QPointF PictureViewState::centreAfterZoom(int newZoom, const QPointF& picturePoint,
                                          const QPoint& viewportPoint) const {
    if (fullSize.isEmpty() || !newZoom)
        return QPointF(0.5, 0.5);
    // Full-size picture pixels a point of the viewport spans at the zoom.
    const qreal perPoint = deviceRatio * 100.0 / newZoom;
    const QPointF offset =
        QPointF(QRect(QPoint(0, 0), viewportSize).center() - viewportPoint) * perPoint;
    const QPointF at = picturePoint + offset;
    return QPointF(qBound(0.0, at.x() / fullSize.width(), 1.0),
                   qBound(0.0, at.y() / fullSize.height(), 1.0));
}

QPoint PictureViewState::scrollBringing(const QPointF& viewPoint, const QPoint& viewportPoint,
                                        const QPoint& scroll) const {
    // Measured from where the view is now, whatever the alignment and the
    // scroll bars that just came or went did to it.
    const QPoint now = viewportPoint - viewOrigin;
    return scroll + QPoint(int(std::lround(viewPoint.x())) - now.x(),
                           int(std::lround(viewPoint.y())) - now.y());
}

} // namespace velkar
