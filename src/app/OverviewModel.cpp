#include "app/OverviewModel.h"

#include "core/JobModel.h"
#include "images/ThumbnailProvider.h"

#include <QFileInfo>

namespace velkar {

namespace {

// No folder path is a single line feed: the key of the unassigned section.
const QString UnassignedKey = QStringLiteral("\n");

} // namespace

OverviewModel::OverviewModel(JobModel& job, ThumbnailProvider* thumbnails, QObject* parent)
    : QAbstractListModel(parent), m_job(job), m_thumbnails(thumbnails) {
    connect(&m_job, &QAbstractItemModel::modelReset, this, &OverviewModel::jobChanged);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, &OverviewModel::jobChanged);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, &OverviewModel::jobChanged);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, &OverviewModel::jobChanged);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, &OverviewModel::jobChanged);
    connect(&m_job, &JobModel::destinationsChanged, this, &OverviewModel::jobChanged);
    connect(&m_job, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(JobModel::AssignmentRole))
                    jobChanged();
            });
    if (m_thumbnails) {
        connect(m_thumbnails, &ThumbnailProvider::thumbnailReady, this,
                [this](const QString& path) { thumbnailReady(path); });
    }
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool OverviewModel::isHeader(const QModelIndex& index) const {
    return index.isValid() && index.row() < m_rows.size() && m_rows.at(index.row()).jobRow < 0;
}

int OverviewModel::jobRow(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return -1;
    return m_rows.at(index.row()).jobRow;
}

QModelIndex OverviewModel::indexOfJobRow(int jobRow) const {
    if (jobRow < 0 || jobRow >= m_rowOfJob.size() || m_rowOfJob.at(jobRow) < 0)
        return {};
    return index(m_rowOfJob.at(jobRow));
}

QModelIndex OverviewModel::headerIndex(int section) const {
    if (section < 0 || section >= m_sections.size())
        return {};
    return index(m_sections.at(section).headerRow);
}

int OverviewModel::sectionOfJobRow(int jobRow) const {
    return jobRow >= 0 && jobRow < m_sectionOfJob.size() ? m_sectionOfJob.at(jobRow) : -1;
}

QString OverviewModel::sectionKey(int section) const {
    const Section& s = m_sections.at(section);
    return s.folder.isEmpty() ? UnassignedKey : s.folder;
}

bool OverviewModel::isCollapsed(int section) const {
    return section >= 0 && section < m_sections.size() && m_collapsed.contains(sectionKey(section));
}

void OverviewModel::setCollapsed(int section, bool collapsed) {
    if (section < 0 || section >= m_sections.size() || isCollapsed(section) == collapsed)
        return;
    if (collapsed)
        m_collapsed.insert(sectionKey(section));
    else
        m_collapsed.remove(sectionKey(section));
    rebuild();
}

Qt::ItemFlags OverviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A header can be clicked (to fold its section) but never selected, so
    // that a selection holds files only.
    if (isHeader(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    const Section& section = m_sections.at(row.section);
    switch (role) {
    case HeaderRole:
        return row.jobRow < 0;
    case JobRowRole:
        return row.jobRow;
    case SectionRole:
        return row.section;
    case FolderRole:
        // The trash has no folder a user would know: its assignment is the
        // program's own marker and stays out of sight.
        return isTrashAssignment(section.folder) ? QString() : section.folder;
    case CountRole:
        return int(section.files.size());
    case CollapsedRole:
        return isCollapsed(row.section);
    default:
        break;
    }
    if (row.jobRow < 0)
        return role == Qt::DisplayRole ? QVariant(section.name) : QVariant();
    // Out of date while inactive: the job may have fewer files by now.
    if (row.jobRow >= m_job.fileCount())
        return {};
    const QString& path = m_job.file(row.jobRow);
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(path).fileName();
    case Qt::ToolTipRole:
        return path;
    case Qt::DecorationRole: {
        // Asking is what queues the thumbnail: only the rows a view paints
        // are asked for, the newest first.
        if (!m_thumbnails)
            return {};
        const QImage image = m_thumbnails->thumbnail(path);
        if (!image.isNull())
            return image;
        if (m_thumbnails->hasFailed(path))
            return m_thumbnails->placeholder();
        return {};
    }
    default:
        return {};
    }
}

void OverviewModel::setActive(bool active) {
    m_active = active;
    if (m_active && m_outOfDate)
        rebuild();
}

void OverviewModel::endBatch() {
    if (--m_batch == 0 && m_outOfDate && m_active)
        rebuild();
}

void OverviewModel::jobChanged() {
    m_outOfDate = true;
    if (m_active && m_batch == 0)
        rebuild();
}

void OverviewModel::thumbnailReady(const QString& path) {
    const auto found = m_jobRowOfPath.constFind(path);
    if (found == m_jobRowOfPath.constEnd())
        return;
    const QModelIndex i = indexOfJobRow(*found);
    if (i.isValid())
        emit dataChanged(i, i, {Qt::DecorationRole});
}

void OverviewModel::rebuild() {
    beginResetModel();
    m_outOfDate = false;
    m_sections.clear();
    m_rows.clear();

    // One section per distinct destination folder, in the list's order; a
    // destination without a folder assigns nothing and has none.
    QHash<QString, int> sectionOfFolder;
    for (int k = 1; k < m_job.destinationCount(); ++k) {
        const Destination& d = m_job.destination(k);
        if (d.folder.isEmpty() || sectionOfFolder.contains(d.folder))
            continue;
        sectionOfFolder.insert(d.folder, int(m_sections.size()));
        m_sections.append(Section{d.name, d.folder, {}, -1});
    }
    const int count = m_job.fileCount();
    for (int i = 0; i < count; ++i) {
        const QString& folder = m_job.assignment(i);
        if (!folder.isEmpty() && !sectionOfFolder.contains(folder)) {
            sectionOfFolder.insert(folder, int(m_sections.size()));
            m_sections.append(Section{folder, folder, {}, -1});
        }
    }
    const int unassigned = int(m_sections.size());
    m_sections.append(Section{tr("未指定"), QString(), {}, -1});

    m_sectionOfJob.resize(count);
    m_rowOfJob.fill(-1, count);
    m_jobRowOfPath.clear();
    m_jobRowOfPath.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString& folder = m_job.assignment(i);
        const int s = folder.isEmpty() ? unassigned : sectionOfFolder.value(folder);
        m_sections[s].files.append(i);
        m_sectionOfJob[i] = s;
        m_jobRowOfPath.insert(m_job.file(i), i);
    }

    m_rows.reserve(count + m_sections.size());
    for (int s = 0; s < m_sections.size(); ++s) {
        Section& section = m_sections[s];
        section.headerRow = int(m_rows.size());
        m_rows.append(Row{s, -1});
        if (m_collapsed.contains(sectionKey(s)))
            continue;
        for (int i : std::as_const(section.files)) {
            m_rowOfJob[i] = int(m_rows.size());
            m_rows.append(Row{s, i});
        }
    }
    endResetModel();
}

} // namespace velkar
