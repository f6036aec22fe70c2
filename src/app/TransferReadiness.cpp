#include "app/TransferReadiness.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"

#include <QAction>

#include <algorithm>

namespace velkar {

TransferReadiness::TransferReadiness(JobModel& job, QAction* move, QAction* copy,
                                     StatusSink& status, QObject* parent)
    : QObject(parent), m_job(job), m_move(move), m_copy(copy), m_status(status) {
    // An assignment given makes both available at once; one taken back, or
    // files gone, needs a look over the list, done only then.
    connect(&m_job, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (!roles.isEmpty() && !roles.contains(JobModel::AssignmentRole))
                    return;
                bool assigned = false;
                for (int i = first.row(); i <= last.row() && !assigned; ++i)
                    assigned = m_job.isAssigned(i);
                if (assigned)
                    setEnabled(true);
                else
                    updateFromWholeJob();
                // The key that assigned the last file has its own word for
                // the panel still to come (the navigation's); this one is
                // said after it.
                if (assigned && last.row() == m_job.fileCount() - 1)
                    QMetaObject::invokeMethod(this, &TransferReadiness::sayMoveIsNext,
                                              Qt::QueuedConnection);
            });
    connect(&m_job, &QAbstractItemModel::modelReset, this, &TransferReadiness::updateFromWholeJob);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, &TransferReadiness::updateFromWholeJob);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this,
            &TransferReadiness::updateFromWholeJob);
    updateFromWholeJob();
}

QString TransferReadiness::moveIsNext(const QString& moveShortcut) {
    return tr("最後のファイルまで指定しました。次は移動です (%1)").arg(moveShortcut);
}

void TransferReadiness::setEnabled(bool anyAssigned) {
    m_move->setEnabled(anyAssigned);
    m_copy->setEnabled(anyAssigned);
}

void TransferReadiness::updateFromWholeJob() {
    const QList<JobEntry>& entries = m_job.entries();
    setEnabled(std::any_of(entries.cbegin(), entries.cend(),
                           [](const JobEntry& e) { return e.isAssigned(); }));
}

void TransferReadiness::sayMoveIsNext() {
    const int last = m_job.fileCount() - 1;
    if (last < 0 || !m_job.isAssigned(last))
        return;
    m_status.showMessage(moveIsNext(m_move->shortcut().toString(QKeySequence::NativeText)));
}

} // namespace velkar
