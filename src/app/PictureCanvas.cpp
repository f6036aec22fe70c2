#include "app/PictureCanvas.h"

#include "images/Picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace velkar {

void PictureCanvas::paintEvent(QPaintEvent* event) {
    const QRect exposed = event->rect();
    QPainter painter(this);
    if (!m_picture) {
        painter.fillRect(exposed, Qt::white);
        return;
    }
    const Picture& picture = *m_picture;
    const QImage& image = picture.image();
    // Points of the view per pixel of the image: the zoom's enlargement
    // over the screen's device pixels a point.
    const qreal factor = m_enlargement / devicePixelRatioF();
    const QRectF placed(QPointF(picture.imageOrigin()) * factor, QSizeF(image.size()) * factor);
    if (image.isNull() || !placed.contains(QRectF(exposed))) {
        if (m_backdrop && !m_backdrop->isNull() && !size().isEmpty()) {
            // The picture as it was shown before the zoom changed, stretched
            // over the new size where the new decode has not arrived, so
            // that the place looked at shows at once.
            const QImage& backdrop = *m_backdrop;
            const qreal sx = qreal(backdrop.width()) / width();
            const qreal sy = qreal(backdrop.height()) / height();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(exposed), backdrop,
                              QRectF(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx,
                                     exposed.height() * sy));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        } else {
            // A JPEG picture refused before any row was made: blank, like
            // the rest of a damaged one.
            painter.fillRect(exposed, Qt::white);
        }
        if (image.isNull())
            return;
    }
    // Pixel for pixel, never smoothed: at 100 % and above the user looks at
    // single pixels. A zoomed picture's image holds only the part decoded,
    // which sits at its origin.
    const QRect inPicture =
        QRectF(QPointF(exposed.topLeft()) / factor, QSizeF(exposed.size()) / factor)
            .toAlignedRect();
    const QRect source = inPicture.translated(-picture.imageOrigin()) & image.rect();
    if (source.isEmpty())
        return;
    if (!qFuzzyCompare(factor, 1.0))
        painter.scale(factor, factor);
    painter.drawImage(source.topLeft() + picture.imageOrigin(), image, source);
}

} // namespace velkar
