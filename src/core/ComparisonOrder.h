#pragma once

// The orders the compare view and the burst survey go through, and the grid
// the survey lays its pictures out in. Pure functions of rows and sizes, so
// that the views only show what these decide.

#include <QList>
#include <QSize>

namespace velkar {

// The pictures a candidate steps through against a pinned reference: the
// job's rows in order, except that the reference's burst comes first, as
// one run in the burst's order where its earliest frame stands in the job,
// even when another camera's pictures lie between its frames. The
// reference itself is left out.
struct CandidateOrder {
    QList<int> rows;
    // Where the candidate starts: the picture after the reference (in its
    // burst, or in the job), or the one before when the reference is last.
    int start = -1;
};

// fileCount: the job's size; burst: the reference's burst in its order
// (empty when it is in none).
CandidateOrder candidateOrder(int fileCount, int reference, const QList<int>& burst);

// The most pictures the survey shows at once.
inline constexpr int MaxSurveyPictures = 12;

// Of a burst longer than the survey shows, the frames around the one at
// position (an index into burst): a run of at most MaxSurveyPictures that
// holds it, as near the middle as the burst's ends allow.
QList<int> surveyedFrames(const QList<int>& burst, int position);

// The columns (width) and rows (height) that show count pictures of the
// aspect ratio aspect (width / height) largest in area: the grid that uses
// the window's width best.
QSize surveyGrid(int count, const QSize& area, double aspect);

} // namespace velkar
