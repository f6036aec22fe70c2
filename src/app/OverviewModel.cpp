#include "app/OverviewModel.h"

#include "app/BurstTracker.h"
#include "core/JobModel.h"
#include "images/ThumbnailProvider.h"
#include "util/PictureKind.h"

#include <QFileInfo>

namespace velkar {

namespace {

// No folder path is a single line feed: the key of the unassigned section.
const QString UnassignedKey = QStringLiteral("\n");
// No path begins with this: the mark of a header's row key.
const QChar HeaderMark = QChar(1);

} // namespace

OverviewModel::OverviewModel(JobModel& job, ThumbnailProvider* thumbnails, QObject* parent)
    : QAbstractListModel(parent), m_job(job), m_thumbnails(thumbnails) {
    connect(&m_job, &QAbstractItemModel::modelReset, this, &OverviewModel::jobReset);
    // Files come, go or move: the rows of paths change too. An assignment
    // leaves them as they are, which spares a large job's key presses the
    // work of hashing every path again.
    const auto filesChanged = [this] {
        m_filesChanged = true;
        jobChanged();
    };
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, filesChanged);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, filesChanged);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, filesChanged);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, filesChanged);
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

void OverviewModel::setBurstTracker(const BurstTracker* bursts) {
    if (m_bursts)
        disconnect(m_bursts, nullptr, this, nullptr);
    m_bursts = bursts;
    if (!m_bursts)
        return;
    // Hidden, the overview paints nothing; shown again, it asks afresh.
    connect(m_bursts, &BurstTracker::burstsChanged, this, [this] {
        if (m_active && !m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {BurstRole});
    });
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

namespace {

QString keyOfFolder(const QString& folder) {
    return folder.isEmpty() ? UnassignedKey : folder;
}

// A row's key is mostly a copy of the job's own string: the same text at
// the same place, found equal without comparing it.
bool sameKey(const QString& a, const QString& b) {
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

QString OverviewModel::sectionKey(int section) const {
    return keyOfFolder(m_sections.at(section).folder);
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
    case BurstRole:
        return QVariant::fromValue(row.jobRow >= 0 && m_bursts ? m_bursts->placeOf(row.jobRow)
                                                               : BurstPlace());
    default:
        break;
    }
    if (row.jobRow < 0)
        return role == Qt::DisplayRole ? QVariant(section.name) : QVariant();
    // The row's own record of its file: while the model follows a change,
    // and while it is out of date, the job's rows may already mean other
    // files.
    const QString& path = m_keys.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(path).fileName();
    case Qt::ToolTipRole:
        return path;
    case VideoRole:
        return pictureKindOf(path) == PictureKind::Video;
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
    // Hidden, the view follows nothing; shown again it starts afresh.
    if (!m_active)
        m_resetNeeded = true;
    else if (m_batch == 0)
        rebuild();
}

void OverviewModel::jobReset() {
    m_resetNeeded = true;
    m_filesChanged = true;
    jobChanged();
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
    m_outOfDate = false;
    if (m_filesChanged) {
        m_filesChanged = false;
        const int count = m_job.fileCount();
        m_jobRowOfPath.clear();
        m_jobRowOfPath.reserve(count);
        for (int i = 0; i < count; ++i)
            m_jobRowOfPath.insert(m_job.file(i), i);
    }
    Grouping next = grouping();
    if (!m_resetNeeded) {
        update(std::move(next));
        return;
    }
    beginResetModel();
    m_resetNeeded = false;
    install(next);
    endResetModel();
}

OverviewModel::Grouping OverviewModel::grouping() const {
    Grouping g;
    // One section per distinct destination folder, in the list's order; a
    // destination without a folder assigns nothing and has none.
    QHash<QString, int> sectionOfFolder;
    for (int k = 1; k < m_job.destinationCount(); ++k) {
        const Destination& d = m_job.destination(k);
        if (d.folder.isEmpty() || sectionOfFolder.contains(d.folder))
            continue;
        sectionOfFolder.insert(d.folder, int(g.sections.size()));
        g.sections.append(Section{d.name, d.folder, {}, -1, false});
    }
    const int count = m_job.fileCount();
    for (int i = 0; i < count; ++i) {
        const QString& folder = m_job.assignment(i);
        if (!folder.isEmpty() && !sectionOfFolder.contains(folder)) {
            sectionOfFolder.insert(folder, int(g.sections.size()));
            g.sections.append(Section{folder, folder, {}, -1, false});
        }
    }
    const int unassigned = int(g.sections.size());
    g.sections.append(Section{tr("未指定"), QString(), {}, -1, false});

    g.sectionOfJob.resize(count);
    g.rowOfJob.fill(-1, count);
    for (int i = 0; i < count; ++i) {
        const QString& folder = m_job.assignment(i);
        const int s = folder.isEmpty() ? unassigned : sectionOfFolder.value(folder);
        g.sections[s].files.append(i);
        g.sectionOfJob[i] = s;
    }

    g.rows.reserve(count + g.sections.size());
    g.keys.reserve(count + g.sections.size());
    for (int s = 0; s < g.sections.size(); ++s) {
        Section& section = g.sections[s];
        const QString key = keyOfFolder(section.folder);
        section.headerRow = int(g.rows.size());
        section.collapsed = m_collapsed.contains(key);
        g.rows.append(Row{s, -1});
        g.keys.append(HeaderMark + key);
        if (section.collapsed)
            continue;
        for (int i : std::as_const(section.files)) {
            g.rowOfJob[i] = int(g.rows.size());
            g.rows.append(Row{s, i});
            g.keys.append(m_job.file(i));
        }
    }
    return g;
}

void OverviewModel::install(Grouping& next) {
    m_sections = std::move(next.sections);
    m_rows = std::move(next.rows);
    m_keys = std::move(next.keys);
    m_rowOfJob = std::move(next.rowOfJob);
    m_sectionOfJob = std::move(next.sectionOfJob);
}

void OverviewModel::update(Grouping next) {
    // What a header shows, by its section's key, to tell which changed.
    QHash<QString, Section> headersBefore;
    for (const Section& section : std::as_const(m_sections))
        headersBefore.insert(keyOfFolder(section.folder), section);

    // The rows that stay as they were at either end; between them the
    // rows that changed. An assignment changes the span from a file's old
    // place to its new one; files leaving the job, or a section folded,
    // take rows out; a section unfolded puts rows in.
    const QList<QString>& before = m_keys;
    const QList<QString>& after = next.keys;
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && sameKey(before.at(head), after.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           sameKey(before.at(before.size() - 1 - tail), after.at(after.size() - 1 - tail)))
        ++tail;
    const int first = int(head);
    const int oldCount = int(before.size() - head - tail);
    const int newCount = int(after.size() - head - tail);

    int changed = 0;
    if (oldCount == newCount) {
        // Files moved between sections: the same rows show others.
        install(next);
        changed = newCount;
        if (changed > 0)
            emit dataChanged(index(first), index(first + changed - 1));
    } else if (oldCount == 0) {
        beginInsertRows({}, first, first + newCount - 1);
        install(next);
        endInsertRows();
    } else if (newCount < oldCount && isRemovalOnly(before, after, head, tail)) {
        // Only rows out: each run of them goes as it is, the rows between
        // them keep their selection.
        removeRuns(next, head, tail);
    } else {
        // Anything else (files back in the job at their old places, say):
        // the changed span goes, and comes back as it is now.
        beginRemoveRows({}, first, first + oldCount - 1);
        m_rows.remove(first, oldCount);
        m_keys.remove(first, oldCount);
        endRemoveRows();
        if (newCount > 0)
            beginInsertRows({}, first, first + newCount - 1);
        install(next);
        if (newCount > 0)
            endInsertRows();
    }

    for (const Section& section : std::as_const(m_sections)) {
        const auto old = headersBefore.constFind(keyOfFolder(section.folder));
        const bool inChangedSpan =
            section.headerRow >= first && section.headerRow < first + changed;
        if (inChangedSpan || old == headersBefore.constEnd())
            continue;
        if (old->name != section.name || old->files.size() != section.files.size() ||
            old->collapsed != section.collapsed) {
            const QModelIndex header = index(section.headerRow);
            emit dataChanged(header, header);
        }
    }
}

bool OverviewModel::isRemovalOnly(const QList<QString>& before, const QList<QString>& after,
                                  qsizetype head, qsizetype tail) {
    // after's middle is what is left of before's middle, in its order.
    qsizetype j = head;
    const qsizetype afterEnd = after.size() - tail;
    for (qsizetype i = head; i < before.size() - tail && j < afterEnd; ++i) {
        if (sameKey(before.at(i), after.at(j)))
            ++j;
    }
    return j == afterEnd;
}

void OverviewModel::removeRuns(Grouping& next, qsizetype head, qsizetype tail) {
    // The runs of rows that go, found front to back and taken out back to
    // front, so that the numbers of those still to go hold. Between two
    // removals the model holds the rows left so far, as the view expects.
    QList<std::pair<int, int>> runs;
    qsizetype j = head;
    const qsizetype end = m_keys.size() - tail;
    for (qsizetype i = head; i < end;) {
        if (j < next.keys.size() - tail && sameKey(m_keys.at(i), next.keys.at(j))) {
            ++i;
            ++j;
            continue;
        }
        const qsizetype from = i;
        while (i < end && !(j < next.keys.size() - tail && sameKey(m_keys.at(i), next.keys.at(j))))
            ++i;
        runs.append({int(from), int(i - 1)});
    }
    for (qsizetype r = runs.size() - 1; r >= 0; --r) {
        const auto [from, to] = runs.at(r);
        beginRemoveRows({}, from, to);
        if (r == 0) {
            install(next);
        } else {
            m_rows.remove(from, to - from + 1);
            m_keys.remove(from, to - from + 1);
        }
        endRemoveRows();
    }
}

} // namespace velkar
