// The picture area's overlays: the stand-in while a picture comes, the
// first-start hint, the note that confirms a key, the shooting information
// and the mark of a video's poster. Kept apart from the
// scrolling and zooming in PictureArea.cpp.

#include "app/PictureArea.h"
#include "app/PictureAreaConfirmation.h"
#include "app/PictureAreaHint.h"
#include "app/PictureAreaShootingInfo.h"
#include "app/PictureAreaStandIn.h"
#include "app/PictureAreaVideoMark.h"

#include <utility>

namespace velkar {

void PictureArea::keepPreviousForStandIn() {
    const Picture& picture = m_shown.picture();
    const QImage& image = picture.image();
    // Nothing shows now (a decode before was abandoned): the last picture
    // that did stays.
    if (image.isNull() || m_view->isHidden())
        return;
    const qreal factor = viewState().enlargement() / devicePixelRatioF();
    const QPointF origin = m_view->mapTo(viewport(), QPoint(0, 0));
    m_previousImage = image;
    m_previousPlace =
        QRectF(origin + QPointF(picture.imageOrigin()) * factor, QSizeF(image.size()) * factor);
}

void PictureArea::onFrameWaited() {
    if (!isDecoding())
        return;
    m_standIn->markWaiting();
    if (!m_pendingThumbnail.isNull())
        m_standIn->showThumbnail(std::exchange(m_pendingThumbnail, QImage()));
}

void PictureArea::onPreview(const QImage& thumbnail) {
    if (!isDecoding() || !m_view->isHidden())
        return;
    // Before the frame has passed the picture itself may still come at
    // once: no flash of the thumbnail then.
    if (m_standIn->isWaitingMarked())
        m_standIn->showThumbnail(thumbnail);
    else
        m_pendingThumbnail = thumbnail;
}

void PictureArea::placeOverlays() {
    const QRect area = viewport()->rect();
    m_standIn->setGeometry(area);
    m_hint->placeIn(area);
    m_confirmation->place();
    m_shootingInfo->place();
    m_videoMark->place();
}

void PictureArea::setShootingInfo(const QList<ShootingInfoRow>& rows) {
    m_shootingInfo->setRows(rows);
    m_shootingInfo->setVisible(!rows.isEmpty());
}

QList<ShootingInfoRow> PictureArea::shootingInfo() const {
    return m_shootingInfo->isHidden() ? QList<ShootingInfoRow>() : m_shootingInfo->rows();
}

bool PictureArea::isVideoMarked() const {
    return m_videoMark->isVisible();
}

QString PictureArea::videoMarkText() const {
    return m_videoMark->duration();
}

void PictureArea::showConfirmation(const QString& text) {
    if (text.isEmpty())
        return;
    m_confirmation->showText(text);
}

QString PictureArea::confirmationText(const JobModel& job, int destIndex) {
    return PictureAreaConfirmation::textFor(job, destIndex);
}

QString PictureArea::confirmation() const {
    return m_confirmation->isVisible() ? m_confirmation->text() : QString();
}

void PictureArea::setOpenAction(QAction* command) {
    m_hint->setOpenAction(command);
    placeOverlays();
}

bool PictureArea::isHintShown() const {
    return m_hint->isVisible();
}

QString PictureArea::hintText() const {
    return m_hint->text();
}

bool PictureArea::isWaitingMarked() const {
    return m_standIn->isVisible() && m_standIn->isWaitingMarked();
}

QImage PictureArea::standInThumbnail() const {
    return m_standIn->isVisible() ? m_standIn->thumbnail() : QImage();
}

} // namespace velkar
