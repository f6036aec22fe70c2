#pragma once

// Keeps the job in the order the user chose (View > Sort): as gathered, by
// date taken, by name or by modification time. Choosing an order reorders
// the whole job; files gathered later are merged into their places. The
// current file and every assignment stay as they are: only places change.
//
// The two orders by time need each file's shooting information, which the
// cache reads on workers; meanwhile the window works as always and the
// message panel shows how far the reading is. The job is reordered when
// the last date is in, and never while a command holds the guard (a run
// counts on the places of its files): then it waits until the guard is free.
//
// It also applies the correction of a camera's clock: every picture of the
// camera gets the same correction, a picture of it gathered later too.

#include "core/JobOrder.h"

#include <QObject>
#include <QString>
#include <functional>

namespace velkar {

class CommandGuard;
class JobModel;
class ShootingInfoCache;
class StatusSink;
struct JobEntry;
struct ShootingInfo;

class JobOrdering : public QObject {
    Q_OBJECT
public:
    // afterReorder shows the job in its new order (the file box, the
    // position); called after each reorder the job makes.
    JobOrdering(JobModel& job, ShootingInfoCache& infos, CommandGuard& guard, StatusSink& status,
                std::function<void()> afterReorder, QObject* parent = nullptr);

    JobOrder order() const { return m_order; }
    // Chooses the order and puts the job in it (now, or when the dates are
    // in).
    void setOrder(JobOrder order);
    // Files came into the job (a gather, an added file): they are merged
    // into the order. When they replaced the job's files, the view goes to
    // the first file of the new order, unless the user has moved on from
    // the file shown meanwhile. Nothing to do for the order as gathered.
    void filesAdded(bool replaced);
    // Whether a reorder waits for dates or for the guard.
    bool isPending() const { return m_pending; }

    // The camera of a picture's shooting information, as the correction
    // groups pictures; empty for a picture whose time is not the camera's
    // (it has no date taken).
    static QString cameraOf(const ShootingInfo& info);
    // Gives every picture of camera (see cameraOf) the correction of
    // seconds, and reorders a job in the order by date taken. The pictures'
    // information must have been read: call whenAllRead first.
    void setCameraTimeShift(const QString& camera, qint64 seconds);
    // Reads the shooting information of every file of the job, then calls
    // done (at once when all is read).
    void whenAllRead(std::function<void()> done);

    // The time the order by date taken gives entry: the date taken with its
    // correction; empty when not read.
    std::optional<qint64> takenTime(const JobEntry& entry) const;

signals:
    void reordered();
    // Some entries' clock corrections changed (the job says nothing of it:
    // a correction is no data its views show).
    void timeShiftsChanged();

private:
    // Reorders now when every file's time is in and the guard is free (or
    // held by the caller itself); otherwise asks for what is missing and
    // waits.
    void applyWhenReady(bool guardHeldByCaller = false);
    void reorderNow();
    // The entries of a camera whose correction is known take it: a picture
    // gathered after the correction.
    void spreadCameraShifts();
    QStringList unreadFiles() const;
    void showProgress(qsizetype done, qsizetype total);

    JobModel& m_job;
    ShootingInfoCache& m_infos;
    CommandGuard& m_guard;
    StatusSink& m_status;
    std::function<void()> m_afterReorder;
    JobOrder m_order = JobOrder::Gathered;
    bool m_pending = false;
    // A replacing gather waits for its dates: the file shown meanwhile, and
    // whether the view is to go to the first file when they are in.
    bool m_goToFirst = false;
    QString m_shownAtGather;
    bool m_showingProgress = false;
    QList<std::function<void()>> m_whenAllRead;
};

} // namespace velkar
