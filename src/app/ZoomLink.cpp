/*
 * Keeps a list of picture areas and a parallel list of offsets, one per area, both rebuilt by
 * setAreas. A user move in one area reaches follow, which turns the pointer's point into a
 * fraction of that picture's size and removes the leader's offset. It then places every other area
 * so that this fraction, plus the area's own offset, lies under the pointer. m_following keeps the
 * moves this causes from being followed in turn.
 */
#include "app/ZoomLink.h"

#include "app/PictureArea.h"

#include <QScopedValueRollback>

namespace velkar {

namespace {

// The point of area's picture under viewportPoint, relative to the
// picture's full size; empty while it has no picture.
std::optional<QPointF> relativePointAt(const PictureArea& area, const QPoint& viewportPoint) {
    const QSize full = area.fullPictureSize();
    // Dividing by the full size needs a picture, so an area without one gives no point.
    if (full.isEmpty())
        return std::nullopt;
    const QPointF p = area.picturePointAt(viewportPoint);
    // Example: point (300, 200) of a 1200 x 800 picture gives (0.25, 0.25).
    return QPointF(p.x() / full.width(), p.y() / full.height());
}

} // namespace

ZoomLink::ZoomLink(QObject* parent) : QObject(parent) {}

void ZoomLink::setAreas(const QList<PictureArea*>& areas) {
    // QPointer turns null for an area already deleted, and that area is skipped.
    for (const QPointer<PictureArea>& area : std::as_const(m_areas)) {
        if (area)
            disconnect(area, nullptr, this, nullptr);
    }
    m_areas.clear();
    m_offsets.clear();
    for (PictureArea* area : areas) {
        m_areas.append(area);
        m_offsets.append(QPointF());
        connect(area, &PictureArea::movedByUser, this,
                [this, area](const QPoint& at, bool alone) { follow(area, at, alone); });
    }
}

void ZoomLink::toggleActualPixels() {
    const QScopedValueRollback following(m_following, true);
    // All go the same way, whatever state one of them was left in.
    bool anyZoomed = false;
    // If any area is zoomed, each zoomed one toggles back and none zooms in. Only when all fit
    // does each go to 100 % at its centre, shifted by its offset.
    for (const QPointer<PictureArea>& area : std::as_const(m_areas))
        anyZoomed = anyZoomed || (area && area->zoom() != 0);
    for (qsizetype i = 0; i < m_areas.size(); ++i) {
        PictureArea* area = m_areas.at(i);
        if (!area)
            continue;
        if (anyZoomed) {
            if (area->zoom() != 0)
                area->toggleActualPixels();
            continue;
        }
        const QSize full = area->fullPictureSize();
        const QPoint centre(area->clientWidth() / 2, area->clientHeight() / 2);
        // Example: an offset of (0.1, 0) puts the point 60 % across the picture under the centre.
        const QPointF relative = QPointF(0.5, 0.5) + m_offsets.at(i);
        area->zoomTo(100, QPointF(relative.x() * full.width(), relative.y() * full.height()),
                     centre);
    }
}

void ZoomLink::follow(PictureArea* leader, const QPoint& viewportPoint, bool alone) {
    if (m_following)
        return;
    const qsizetype leaderAt = m_areas.indexOf(leader);
    if (leaderAt < 0)
        return;
    const std::optional<QPointF> leaderPoint = relativePointAt(*leader, viewportPoint);
    if (!leaderPoint)
        return;
    if (alone) {
        // The leader's picture moved against the others: its offset is how
        // far its point under the pointer now lies from theirs.
        for (qsizetype i = 0; i < m_areas.size(); ++i) {
            if (i == leaderAt || !m_areas.at(i))
                continue;
            if (const auto other = relativePointAt(*m_areas.at(i), viewportPoint)) {
                // Example: the leader's point is 0.6 and another area's is 0.5 with offset 0.1.
                // Their common point is 0.4, so the leader's offset becomes 0.2.
                m_offsets[leaderAt] = *leaderPoint - (*other - m_offsets.at(i));
                return;
            }
        }
        return;
    }
    const QScopedValueRollback following(m_following, true);
    const QPointF common = *leaderPoint - m_offsets.at(leaderAt);
    const int zoom = leader->zoom();
    for (qsizetype i = 0; i < m_areas.size(); ++i) {
        PictureArea* area = m_areas.at(i);
        if (i == leaderAt || !area)
            continue;
        const QSize full = area->fullPictureSize();
        const QPointF relative = common + m_offsets.at(i);
        const QPointF point(relative.x() * full.width(), relative.y() * full.height());
        if (area->zoom() != zoom)
            area->zoomTo(zoom, point, viewportPoint);
        else if (zoom != 0 && !full.isEmpty())
            area->showPointAt(point, viewportPoint);
    }
}

} // namespace velkar
