/*
 * Decides, as pure functions of rows and sizes, which candidates the compare view steps through
 * against a pinned reference, which frames of a long burst the survey shows, and the survey's
 * grid. None keeps state or depends on call order.
 */
#include "core/ComparisonOrder.h"

#include <QSet>
#include <algorithm>

namespace velkar {

CandidateOrder candidateOrder(int fileCount, int reference, const QList<int>& burst) {
    CandidateOrder order;
    if (reference < 0 || reference >= fileCount)
        return order;
    const QSet<int> inBurst(burst.cbegin(), burst.cend());
    // The burst is placed as one block at the job row of its lowest index.
    const int burstStart = burst.isEmpty() ? -1 : *std::min_element(burst.cbegin(), burst.cend());
    order.rows.reserve(fileCount - 1);
    int referenceAt = -1;
    for (int row = 0; row < fileCount; ++row) {
        if (row == burstStart) {
            for (int frame : burst) {
                // referenceAt is the index the next row will take, so the candidate starts on the
                // row after the reference.
                if (frame == reference)
                    referenceAt = int(order.rows.size());
                else if (frame >= 0 && frame < fileCount)
                    order.rows.append(frame);
            }
            continue;
        }
        if (inBurst.contains(row))
            continue;
        if (row == reference)
            referenceAt = int(order.rows.size());
        else
            order.rows.append(row);
    }
    if (!order.rows.isEmpty())
        order.start = std::min(referenceAt, int(order.rows.size()) - 1);
    return order;
}

QList<int> surveyedFrames(const QList<int>& burst, int position) {
    const int size = int(burst.size());
    if (size <= MaxSurveyPictures)
        return burst;
    // Example: 20 frames, position 15: clamp(9, 0, 8) gives 8, so frames 8 to 19.
    const int first = std::clamp(position - MaxSurveyPictures / 2, 0, size - MaxSurveyPictures);
    return burst.mid(first, MaxSurveyPictures);
}

QSize surveyGrid(int count, const QSize& area, double aspect) {
    if (count <= 0 || area.isEmpty() || aspect <= 0)
        return QSize(std::max(count, 0), count > 0 ? 1 : 0);
    QSize best(count, 1);
    double bestArea = -1;
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        // A column count that leaves a whole row empty is never better.
        if ((rows - 1) * columns >= count)
            continue;
        const double cellWidth = double(area.width()) / columns;
        const double cellHeight = double(area.height()) / rows;
        const double width = std::min(cellWidth, cellHeight * aspect);
        const double pictureArea = width * (width / aspect);
        // Only a gain of more than half a square pixel replaces the best, so near ties keep the
        // grid with fewer columns.
        if (pictureArea > bestArea + 0.5) {
            bestArea = pictureArea;
            best = QSize(columns, rows);
        }
    }
    return best;
}

} // namespace velkar
