#include "app/JobOrdering.h"

#include "app/CommandGuard.h"
#include "app/ShootingInfoCache.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"

#include <QHash>

#include <utility>

namespace velkar {

JobOrdering::JobOrdering(JobModel& job, ShootingInfoCache& infos, CommandGuard& guard,
                         StatusSink& status, std::function<void()> afterReorder, QObject* parent)
    : QObject(parent), m_job(job), m_infos(infos), m_guard(guard), m_status(status),
      m_afterReorder(std::move(afterReorder)) {
    connect(&m_infos, &ShootingInfoCache::progress, this, &JobOrdering::showProgress);
    connect(&m_infos, &ShootingInfoCache::queueDone, this, [this] {
        if (m_showingProgress) {
            m_showingProgress = false;
            m_status.showMessage(QString());
        }
    });
    // Each chunk of information may be the last one missing: the queue's
    // end, or the picture on screen read beside it.
    connect(&m_infos, &ShootingInfoCache::infosRead, this, [this] {
        if (!m_pending && m_whenAllRead.isEmpty())
            return;
        const QStringList unread = unreadFiles();
        if (!unread.isEmpty()) {
            // Files that came in meanwhile, which nobody asked for yet.
            if (!m_infos.isReading())
                m_infos.request(unread);
            return;
        }
        if (m_pending)
            applyWhenReady();
        const QList<std::function<void()>> waiting = std::exchange(m_whenAllRead, {});
        for (const auto& done : waiting)
            done();
    });
    connect(&m_guard, &CommandGuard::busyChanged, this, [this](bool busy) {
        if (!busy && m_pending)
            applyWhenReady();
    });
}

void JobOrdering::setOrder(JobOrder order) {
    m_order = order;
    m_pending = true;
    applyWhenReady();
}

void JobOrdering::filesAdded(bool replaced) {
    // In the order as gathered, new files belong at the end, where they are.
    if (m_order == JobOrder::Gathered)
        return;
    m_goToFirst = replaced;
    // The caller shows the first file of the list once this returns: what
    // the user sees until a late reorder.
    m_shownAtGather = replaced && m_job.fileCount() > 0 ? m_job.file(0) : QString();
    m_pending = true;
    // The caller is the gather or the opening itself, which holds the
    // guard; no run can be under way.
    applyWhenReady(true);
    // In order at once (by name, or with every date known): the caller's
    // own step to the first file finds it in place.
    if (!m_pending)
        m_goToFirst = false;
}

QString JobOrdering::cameraOf(const ShootingInfo& info) {
    return info.hasExifDate() ? info.cameraKey() : QString();
}

QStringList JobOrdering::unreadFiles() const {
    QStringList unread;
    for (const JobEntry& entry : m_job.entries()) {
        if (!m_infos.find(entry.file))
            unread.append(entry.file);
    }
    return unread;
}

void JobOrdering::applyWhenReady(bool guardHeldByCaller) {
    if (isTimeOrder(m_order)) {
        const QStringList unread = unreadFiles();
        if (!unread.isEmpty()) {
            m_infos.request(unread);
            return; // back here when the queue is done
        }
    }
    if (m_guard.isBusy() && !guardHeldByCaller)
        return; // back here when the guard is free
    m_pending = false;
    reorderNow();
}

std::optional<qint64> JobOrdering::takenTime(const JobEntry& entry) const {
    const ShootingInfo* info = m_infos.find(entry.file);
    if (!info || !info->taken.isValid())
        return std::nullopt;
    const qint64 shift = info->hasExifDate() ? entry.timeShift : 0;
    return info->taken.toMSecsSinceEpoch() + shift * 1000;
}

void JobOrdering::reorderNow() {
    spreadCameraShifts();
    EntryTime time;
    if (m_order == JobOrder::DateTaken) {
        time = [this](const JobEntry& entry) { return takenTime(entry); };
    } else if (m_order == JobOrder::Modified) {
        time = [this](const JobEntry& entry) -> std::optional<qint64> {
            const ShootingInfo* info = m_infos.find(entry.file);
            if (!info || !info->modified.isValid())
                return std::nullopt;
            return info->modified.toMSecsSinceEpoch();
        };
    }
    const QList<int> order = sortedOrder(m_job.entries(), m_order, time);
    bool changed = false;
    for (int k = 0; k < order.size() && !changed; ++k)
        changed = order.at(k) != k;
    const bool goToFirst = std::exchange(m_goToFirst, false) && m_job.fileCount() > 0 &&
                           m_job.currentFile() == m_shownAtGather;
    if (!changed)
        return;
    m_job.reorder(order);
    if (goToFirst)
        m_job.setCurrentIndex(0);
    if (m_afterReorder)
        m_afterReorder();
    emit reordered();
}

void JobOrdering::spreadCameraShifts() {
    QHash<QString, qint64> shifts;
    for (const JobEntry& entry : m_job.entries()) {
        if (entry.timeShift == 0)
            continue;
        if (const ShootingInfo* info = m_infos.find(entry.file))
            shifts.insert(cameraOf(*info), entry.timeShift);
    }
    shifts.remove(QString());
    if (shifts.isEmpty())
        return;
    bool changed = false;
    for (int i = 0; i < m_job.fileCount(); ++i) {
        if (m_job.entry(i).timeShift != 0)
            continue;
        const ShootingInfo* info = m_infos.find(m_job.file(i));
        if (!info)
            continue;
        const auto found = shifts.constFind(cameraOf(*info));
        if (found != shifts.constEnd()) {
            m_job.setTimeShift(i, *found);
            changed = true;
        }
    }
    if (changed)
        emit timeShiftsChanged();
}

void JobOrdering::setCameraTimeShift(const QString& camera, qint64 seconds) {
    for (int i = 0; i < m_job.fileCount(); ++i) {
        const ShootingInfo* info = m_infos.find(m_job.file(i));
        if (info && info->hasExifDate() && cameraOf(*info) == camera)
            m_job.setTimeShift(i, seconds);
    }
    emit timeShiftsChanged();
    if (m_order == JobOrder::DateTaken) {
        m_pending = true;
        applyWhenReady();
    }
}

void JobOrdering::whenAllRead(std::function<void()> done) {
    const QStringList unread = unreadFiles();
    if (unread.isEmpty()) {
        done();
        return;
    }
    m_whenAllRead.append(std::move(done));
    m_infos.request(unread);
}

void JobOrdering::showProgress(qsizetype done, qsizetype total) {
    if (total < 2 * 128 && !m_showingProgress)
        return; // a few files: in before anyone could read a count
    m_showingProgress = true;
    m_status.showMessage(tr("撮影日時を読み込み中 (%1/%2)").arg(done).arg(total));
}

} // namespace velkar
