#pragma once

// Pictures shown side by side that zoom and move together: a double-click,
// Ctrl+wheel or a drag in one picture area brings every other area to the
// same zoom with the same point of its picture under the pointer, measured
// relative to each picture's size, so that frames of different sizes (a
// crop, a phone's and a camera's) stay on the same spot. A drag with Shift
// moves one area alone, to line up a frame whose camera moved a little; the
// offset it makes is kept through the moves that follow, until the areas
// are linked anew.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QPoint;

namespace velkar {

class PictureArea;

class ZoomLink : public QObject {
    Q_OBJECT
public:
    explicit ZoomLink(QObject* parent = nullptr);

    // Links these areas (and forgets the ones linked before and every
    // offset).
    void setAreas(const QList<PictureArea*>& areas);
    // Ctrl+1 for every area at once: from the chosen scale to 100 % at the
    // pictures' centres, and back.
    void toggleActualPixels();
    // The offset, relative to the picture's size, that Shift-drags gave the
    // area at position i of the list.
    QPointF offsetOf(int i) const { return m_offsets.value(i); }

private:
    void follow(PictureArea* leader, const QPoint& viewportPoint, bool alone);

    QList<QPointer<PictureArea>> m_areas;
    QList<QPointF> m_offsets;
    // Moving the other areas: their own moves are not followed again.
    bool m_following = false;
};

} // namespace velkar
