#include "app/BurstTracker.h"

#include "app/JobOrdering.h"
#include "app/ShootingInfoCache.h"
#include "core/JobModel.h"
#include "sorting/RawPairing.h"
#include "util/PictureKind.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace velkar {

namespace {

// The least time between two notices of information coming in. Every
// notice makes the status panel and the overview ask for the bursts, which
// finds them in the whole job again; a job of 100,000 pictures is read in
// some 800 chunks.
constexpr int NoticeIntervalMs = 250;

// For each job row, the row whose burst place it shares, or -1 for a row
// that is a picture of its own.
//
// With pairing turned off in the settings, a RAW and the JPEG (or HEIC) of
// the same shot are two entries of the job. They are still one frame: the
// camera pressed its shutter once, and a burst of eight shown as "16" or a
// pair counted as a burst of two would mislead. So the RAW rides along with
// its picture here too: it is left out when bursts are found and shows its
// picture's place. The rule is the one pairing follows (one picture and
// one RAW of the name, letter case ignored); where it cannot pick one
// pair, every file stays a frame of its own.
QList<int> rawsRidingAlong(const QList<JobEntry>& entries) {
    QStringList files;
    files.reserve(entries.size());
    // An entry with a companion is a pair already, and takes no other.
    for (const JobEntry& entry : entries)
        files.append(entry.companions.isEmpty() ? entry.file : QString());
    QList<int> partner(entries.size(), -1);
    for (const ShotFiles& shot : shotsOf(files, false)) {
        if (shot.rawRides())
            partner[shot.raw] = int(shot.picture);
    }
    return partner;
}

bool hasRaw(const QList<JobEntry>& entries) {
    return std::any_of(entries.cbegin(), entries.cend(), [](const JobEntry& entry) {
        return pictureRoleOf(entry.file) == PictureRole::Raw;
    });
}

} // namespace

BurstTracker::BurstTracker(JobModel& job, ShootingInfoCache& infos, const JobOrdering& ordering,
                           QObject* parent)
    : QObject(parent), m_job(job), m_infos(infos), m_ordering(ordering) {
    // Files that come, go or move change the rows the bursts are kept by;
    // an assignment changes nothing here, and is the common change.
    const auto changed = [this] { markDirty(); };
    connect(&m_job, &QAbstractItemModel::modelReset, this, changed);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, changed);
    // A companion added or taken away makes or parts a RAW+JPEG pair.
    connect(&m_job, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(JobModel::CompanionsRole))
                    markDirty();
            });
    connect(&m_ordering, &JobOrdering::timeShiftsChanged, this, changed);
    connect(&m_infos, &ShootingInfoCache::infosRead, this, &BurstTracker::infosCameIn);
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(NoticeIntervalMs);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_noticeDue, false))
            infosCameIn();
    });
    // The last chunk is told at once: nothing comes after it to wait for.
    connect(&m_infos, &ShootingInfoCache::queueDone, this, [this] {
        if (std::exchange(m_noticeDue, false)) {
            m_quietTimer.start();
            emit burstsChanged();
        }
    });
}

void BurstTracker::setGapMs(qint64 gapMs) {
    gapMs = qMax<qint64>(0, gapMs);
    if (gapMs == m_gapMs)
        return;
    const bool turnedOn = m_gapMs <= 0 && gapMs > 0;
    m_gapMs = gapMs;
    m_dirty = true;
    emit burstsChanged();
    // Nothing was read for bursts while they were off.
    if (turnedOn)
        readJob();
}

void BurstTracker::readJob() {
    if (m_gapMs <= 0)
        return;
    QStringList unread;
    for (const JobEntry& entry : m_job.entries()) {
        if (!m_infos.find(entry.file))
            unread.append(entry.file);
    }
    m_infos.request(unread);
}

BurstPlace BurstTracker::placeOf(int index) const {
    ensureFound();
    return index >= 0 && index < m_places.size() ? m_places.at(index) : BurstPlace();
}

QList<int> BurstTracker::membersOf(int index) const {
    const BurstPlace place = placeOf(index);
    return place.inBurst() ? m_members.at(place.burst) : QList<int>();
}

void BurstTracker::markDirty() {
    m_dirty = true;
    // Off, there are no bursts to change.
    if (m_gapMs > 0)
        emit burstsChanged();
}

void BurstTracker::infosCameIn() {
    m_dirty = true;
    if (m_gapMs <= 0)
        return;
    // Spaced out only while more is on its way; a picture read on its own
    // (the one on screen) is told at once.
    if (m_quietTimer.isActive() && m_infos.isReading()) {
        m_noticeDue = true;
        return;
    }
    m_quietTimer.start();
    emit burstsChanged();
}

void BurstTracker::ensureFound() const {
    if (!m_dirty)
        return;
    m_dirty = false;
    const QList<JobEntry>& entries = m_job.entries();
    m_places = QList<BurstPlace>(entries.size());
    m_members.clear();
    if (m_gapMs <= 0 || entries.isEmpty())
        return;

    const QList<int> partner =
        hasRaw(entries) ? rawsRidingAlong(entries) : QList<int>(entries.size(), -1);
    // A camera's correction is every picture's of it, also of one gathered
    // after it was made, which has none of its own yet; the order by time
    // gives it the same.
    QHash<QString, qint64> cameraShifts;
    for (const JobEntry& entry : entries) {
        if (entry.timeShift == 0)
            continue;
        if (const ShootingInfo* info = m_infos.find(entry.file); info && info->hasExifDate())
            cameraShifts.insert(JobOrdering::cameraOf(*info), entry.timeShift);
    }

    // The frames: every row but the RAWs riding along, with what the
    // information read so far says of them.
    QList<int> rowOfShot;
    QList<BurstShot> shots;
    rowOfShot.reserve(entries.size());
    shots.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        if (partner.at(i) >= 0)
            continue;
        BurstShot shot;
        const JobEntry& entry = entries.at(i);
        // A file's modification time says nothing of when its frames were
        // taken: only a recorded date takes part.
        if (const ShootingInfo* info = m_infos.find(entry.file); info && info->hasExifDate()) {
            shot.camera = JobOrdering::cameraOf(*info);
            shot.burstId = info->burstId;
            shot.taken = m_ordering.takenTime(entry);
            if (shot.taken && entry.timeShift == 0)
                *shot.taken += cameraShifts.value(shot.camera) * 1000;
        }
        rowOfShot.append(i);
        shots.append(std::move(shot));
    }

    const QList<BurstPlace> found = findBursts(shots, m_gapMs);
    for (int k = 0; k < found.size(); ++k) {
        const BurstPlace& place = found.at(k);
        if (!place.inBurst())
            continue;
        m_places[rowOfShot.at(k)] = place;
        if (m_members.size() <= place.burst)
            m_members.resize(place.burst + 1);
        QList<int>& members = m_members[place.burst];
        if (members.size() < place.size)
            members.resize(place.size);
        members[place.position - 1] = rowOfShot.at(k);
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (partner.at(i) >= 0)
            m_places[i] = m_places.at(partner.at(i));
    }
}

} // namespace velkar
