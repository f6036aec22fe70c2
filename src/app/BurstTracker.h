#pragma once

// The bursts of the job: which pictures a camera took one right after the
// other (see core/Bursts), kept in step with the job. Finding them needs
// every picture's date taken, camera and burst identifier: after each
// gather the shooting information of the whole job is asked for from the
// cache, on its workers, and the bursts are found again as it comes in.
// A camera's clock correction moves its pictures' times, so bursts follow
// the corrected times. A gap of 0 turns bursts off: nothing is read for
// them and no picture is in a burst.

#include "core/Bursts.h"

#include <QList>
#include <QObject>
#include <QTimer>

namespace velkar {

class JobModel;
class JobOrdering;
class ShootingInfoCache;

class BurstTracker : public QObject {
    Q_OBJECT
public:
    BurstTracker(JobModel& job, ShootingInfoCache& infos, const JobOrdering& ordering,
                 QObject* parent = nullptr);

    // The largest gap between two frames of a burst, in milliseconds; 0
    // turns bursts off.
    void setGapMs(qint64 gapMs);
    qint64 gapMs() const { return m_gapMs; }

    // Asks for the shooting information of every file of the job not read
    // yet (after a gather); the bursts are found again as it comes in.
    void readJob();

    // Where job row index stands in its burst, as far as the information
    // read so far tells; not in a burst for a row outside the job.
    BurstPlace placeOf(int index) const;
    // The job rows of the burst that holds index, in the burst's order (by
    // time taken); empty when index is in no burst.
    QList<int> membersOf(int index) const;

signals:
    // The bursts may have changed: information came in, the job changed,
    // the gap changed.
    void burstsChanged();

private:
    // Something the bursts depend on changed: they are found again when
    // next asked for.
    void markDirty();
    // Information came in: the bursts are found again when next asked for,
    // and burstsChanged goes out at once, but while a large job's
    // information comes in chunk after chunk, at most once per interval
    // until the last chunk.
    void infosCameIn();
    // Finds the bursts again when something changed since the last time.
    void ensureFound() const;

    JobModel& m_job;
    ShootingInfoCache& m_infos;
    const JobOrdering& m_ordering;
    qint64 m_gapMs = DefaultBurstGapMs;
    mutable bool m_dirty = true;
    QTimer m_quietTimer;      // runs for an interval after each notice
    bool m_noticeDue = false; // information came in while it ran
    mutable QList<BurstPlace> m_places;
    // For each burst number, its rows in the burst's order.
    mutable QList<QList<int>> m_members;
};

} // namespace velkar
