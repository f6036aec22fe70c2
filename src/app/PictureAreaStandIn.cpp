/*
 * Covers the picture area while a picture loads: either the picture shown before at its former
 * rectangle, or a thumbnail fitted and centred, with a centred loading badge once the wait is
 * marked. The calls come in order: showPrevious starts a wait undimmed and without a thumbnail,
 * markWaiting dims it and adds the badge, showThumbnail replaces the previous picture, and clear
 * hides everything and releases both images. In paintEvent a thumbnail wins over the previous
 * picture.
 */
#include "app/PictureAreaStandIn.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace velkar {

PictureAreaStandIn::PictureAreaStandIn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pictureStandIn"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QString PictureAreaStandIn::loadingText() {
    return tr("読み込み中…");
}

void PictureAreaStandIn::showPrevious(const QImage& image, const QRectF& placed) {
    m_previous = image;
    m_previousPlace = placed;
    // A new wait drops the last thumbnail and mark, so nothing of the load before it shows.
    m_thumbnail = QImage();
    m_marked = false;
    show();
    // Raised above sibling overlays so the previous picture covers the area fully.
    raise();
    update();
}

void PictureAreaStandIn::markWaiting() {
    m_marked = true;
    show();
    raise();
    update();
}

void PictureAreaStandIn::showThumbnail(const QImage& thumbnail) {
    m_thumbnail = thumbnail;
    // Neither shows nor raises the widget and keeps the mark as it is: it only counts while a wait
    // is already showing.
    m_previous = QImage();
    update();
}

void PictureAreaStandIn::clear() {
    m_previous = QImage();
    m_thumbnail = QImage();
    m_marked = false;
    hide();
}

void PictureAreaStandIn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_thumbnail.isNull()) {
        // Enlarged to the area as the fitted picture will show, smoothed:
        // a few hundred pixels spread over the screen.
        const QSizeF fitted = QSizeF(m_thumbnail.size()).scaled(size(), Qt::KeepAspectRatio);
        // Example: a 160x120 thumbnail in an 800x400 area fits to 533.3x400 and starts 133.3 px
        // from the left.
        const QRectF placed(
            QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(placed, m_thumbnail);
    } else if (!m_previous.isNull()) {
        // Only the previous picture dims; a thumbnail is drawn at full opacity under the badge.
        if (m_marked)
            painter.setOpacity(0.35);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_previousPlace, m_previous);
        painter.setOpacity(1);
    }
    if (!m_marked)
        return;
    // The loading mark: a dark rounded box with the text, in the middle.
    const QString text = loadingText();
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The badge adds 16 px on each side of the text and 8 px above and below it.
    const QSize box = metrics.size(Qt::TextSingleLine, text) + QSize(32, 16);
    const QRectF badge(QPointF((width() - box.width()) / 2.0, (height() - box.height()) / 2.0),
                       box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(badge, 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace velkar
