/*
 * Keeps the status bar's date label and the information panel over the picture in step with the
 * job's current file. The constructor ties refresh to the menu toggle, to the cache's reports of
 * files read, and to job changes that can change which file is current. refresh shows whatever the
 * cache already holds, asks it for the current file and the next ReadAhead, and formats both views
 * through the ShootingInfoText functions.
 */
#include "app/ShootingInfoPresenter.h"

#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "app/ShootingInfoText.h"
#include "core/JobModel.h"

#include <QAction>
#include <QLabel>

namespace velkar {

namespace {

// Pictures ahead of the current one whose information is read with it: a
// key every few tenths of a second never outruns it.
constexpr int ReadAhead = 3;

} // namespace

ShootingInfoPresenter::ShootingInfoPresenter(JobModel& job, ShootingInfoCache& infos,
                                             PictureArea* area, QLabel* dateLabel, QAction* toggle,
                                             QObject* parent)
    : QObject(parent), m_job(job), m_infos(infos), m_area(area), m_dateLabel(dateLabel),
      m_toggle(toggle) {
    connect(m_toggle, &QAction::toggled, this, &ShootingInfoPresenter::refresh);
    connect(&m_infos, &ShootingInfoCache::infosRead, this, [this](const QStringList& paths) {
        // Only a read that includes the current file changes what is shown; reads of the pictures
        // ahead wait until one of them becomes current.
        if (m_job.hasCurrent() && paths.contains(m_job.currentFile()))
            refresh();
    });
    // The job emptied or replaced: nothing, or another picture, is current.
    connect(&m_job, &QAbstractItemModel::modelReset, this, &ShootingInfoPresenter::refresh);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, &ShootingInfoPresenter::refresh);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, &ShootingInfoPresenter::refresh);
}

void ShootingInfoPresenter::refresh() {
    if (!m_job.hasCurrent()) {
        m_dateLabel->clear();
        m_area->setShootingInfo({});
        return;
    }
    const int current = m_job.currentIndex();
    const JobEntry& entry = m_job.entry(current);
    const ShootingInfo* info = m_infos.find(entry.file);
    QStringList wanted;
    // The bound stops at the list's end: at index 10 of 12 files it is min(12, 14) = 12, so only
    // files 10 and 11 are asked for.
    for (int i = current; i < qMin(m_job.fileCount(), current + 1 + ReadAhead); ++i)
        wanted.append(m_job.file(i));
    m_infos.request(wanted, true);
    m_dateLabel->setText(takenText(entry, info));
    // The date label is set whether or not the panel is on; with the toggle off the panel gets an
    // empty row list.
    m_area->setShootingInfo(m_toggle->isChecked() ? shootingInfoRows(entry, info)
                                                  : QList<ShootingInfoRow>());
}

} // namespace velkar
